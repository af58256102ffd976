// The serial port on a Linux terminal device: termios line settings, read and write time-outs
// emulated with poll and a monotonic deadline on a non-blocking descriptor, exclusive use through
// flock (root ignores TIOCEXCL), purge of either queue, bytes waiting and unsent, the line's
// settings kept and put back, and line-error counts (TIOCGICOUNT where the driver keeps them;
// pseudo-terminals report none).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/serial_port.h"

namespace tavlo {

class PosixSerialPort final : public SerialPort {
 public:
  // Opens the device a port name maps to (serial_device_names.h) for reading and writing, as an
  // existing terminal, for this holder alone. On failure returns null and sets error: ENOENT when
  // the name maps to no device, ENOTTY when the device is not a terminal, EBUSY when another
  // holder has it, else the system's error number.
  static std::unique_ptr<PosixSerialPort> open(std::string_view portName, int& error);

  ~PosixSerialPort() override;
  PosixSerialPort(const PosixSerialPort&) = delete;
  PosixSerialPort& operator=(const PosixSerialPort&) = delete;

  const std::string& deviceName() const override { return device_; }
  int nativeHandle() const override { return fd_; }
  // Rates of the standard termios list and 14400, 28800, 56000, 128000 and 256000 (through the
  // arbitrary-rate interface, where the driver supports it); 5 to 8 data bits; one and a half
  // stop bits only with 5 data bits; flow control by XON/XOFF, RTS/CTS or both.
  bool applyLineSettings(const SerialLineSettings& settings) override;
  std::string lineSettingsFailure() const override { return settingsFailure_; }
  bool setQueueSizes(size_t input, size_t output) override;
  bool setTimeouts(const SerialTimeouts& timeouts) override;
  SerialIoResult read(std::span<uint8_t> buffer) override;
  SerialIoResult write(std::span<const uint8_t> data) override;
  uint32_t takeLineErrors() override;
  size_t bytesWaiting() override;
  size_t bytesUnsent() override;
  void purge() override;
  void purgeInput() override;
  void purgeOutput() override;
  bool keepLineState() override;
  bool restoreLineState() override;

 private:
  struct Counts {
    int frame = 0, parity = 0, overrun = 0, brk = 0, bufOverrun = 0;
  };
  PosixSerialPort(int fd, std::string device);
  std::optional<Counts> readCounts() const;
  bool refuse(std::string why);

  int fd_;
  std::string device_;
  SerialTimeouts timeouts_;
  std::optional<Counts> counts_;
  std::string settingsFailure_;
  // The line kept by keepLineState (opaque here, so the header needs no termios).
  std::shared_ptr<void> keptLine_;
};

}  // namespace tavlo
