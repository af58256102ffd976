// Serial: the one generic serial port of scripts ("-serial.") and of the device windows. Port n
// is "COMn", mapped to a Linux device by the platform's port names. The port stays open until
// ClosePort or the end of the object; every failure is logged and none reaches the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch.h"
#include "platform/serial_port.h"

namespace korrin {

class Serial final : public tavlo::Dispatch {
 public:
  // Opens a port by name; null with the system's error number on failure.
  using PortOpener =
      std::function<std::unique_ptr<tavlo::SerialPort>(const std::string& name, int& error)>;

  // Logs "Initializing Serial subsystem". Without an opener ports open on Linux devices.
  explicit Serial(PortOpener opener = {});
  ~Serial() override;
  Serial(const Serial&) = delete;
  Serial& operator=(const Serial&) = delete;

  // Checks the settings in order (rate, parity, data bits, stop bits, handshake) and opens the
  // port with them; with the port of that number already open, applies them to it. Handshake 0
  // none, 1 XON/XOFF, 2 RTS/CTS, 3 both. A failure (a setting outside its list, another port
  // open, a device that cannot be opened or refuses a setting) is logged and leaves the port as
  // it was.
  void OpenPort(int16_t portNum, int32_t baudRate, const std::string& parity, int16_t dataBits,
                double stopBit, int16_t handshake);
  // Everything received and not yet read, each byte one character (Latin-1); empty when nothing
  // came or the port is closed (logged).
  std::string ReadPort();
  // Sends the text and one CR, each character one byte (Latin-1); a character beyond Latin-1
  // fails the write (logged). A closed port is logged.
  void WritePort(const std::string& data);
  void ClosePort();

  bool isOpen() const { return static_cast<bool>(port_); }
  // Why the last OpenPort, ReadPort, WritePort or ClosePort failed, as its log line describes it
  // ("Serial port for writing is closed." for a closed port); empty when that call succeeded.
  // For windows that report a port that did not open; not part of the script interface.
  const std::string& lastFailure() const { return lastFailure_; }
  // The number and settings text ("9600,N,8,1") of the open port, or of the last one opened.
  int16_t portNumber() const { return portNumber_; }
  const std::string& settings() const { return settings_; }
  int16_t handshaking() const { return handshaking_; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  // Logs "<action> -><description>" and keeps the description as the last failure.
  void logFailure(const std::string& action, const std::string& description);
  // Logs a closed port's line and keeps it as the last failure.
  void logClosed(const std::string& line);

  PortOpener opener_;
  std::unique_ptr<tavlo::SerialPort> port_;
  int16_t portNumber_ = 1;
  std::string settings_ = "9600,N,8,1";
  int16_t handshaking_ = 0;
  std::string lastFailure_;
};

}  // namespace korrin
