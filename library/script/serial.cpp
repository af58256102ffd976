// Serial: settings checks, opening by port number, reads and writes of the generic serial port.
#include "library/script/serial.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "library/foundation/error.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/script/latin1_text.h"
#include "library/script/script_binding.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/posix_serial_port.h"
#include "platform/serial_device_names.h"

namespace korrin {
namespace {

// A write that the line's flow control holds back ends after this time instead of blocking the
// library's thread.
constexpr uint32_t kWriteTimeoutMs = 1000;

// Never returns, which lets parityOf and stopBitsOf end without a value after their last test. In
// this file it is reached only from inside OpenPort's try block, so the error ends as a log line
// there.
[[noreturn]] void invalid(const std::string& first, const std::string& second) {
  raiseError(ErrorCodes::INVALID_ARGUMENTS, first + second);
}

// A failure of the port itself, described for the log line.
[[noreturn]] void portFailure(std::string description) {
  // Thrown and caught within the same member of Serial. The catch block puts the action in front
  // of the description, so the text here should give only the cause.
  throw tavlo::AutomationError(tavlo::ErrorNumber::DeviceIoError, std::move(description));
}

// Takes exactly one capital letter: "e", "Even" and an empty string are all refused, and nothing
// falls back to N.
tavlo::SerialParity parityOf(const std::string& letter) {
  if (letter == "E") return tavlo::SerialParity::Even;
  if (letter == "M") return tavlo::SerialParity::Mark;
  if (letter == "N") return tavlo::SerialParity::None;
  if (letter == "O") return tavlo::SerialParity::Odd;
  if (letter == "S") return tavlo::SerialParity::Space;
  invalid("Invalid parity value is specified.", "Valid values are E, M, N (default), O or S.");
}

// 0 one stop bit, 1 one and a half, 2 two, as the line settings count them.
uint8_t stopBitsOf(double stopBit) {
  // Comparing doubles with == is sound here because 1, 1.5 and 2 have exact binary forms; a value
  // such as 1.4999 is refused, not rounded.
  if (stopBit == 1) return 0;
  if (stopBit == 1.5) return 1;
  if (stopBit == 2) return 2;
  invalid("Invalid stop bit value is specified.", "Valid values are 1 (default), 1.5 or 2.");
}

// Expects a value stopBitsOf has already accepted, so the cast only ever sees 1 or 2. Passing the
// double itself to std::to_string would give "1.000000".
std::string stopBitText(double stopBit) {
  return stopBit == 1.5 ? "1.5" : std::to_string(static_cast<int>(stopBit));
}

std::string portName(int16_t portNum) {
  return "COM" + std::to_string(portNum);
}

// A name that maps to no device is reported as such whatever the error number says; the number
// only matters once there is a device to name.
std::string openFailure(const std::string& name, int error) {
  const std::optional<std::string> device = tavlo::serialDeviceFor(name);
  if (!device) return name + " names no serial port";
  const std::string where = name + " (" + *device + ")";
  switch (error) {
    case EBUSY:
      return where + " is in use by another program";
    case ENOTTY:
      return where + " is not a serial device";
    default:
      return where + " cannot be opened: " + std::strerror(error);
  }
}

}  // namespace

// An empty std::function counts as no opener and is replaced here, so OpenPort can call opener_
// without testing it.
Serial::Serial(PortOpener opener) : opener_(std::move(opener)) {
  if (!opener_)
    opener_ = [](const std::string& name, int& error) -> std::unique_ptr<tavlo::SerialPort> {
      return tavlo::PosixSerialPort::open(name, error);
    };
  logMessage(LogLevel::DEVELOPER, "Initializing Serial subsystem");
}

Serial::~Serial() = default;

// The members clear lastFailure_ on entry and only a failure fills it again, so text in it always
// belongs to the latest call.
void Serial::logFailure(const std::string& action, const std::string& description) {
  lastFailure_ = description;
  logMessage(LogLevel::Error, action + " ->" + description);
}

void Serial::logClosed(const std::string& line) {
  lastFailure_ = line;
  logMessage(LogLevel::Error, line);
}

void Serial::OpenPort(int16_t portNum, int32_t baudRate, const std::string& parity,
                      int16_t dataBits, double stopBit, int16_t handshake) {
  lastFailure_.clear();
  try {
    // Every setting is checked before a port is touched, so a bad value leaves an open line
    // running as it was. The first bad one ends the checks: parity "X" with 9 data bits reports
    // only the parity.
    Error().validateBaudRate(baudRate);
    tavlo::SerialLineSettings line;
    line.baudRate = baudRate;
    line.parity = parityOf(parity);
    if (dataBits < 4 || dataBits > 8)
      invalid("Invalid data bits value is specified.",
              "Valid values are 4, 5, 6, 7 or 8 (default).");
    line.dataBits = static_cast<uint8_t>(dataBits);
    line.stopBits = stopBitsOf(stopBit);
    if (handshake < 0 || handshake > 3)
      invalid("Invalid handshake value is specified.", "Valid values are 0, 1 (default), 2 or 3.");
    // The cast relies on the range check just above and on the enum's values running from 0 to 3
    // in the order of the handshake numbers.
    line.flowControl = static_cast<tavlo::SerialFlowControl>(handshake);

    // One port at a time: another number while one is open is refused, as changing the port of
    // an open line would be.
    if (port_ && portNum != portNumber_)
      portFailure("Port already open: " + portName(portNumber_) + " is open; close it before " +
                  "opening " + portName(portNum));
    // A new port stays in this local until it has taken both the settings and the time-outs. If
    // either is refused, the exception destroys it and port_ stays null. With a port already open,
    // the local stays empty and the raw pointer refers to that one.
    std::unique_ptr<tavlo::SerialPort> opened;
    tavlo::SerialPort* port = port_.get();
    if (!port) {
      int error = 0;
      opened = opener_(portName(portNum), error);
      if (!opened) portFailure(openFailure(portName(portNum), error));
      port = opened.get();
    }
    if (!port->applyLineSettings(line)) {
      const std::string why = port->lineSettingsFailure();
      portFailure(why.empty() ? "the device refuses the settings" : why);
    }
    tavlo::SerialTimeouts timeouts;
    // ReadPort's loop depends on this: a read hands over what has arrived instead of waiting for a
    // full buffer.
    timeouts.readInterval = tavlo::SerialTimeouts::kReturnAtOnce;
    timeouts.writeConstant = kWriteTimeoutMs;
    if (!port->setTimeouts(timeouts)) portFailure("the device refuses the time-outs");
    // The fields change only from here on, after the last step that can refuse, so they describe a
    // port that was really set up.
    if (opened) port_ = std::move(opened);
    portNumber_ = portNum;
    // For example 9600, "N", 8 and 1.5 give "9600,N,8,1.5".
    settings_ = std::to_string(baudRate) + "," + parity + "," + std::to_string(dataBits) + "," +
                stopBitText(stopBit);
    handshaking_ = handshake;
  } catch (const std::exception& failure) {
    logFailure("Failed to open port " + std::to_string(portNum) + " with baurdrate " +
                   std::to_string(baudRate),
               tavlo::descriptionOf(failure));
  }
}

std::string Serial::ReadPort() {
  lastFailure_.clear();
  if (!port_) {
    logClosed("Serial port for reading is closed.");
    return {};
  }
  try {
    std::string bytes;
    std::array<uint8_t, 4096> buffer;
    for (;;) {
      const tavlo::SerialIoResult got = port_->read(buffer);
      if (!got.ok()) portFailure(port_->deviceName() + ": " + std::strerror(got.error));
      bytes.append(reinterpret_cast<const char*>(buffer.data()), got.count);
      // A partly filled buffer means nothing more is waiting. With 5000 bytes received, the passes
      // bring 4096 and 904; with exactly 4096, a second pass brings 0 and ends the loop.
      if (got.count < buffer.size()) break;
    }
    return latin1ToText(bytes);
  } catch (const std::exception& failure) {
    logFailure("Failed to read from port " + std::to_string(portNumber_),
               tavlo::descriptionOf(failure));
    // The result looks the same as when nothing came; lastFailure() tells the two apart.
    return {};
  }
}

void Serial::WritePort(const std::string& data) {
  lastFailure_.clear();
  if (!port_) {
    logClosed("Serial port for writing is closed.");
    return;
  }
  try {
    // The whole text is converted before the write, so a character that does not fit stops the
    // call with nothing sent.
    Latin1Bytes line = textToLatin1(data);
    if (line.unmappable)
      portFailure("the character " + *line.unmappable +
                  " cannot be sent: each character must be one byte (Latin-1)");
    // Added before the count is compared, so "ab" has to send 3 bytes, and an empty text still
    // sends the CR alone.
    line.bytes += '\r';
    const auto* begin = reinterpret_cast<const uint8_t*>(line.bytes.data());
    const tavlo::SerialIoResult sent = port_->write({begin, line.bytes.size()});
    if (!sent.ok()) portFailure(port_->deviceName() + ": " + std::strerror(sent.error));
    // A short count without an error is the write time-out running out. The bytes counted have
    // already left, so repeating the call would send them twice.
    if (sent.count < line.bytes.size())
      portFailure("only " + std::to_string(sent.count) + " of " +
                  std::to_string(line.bytes.size()) + " bytes went out within " +
                  std::to_string(kWriteTimeoutMs) + " ms (the line's handshake holds them)");
  } catch (const std::exception& failure) {
    logFailure("Failed to write to port " + std::to_string(portNumber_),
               tavlo::descriptionOf(failure));
  }
}

void Serial::ClosePort() {
  lastFailure_.clear();
  try {
    // Resetting an empty pointer does nothing, so closing a closed port succeeds without a log
    // line. The number and settings text are kept, and OpenPort may then take another number.
    port_.reset();
  } catch (const std::exception& failure) {
    logFailure("Failed to close port " + std::to_string(portNumber_),
               tavlo::descriptionOf(failure));
  }
}

const tavlo::ClassInfo& Serial::classInfo() const {
  // Built on the first call and shared by all Serial objects. Only the members bound here can be
  // called by name; isOpen, lastFailure and the other getters stay with C++ callers.
  static const tavlo::ClassInfo info = ScriptClassBinder<Serial>("Serial")
                                           .method("OpenPort", &Serial::OpenPort)
                                           .method("ReadPort", &Serial::ReadPort)
                                           .method("WritePort", &Serial::WritePort)
                                           .method("ClosePort", &Serial::ClosePort)
                                           .build();
  return info;
}

}  // namespace korrin
