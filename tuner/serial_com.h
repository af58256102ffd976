// The lower layers of the tuner's motor link. CSerialPort opens and closes the process's serial
// device and keeps the profile marker IsPortOpenedByDRI (1 while a link holds the port); every
// device result below 0 is raised at once as a CSerialException with that code. CSerialCom adds
// the byte transfer: queue sizes, purges, single bytes and bytes checked against their echo.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tuner/link_limits.h"

namespace tuner {

class CSerialDevice;
class LinkClock;
class TunerProfile;

class CSerialPort {
 public:
  CSerialPort(CSerialDevice& device, TunerProfile& profile, LinkLimits limits = {});
  // Closes as Close does, but never raises: a failure at the end of the object is dropped.
  virtual ~CSerialPort();
  CSerialPort(const CSerialPort&) = delete;
  CSerialPort& operator=(const CSerialPort&) = delete;

  // Opens the device, writes 1 to the marker whatever the result, and sets 9600 baud: code -1
  // when the port does not open or refuses the rate.
  void Open(const std::string& name);
  // Lets what was written go out (within the transmit limit), purges both directions and
  // closes the device when it is open, and writes 0 to the marker when it read 1. Closing twice
  // does nothing the second time. Code -1 when the device fails to close (it is closed all the
  // same).
  void Close();
  // 2400, 4800, 9600, 19200 and 38400 as they are; any other rate sets 9600.
  void SetBaudRate(int32_t rate);

  // 1 opened, -1 failed; 0 before the first Open.
  int32_t openResult() const { return openResult_; }
  // The result of the last device call.
  int32_t lastResult() const { return lastResult_; }

  const LinkLimits& limits() const { return limits_; }
  LinkClock& clock();

 protected:
  // Records a device result and raises it when it is below 0.
  int32_t check(int32_t result);
  // Close, raising or not.
  void close(bool raise);

  CSerialDevice& device_;
  TunerProfile& profile_;
  LinkLimits limits_;
  int32_t openResult_ = 0;
  int32_t lastResult_ = 0;
};

class CSerialCom : public CSerialPort {
 public:
  using CSerialPort::CSerialPort;

  int32_t BytesToRead();
  int32_t BytesToWrite();
  // Discards what was received (purge kind 0), or both directions (kind 2).
  void PurgeInput();
  void PurgeAll();
  void WriteByte(uint8_t byte);
  // Waits until a byte is waiting (code 1 when more than limitMs have passed since the call
  // began) and reads it.
  uint8_t ReadByte(int64_t limitMs);
  // Writes the byte and reads its echo: code 1 when none is waiting after more than the echo
  // limit, code 2 when it differs.
  void WriteByteEcho(uint8_t byte);

  // Plain bytes on the device: one write of all of them; one read of what is waiting, or of the
  // first bytes to come within the device's read time-out (the count read).
  void WriteBytes(std::string_view bytes);
  int32_t ReadBytes(std::span<uint8_t> buffer);
  // Waits until at least count bytes are waiting; false when more than limitMs have passed
  // since the wait began.
  bool waitForBytes(int32_t count, int64_t limitMs);
};

}  // namespace tuner
