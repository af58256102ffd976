// DevCommands: raw access to the motor chain for experiments ("-tavlodev."). A program sends one
// command line of the motors' own language to one motor and reads reply lines, past the checks
// and conversions of Commands. The library creates one object at start; every call runs on the
// library's thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

class DevCommands final : public tavlo::Dispatch {
 public:
  // Logs "DevCommands initialized"; at the library's end "DevCommands terminated".
  DevCommands();
  ~DevCommands() override;
  DevCommands(const DevCommands&) = delete;
  DevCommands& operator=(const DevCommands&) = delete;

  // Sends the motor index in decimal followed by the command unchanged as one line on the open
  // link; reads nothing. The index (1 to the motor count) is checked before anything else. The
  // link refuses characters outside printable ASCII, so one call sends exactly one line.
  void WriteDrivonCommand(int16_t motorIndex, const std::string& motorCommand);
  // The next reply line of the chain; "" when nothing arrived within the link's read time-out.
  // Other failures of the link reach the caller.
  std::string ReadDrivonResponse();

  const tavlo::ClassInfo& classInfo() const override;

 private:
  // The experiment warning, at the first call that passes its checks (once per object: the
  // library has one, so once per run of the library).
  void warnOnce();

  bool warned_ = false;
};

}  // namespace korrin
