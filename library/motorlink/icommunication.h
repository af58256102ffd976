// ICommunication: the library's link to the motor chain, as the real link over the engine and
// the simulated chain of virtual mode both offer it (members in slot order), with the rules
// both share: which command lines are status polls kept out of the developer log, which texts
// may go onto the wire at all, the link's error texts and its member table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/automation_error.h"
#include "platform/dispatch.h"

namespace dri {
class IDRIComm;
class IDRIMotor;
}  // namespace dri

namespace tavlo {
class ClassInfo;
}

namespace korrin {

class ICommunication : public tavlo::Dispatch {
 public:
  // 1. The engine host that carries the link (also its coordinated-motion and path interfaces).
  virtual std::shared_ptr<dri::IDRIComm> getObject() = 0;
  // 2. Addresses the chain (NO_VALUE keeps the engine's limit of addresses); the motors found.
  virtual int16_t initMotors(int32_t maxMotors) = 0;
  // 3, 4. A motor's program from and to a file.
  virtual void forceUpload(int32_t Index, const std::string& fileName) = 0;
  virtual void download(int32_t Index, const std::string& fileName) = 0;
  // 5. Opens the serial port at the rate with the link's transmit settings.
  virtual void OpenPort(const std::string& portName, int32_t baudRate) = 0;
  // 6, 7. Switches the chain and the port to a rate; the rate the engine reports.
  virtual void setBaudRate(int32_t rate) = 0;
  virtual int32_t baudRate() = 0;
  // 8. Closes the port; nothing is sent to the motors.
  virtual void ClosePort() = 0;
  // 9. Purges what the chain sent and nobody read.
  virtual void clearBuffer() = 0;
  // 10. Sends one command line ("2P=4000": chain index, then the command); reads nothing.
  virtual void WriteCommand(const std::string& command) = 0;
  // 11. The next reply line; the empty text when none arrives.
  virtual std::string ReadResponse() = 0;
  // 12. Sends one command line and returns its reply line unchanged.
  virtual std::string getResponseOf(const std::string& command) = 0;
  // 13. The configured port name.
  virtual std::string portName() = 0;
  // 14. The engine's one-motor object for a chain address.
  virtual std::shared_ptr<dri::IDRIMotor> getMotor(int32_t Index) = 0;
};

// Whether a command line is a status poll ("1RW", "3RP", "2RBt", "1RI5", "2RO3", "1Ry",
// "4y=TEMP": one index character, then the poll) that the developer log leaves out. Builds no
// text.
bool isPollingCommand(std::string_view command);

// Refuses a command holding a character outside printable ASCII (blank to tilde) with
// INVALID_ARGUMENTS (11) naming its position: a byte of 0x80 or above is an address byte on
// the wire and a CR ends the frame, so either would let the text reach other motors.
void checkCommandText(std::string_view command);

// A new engine host from the engine's factory (a failure to create it is CantCreateObject, 429).
std::shared_ptr<dri::IDRIComm> createEngineHost();

// The link's errors, each built from the engine's failure.
tavlo::AutomationError openPortFailed(const tavlo::AutomationError& cause);
tavlo::AutomationError noMotorsDetected(const tavlo::AutomationError& cause);
tavlo::AutomationError setBaudRateFailed(int32_t rate, const tavlo::AutomationError& cause);
tavlo::AutomationError closePortFailed(const tavlo::AutomationError& cause);

// The member table of a link class (the engine objects, getObject and getMotor, are no script
// values and stay out of it).
tavlo::ClassInfo communicationClassInfo(std::string className);

}  // namespace korrin
