// The serial device on the platform's port.
#include "tuner/serial_device.h"

#include <cerrno>
#include <cstdio>

#include "platform/posix_serial_port.h"
#include "tuner/link_clock.h"
#include "tuner/tuner_messages.h"

namespace tuner {
namespace {

// Turns calls on a platform serial port into signed results, with a null port_ as the closed
// state. Open configures a port in a local pointer and moves it into port_ once every setting is
// accepted; the transfer and rate methods use it until Close or a refused rate empties it. line_
// keeps the last accepted settings, so a rate change starts from them. Byte counts are capped here
// at the largest int32_t, so that a huge size cannot turn negative and read as a failure.
int32_t clampedCount(size_t count) {
  return count > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(count);
}

}  // namespace

CSerialDevice::CSerialDevice(LinkClock& clock, PortOpener opener, int64_t readTimeoutMs)
    : clock_(clock),
      opener_(opener ? std::move(opener) : PortOpener([](const std::string& name, int& error) {
        return std::unique_ptr<tavlo::SerialPort>(tavlo::PosixSerialPort::open(name, error));
      })),
      readTimeoutMs_(readTimeoutMs) {}

CSerialDevice::~CSerialDevice() {
  if (port_) Close();
}

int32_t CSerialDevice::rateOfCode(int32_t code) {
  static constexpr int32_t kRates[] = {110,  150,   300,   600,   1200,   2400,  4800,
                                       9600, 19200, 38400, 57600, 115200, 14400, 28800};
  if (code < 0 || code >= static_cast<int32_t>(std::size(kRates))) return 9600;
  return kRates[code];
}

int32_t CSerialDevice::Open(const std::string& name) {
  // The result is dropped: an old port that fails to close does not stop the new one from opening.
  if (port_) Close();
  portName_ = name;
  int error = 0;
  std::unique_ptr<tavlo::SerialPort> port = opener_(name, error);
  if (!port) return -1;
  // This comes before any line setting is applied, because restoreLineState below and in Close
  // puts back what is kept here. On each early return the local pointer destroys the port and
  // port_ stays null.
  if (!port->keepLineState()) return -1;
  // A read returns at once with what has arrived, or waits up to the read time-out for a first
  // byte; writes have no time-out.
  tavlo::SerialTimeouts timeouts;
  timeouts.readInterval = tavlo::SerialTimeouts::kReturnAtOnce;
  timeouts.readMultiplier = tavlo::SerialTimeouts::kReturnAtOnce;
  timeouts.readConstant = static_cast<uint32_t>(readTimeoutMs_);
  if (!port->setTimeouts(timeouts)) return -1;
  // 8 data bits, no parity, one stop bit and no flow control in either direction; the port sets
  // DTR and RTS on where the device has them.
  line_ = tavlo::SerialLineSettings{};
  line_.baudRate = 9600;
  if (!port->applyLineSettings(line_)) {
    port->restoreLineState();
    return -1;
  }
  port_ = std::move(port);
  return 1;
}

int32_t CSerialDevice::Close() {
  if (!port_) return -1;
  // Restoring needs the port, so it comes before the reset.
  const bool restored = port_->restoreLineState();
  port_.reset();
  return restored ? 0 : -1;
}

int32_t CSerialDevice::SetRateCode(int32_t code) {
  if (!port_) return -1;
  tavlo::SerialLineSettings line = line_;
  line.baudRate = rateOfCode(code);
  if (!port_->applyLineSettings(line)) {
    // After a refused rate isOpen() is false, and reads, writes and counts return -1 until the
    // next Open.
    port_.reset();
    return -1;
  }
  line_ = line;
  return 1;
}

int32_t CSerialDevice::BytesToRead() {
  if (!port_) return -1;
  port_->takeLineErrors();
  return clampedCount(port_->bytesWaiting());
}

int32_t CSerialDevice::BytesToWrite() {
  if (!port_) return -1;
  return clampedCount(port_->bytesUnsent());
}

int32_t CSerialDevice::Read(std::span<uint8_t> buffer) {
  if (!port_) return -1;
  if (buffer.size() > kMaxTransfer) {
    showTunerMessage("Input buffer overflow error.");
    return -1;
  }
  const tavlo::SerialIoResult r = port_->read(buffer);
  if (!r.ok()) return -1;
  return clampedCount(r.count);
}

int32_t CSerialDevice::Write(std::span<const uint8_t> data) {
  if (data.size() > kMaxTransfer) {
    showTunerMessage("Too many bytes written out.");
    return -1;
  }
  // A closed port becomes an EBADF result, so it shows the same box as a failed write; Read
  // returns -1 without one.
  const tavlo::SerialIoResult r = port_ ? port_->write(data) : tavlo::SerialIoResult{0, EBADF};
  if (!r.ok()) {
    char text[64];
    std::snprintf(text, sizeof text, "PutPacket failed.\nError code %d", r.error);
    showTunerMessage(text);
    return -1;
  }
  return clampedCount(r.count);
}

int32_t CSerialDevice::Purge(int32_t kind) {
  // A closed port gives 0 here, not -1, so a purge through CSerialCom does not raise.
  if (!port_) return 0;
  switch (kind) {
    case 0:
      port_->purgeInput();
      break;
    case 1:
      port_->purgeOutput();
      break;
    case 2:
      port_->purgeOutput();
      port_->purgeInput();
      break;
    default:
      break;
  }
  return 0;
}

void CSerialDevice::waitForInput(int64_t ms) {
  if (port_) clock_.waitForInput(*port_, ms);
}

}  // namespace tuner
