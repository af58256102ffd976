// The tuner's serial device: the one port of the process, shared by every link object. It opens
// the port for itself alone with the chain's line settings (9600 baud, 8 data bits, no parity,
// one stop bit, no flow control, DTR and RTS on) and a read that returns at once with what has
// arrived or waits up to the read time-out for a first byte; it keeps the line settings it found
// and puts them back when it closes. Results follow the device's own convention: -1 for a failure,
// which the link above raises as a CSerialException.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/serial_port.h"

namespace tuner {

class LinkClock;

class CSerialDevice {
 public:
  // Opens a port by name; null with the system's error number when refused.
  using PortOpener =
      std::function<std::unique_ptr<tavlo::SerialPort>(const std::string& portName, int& error)>;

  static constexpr int64_t kReadTimeoutMs = 400;
  // Reads and writes larger than this fail.
  static constexpr size_t kMaxTransfer = 65535;

  // Without an opener ports are opened as POSIX serial ports.
  explicit CSerialDevice(LinkClock& clock, PortOpener opener = {},
                         int64_t readTimeoutMs = kReadTimeoutMs);
  // Closes the port when it is open.
  ~CSerialDevice();
  CSerialDevice(const CSerialDevice&) = delete;
  CSerialDevice& operator=(const CSerialDevice&) = delete;

  // 1 when the named port is open and configured; -1 when it does not open (at once) or a
  // setting is refused (what was changed is put back and the port closed).
  int32_t Open(const std::string& name);
  // Puts the kept line settings back and closes: 0, or -1 when the port was not open or the
  // settings were refused (closed all the same).
  int32_t Close();
  // Sets only the line's rate, by code: 0 110, 1 150, 2 300, 3 600, 4 1200, 5 2400, 6 4800,
  // 7 9600, 8 19200, 9 38400, 10 57600, 11 115200, 12 14400, 13 28800, any other 9600. 1, or -1
  // when refused (the port is then closed).
  int32_t SetRateCode(int32_t code);
  // Bytes waiting to be read (taking the pending line errors) or not yet sent; -1 when closed.
  int32_t BytesToRead();
  int32_t BytesToWrite();
  // Reads up to buffer.size() bytes within the read time-out: the count, or -1.
  int32_t Read(std::span<uint8_t> buffer);
  // Writes the bytes: the count, or -1 after a box naming the system's error number.
  int32_t Write(std::span<const uint8_t> data);
  // Kind 0: discards what was received; 1: what waits to be sent; 2: both, the sending side
  // first. Always 0.
  int32_t Purge(int32_t kind);

  bool isOpen() const { return port_ != nullptr; }
  // The name passed to the last Open.
  const std::string& portName() const { return portName_; }
  LinkClock& clock() { return clock_; }
  // Waits until bytes can be read, at most for the time (nothing when closed).
  void waitForInput(int64_t ms);

  static int32_t rateOfCode(int32_t code);

 private:
  LinkClock& clock_;
  PortOpener opener_;
  int64_t readTimeoutMs_;
  std::string portName_;
  std::unique_ptr<tavlo::SerialPort> port_;
  tavlo::SerialLineSettings line_;
};

}  // namespace tuner
