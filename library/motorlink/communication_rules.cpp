// The rules every motor link shares: the status polls, the characters a command may hold, the
// link's error texts and its member table.
#include <cstdio>

#include "engine/engine_factory.h"
#include "engine/idri_comm.h"
#include "library/foundation/error_codes.h"
#include "library/motorlink/icommunication.h"
#include "platform/member_table.h"

namespace korrin {

bool isPollingCommand(std::string_view command) {
  // "?RW", "?RP", "?RBt", "?RI*", "?RO*", "?Ry", "?y=TEMP": one character (the motor's index),
  // then the poll.
  if (command.size() < 3) return false;
  // The first character is dropped without checking that it is a digit. "1RI2" is a poll because
  // RI and RO match as prefixes, while "1RPA" is not, since RP must match whole. "12RP" leaves
  // "2RP" and is not a poll either.
  const std::string_view poll = command.substr(1);
  return poll == "RW" || poll == "RP" || poll == "RBt" || poll.starts_with("RI") ||
         poll.starts_with("RO") || poll == "Ry" || poll == "y=TEMP";
}

namespace {

// The refusal of a command whose character at that index is not printable.
[[noreturn, gnu::noinline]] void refuseCommandCharacter(size_t index, unsigned char byte) {
  // The text is "0x" and two hex digits with the closing zero, five characters in all, so it fits.
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", byte);
  // The position is reported counting from 1: a tab at index 2 is named as character 3 with the
  // code 0x09.
  raiseError(ErrorCodes::INVALID_ARGUMENTS,
             "Character " + std::to_string(index + 1) + " of the motor command is not printable (" +
                 code +
                 "). A motor command holds only the characters from blank to tilde; nothing "
                 "was sent.");
}

}  // namespace

void checkCommandText(std::string_view command) {
  // An empty command passes, as there is nothing to refuse. A carriage return or line feed is
  // refused, so one command text cannot carry a second line.
  for (size_t i = 0; i < command.size(); ++i) {
    // Where char is signed, the byte 0xE9 would read as -23; the cast makes both limits compare
    // against 233.
    const auto byte = static_cast<unsigned char>(command[i]);
    if (byte < 0x20 || byte > 0x7E) refuseCommandCharacter(i, byte);
  }
}

std::shared_ptr<dri::IDRIComm> createEngineHost() {
  // The cast gives null both when no object came back and when the object lacks the host
  // interface, so the single test below covers both cases.
  auto host =
      std::dynamic_pointer_cast<dri::IDRIComm>(dri::createEngineObject("DRIEngine.DRIHost"));
  if (!host) throw tavlo::AutomationError(tavlo::ErrorNumber::CantCreateObject);
  return host;
}

namespace {

tavlo::AutomationError linkError(int32_t number, const std::string& text,
                                 const tavlo::AutomationError& cause, bool withHelp) {
  // The cause's own text is kept in brackets, as in "Can't close serial port. [cause]", because
  // the new number replaces the original one.
  const std::string description = text + " [" + cause.description() + "]";
  // Opening and addressing failures carry the cause's help context and file along; rate and
  // closing failures leave them out.
  if (!withHelp) return tavlo::AutomationError(number, description, kErrorSource);
  return tavlo::AutomationError(number, description, kErrorSource, cause.helpContext(),
                                cause.helpFile());
}

}  // namespace

tavlo::AutomationError openPortFailed(const tavlo::AutomationError& cause) {
  return linkError(ErrorCodes::OPEN_PORT_FAILED,
                   "Can't open serial port. Check that other application is not using the same "
                   "port.",
                   cause, true);
}

tavlo::AutomationError noMotorsDetected(const tavlo::AutomationError& cause) {
  return linkError(ErrorCodes::NO_MOTORS_DETECTED, "No motors are detected.", cause, true);
}

tavlo::AutomationError setBaudRateFailed(int32_t rate, const tavlo::AutomationError& cause) {
  return linkError(ErrorCodes::SET_BAUDRATE_FAILED,
                   "Can't set baud rate to " + std::to_string(rate) + ".", cause, false);
}

tavlo::AutomationError closePortFailed(const tavlo::AutomationError& cause) {
  return linkError(ErrorCodes::CLOSE_PORT_FAILED, "Can't close serial port.", cause, false);
}

tavlo::ClassInfo communicationClassInfo(std::string className) {
  using C = ICommunication;
  // The table points at the interface's virtual members, so one table serves the real and the
  // simulated link, and each call reaches the object's own override. Only the class name differs.
  // The rate is registered twice under one name, once for writing and once for reading.
  return tavlo::ClassBuilder<C>(std::move(className))
      .method("initMotors", &C::initMotors, {{"maxMotors"}})
      .method("forceUpload", &C::forceUpload, {{"Index"}, {"fileName"}})
      .method("download", &C::download, {{"Index"}, {"fileName"}})
      .method("OpenPort", &C::OpenPort, {{"portName"}, {"baudRate"}})
      .let("baudRate", &C::setBaudRate)
      .get("baudRate", &C::baudRate)
      .method("ClosePort", &C::ClosePort)
      .method("clearBuffer", &C::clearBuffer)
      .method("WriteCommand", &C::WriteCommand, {{"command"}})
      .method("ReadResponse", &C::ReadResponse)
      .method("getResponseOf", &C::getResponseOf, {{"command"}})
      .get("portName", &C::portName)
      .build();
}

}  // namespace korrin
