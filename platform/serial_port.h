// The serial port as the system's serial code sees it: line settings, read and write time-outs
// in the form the motor link computes them, line-error bits, queue purge and bytes waiting. The
// POSIX implementation is PosixSerialPort; tests substitute scripted ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tavlo {

enum class SerialParity : uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };

// Handshaking of the line: software (XON/XOFF characters), hardware (RTS/CTS lines) or both.
enum class SerialFlowControl : uint8_t { None = 0, XonXoff = 1, RtsCts = 2, Both = 3 };

struct SerialLineSettings {
  int32_t baudRate = 9600;
  uint8_t dataBits = 8;
  SerialParity parity = SerialParity::None;
  // 0 one stop bit, 1 one and a half, 2 two.
  uint8_t stopBits = 0;
  SerialFlowControl flowControl = SerialFlowControl::None;

  friend bool operator==(const SerialLineSettings&, const SerialLineSettings&) = default;
};

// Time-outs in milliseconds. A read waits at most readMultiplier * bytes asked + readConstant
// for the bytes asked; readInterval == kReturnAtOnce with both read parts 0 makes a read return
// at once with what has arrived, and readInterval and readMultiplier both kReturnAtOnce with a
// readConstant between them makes it return at once with what has arrived, or, when nothing has,
// wait up to readConstant for a first byte and return with what has arrived then. A write waits
// at most writeMultiplier * bytes + writeConstant. A total of 0 means no time-out.
struct SerialTimeouts {
  static constexpr uint32_t kReturnAtOnce = 0xFFFFFFFFu;
  uint32_t readInterval = 0;
  uint32_t readMultiplier = 0;
  uint32_t readConstant = 0;
  uint32_t writeMultiplier = 0;
  uint32_t writeConstant = 0;

  friend bool operator==(const SerialTimeouts&, const SerialTimeouts&) = default;
};

// Line errors collected since they were last taken.
namespace SerialLineError {
inline constexpr uint32_t InputOverflow = 0x0001;
inline constexpr uint32_t Overrun = 0x0002;
inline constexpr uint32_t Parity = 0x0004;
inline constexpr uint32_t Framing = 0x0008;
inline constexpr uint32_t Break = 0x0010;
inline constexpr uint32_t OutputFull = 0x0100;
inline constexpr uint32_t IoError = 0x0400;
}  // namespace SerialLineError

// The outcome of one read or write call: the bytes moved and, when the call failed, the system
// error number (errno).
struct SerialIoResult {
  size_t count = 0;
  int error = 0;
  bool ok() const { return error == 0; }
};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // The device the port was opened on.
  virtual const std::string& deviceName() const = 0;
  // The system handle (file descriptor).
  virtual int nativeHandle() const = 0;

  // False when the device refuses a value.
  virtual bool applyLineSettings(const SerialLineSettings& settings) = 0;
  // Why the last applyLineSettings returned false, in words for a log line; empty when the port
  // cannot tell.
  virtual std::string lineSettingsFailure() const { return {}; }
  virtual bool setQueueSizes(size_t input, size_t output) = 0;
  virtual bool setTimeouts(const SerialTimeouts& timeouts) = 0;

  // One read call: up to buffer.size() bytes within the read time-outs.
  virtual SerialIoResult read(std::span<uint8_t> buffer) = 0;
  // One write call: the bytes that went out within the write time-outs.
  virtual SerialIoResult write(std::span<const uint8_t> data) = 0;

  // The line errors (SerialLineError bits) since the last call, and clears them.
  virtual uint32_t takeLineErrors() = 0;
  // Bytes received and not yet read.
  virtual size_t bytesWaiting() = 0;
  // Bytes written and not yet sent on the line.
  virtual size_t bytesUnsent() = 0;
  // Discards both queues.
  virtual void purge() = 0;
  // Discards what was received and not yet read.
  virtual void purgeInput() = 0;
  // Discards what was written and not yet sent.
  virtual void purgeOutput() = 0;

  // Keeps the line's present settings, all that the device holds, for restoreLineState; false
  // when they cannot be read. A port without settings of its own keeps nothing.
  virtual bool keepLineState() { return true; }
  // Puts the kept settings back (nothing when none were kept); false when the device refuses.
  virtual bool restoreLineState() { return true; }
};

}  // namespace tavlo
