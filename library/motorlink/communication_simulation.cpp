// CommunicationSimulation: the simulated chain of virtual mode and its command interpreter.
#include "library/motorlink/communication_simulation.h"

#include <cctype>
#include <vector>

#include "engine/idri_comm.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_replies.h"
#include "library/motorlink/motorlink_links.h"
#include "library/settings/configuration.h"
#include "library/settings/settings_links.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/like_pattern.h"
#include "platform/member_table.h"

namespace korrin {
namespace {

// The text between the first and the second "=" (all the rest when there is only one).
std::string_view secondField(std::string_view command) {
  // "O1=1" gives "1" and "P=1000=5" gives "1000". Without any "=" the result is empty, as it is
  // for "P=", where nothing follows the sign.
  const size_t first = command.find('=');
  if (first == std::string_view::npos) return {};
  const size_t second = command.find('=', first + 1);
  return command.substr(
      first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
}

// The command forms with arguments that the interpreter knows, compiled once.
const tavlo::LikePattern kReadBufferCommand("RB?");
const tavlo::LikePattern kRelativeMoveCommand("D=*");
const tavlo::LikePattern kPositionCommand("P=*");
const tavlo::LikePattern kAccelerationCommand("A=*");
const tavlo::LikePattern kVelocityCommand("V=*");
const tavlo::LikePattern kReadOutputCommand("RO?");
const tavlo::LikePattern kReadInputCommand("RI?");
const tavlo::LikePattern kSetOutputCommand("O?=*");

// One character of the command as a 16-bit number (a non-digit is a type mismatch).
int16_t characterNumber(char c) {
  // The length is given explicitly because a single character has no closing zero; the view is
  // valid only during this call.
  return replyToInt16(std::string_view(&c, 1));
}

}  // namespace

CommunicationSimulation::CommunicationSimulation(std::shared_ptr<dri::IDRIComm> host) {
  logMessage(LogLevel::DEVELOPER, "Initializing korrin.CommunicationSimulation");
  host_ = host ? std::move(host) : createEngineHost();
  host_->setTxTimeoutConst(kTxTimeoutConst);
  host_->setTxTimeoutMul(kTxTimeoutMul);
}

CommunicationSimulation::~CommunicationSimulation() {
  try {
    logMessage(LogLevel::DEVELOPER, "Terminating korrin.Communication");
  } catch (...) {
  }
}

int16_t CommunicationSimulation::initMotors(int32_t maxMotors) {
  try {
    // The maximum goes to the host only. The count returned below comes from the softwareMotors
    // setting and is not limited by this argument.
    if (maxMotors != NO_VALUE) host_->setMaxMotors(maxMotors);
    const std::shared_ptr<Configuration> config = loadedConfiguration();
    // Raised inside the try, so a missing configuration reaches the caller as "No motors are
    // detected." with this error's text in brackets.
    if (!config) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    return replyToInt16(config->getConfigValue("softwareMotors", ""));
  } catch (const tavlo::AutomationError& e) {
    throw noMotorsDetected(e);
  }
}

// Opens no real port: it keeps the name and the rate and drops leftover replies.
void CommunicationSimulation::OpenPort(const std::string& portName, int32_t baudRate) {
  baudRate_ = baudRate;
  portName_ = portName;
  clearBuffer();
}

void CommunicationSimulation::setBaudRate(int32_t rate) {
  clearBuffer();
  baudRate_ = rate;
}

void CommunicationSimulation::WriteCommand(const std::string& command) {
  // Without a place for a direct reply, each answer goes into the queue, where ReadResponse finds
  // it.
  runCommand(command, nullptr);
}

// Returns true only when the reply was put straight into *reply. On false, any replies are in the
// queue, and there may be none.
bool CommunicationSimulation::runCommand(const std::string& command, std::string* reply) {
  // The same refusal as on the wire, so a program behaves alike in virtual mode.
  checkCommandText(command);
  // Replies of the previous command that nobody has read are dropped here, just as the real link
  // purges its buffers before each command.
  clearBuffer();
  if (!isPollingCommand(command) && doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER, "> " + command);
  // The cast is needed because isdigit is undefined for negative values, which a signed char can
  // hold. A command without a leading digit is only warned about and gives no reply.
  if (command.empty() || !std::isdigit(static_cast<unsigned char>(command[0]))) {
    logMessage(LogLevel::WARNING, "Please prepend the motor number before the command");
    return false;
  }
  // Only one digit is the motor: "12RP" is motor 1 and the command "2RP".
  const int16_t motorIndex = static_cast<int16_t>(command[0] - '0');
  // "3P=1000" splits into motor 3 and "P=1000". The view points into the caller's string and must
  // not outlive it.
  const std::string_view rest = std::string_view(command).substr(1);
  // The replies are queued once every motor has run the command: a motor's own query empties
  // the queue, which would otherwise drop the replies of the motors before it.
  if (motorIndex != 0) {
    std::string motorReply = interpretCommand(motorIndex, rest);
    // An empty result means that the command has no answer, so nothing is queued for it.
    if (motorReply.empty()) return false;
    // Queued and read at once: handed over without the queue when it would be the only reply.
    if (reply && nextReply_ == replies_.size()) {
      *reply = std::move(motorReply);
      // Tells getResponseOf that the reply is already in its hands and the queue need not be read.
      return true;
    }
    replies_.push_back(std::move(motorReply));
    return false;
  }
  std::vector<std::string> replies;
  const std::shared_ptr<tavlo::Collection> motors = chainMotors();
  const int32_t count = motors ? motors->count() : 0;
  // Index 0 addresses the whole chain. The loop passes list positions rather than digits, so
  // motors beyond the ninth are reached here although a one-digit prefix cannot name them.
  for (int32_t i = 1; i <= count; ++i) {
    std::string motorReply = interpretCommand(static_cast<int16_t>(i), rest);
    // With three motors "0RP" collects three replies in chain order. Each ReadResponse hands out
    // one of them, and getResponseOf returns the first.
    if (!motorReply.empty()) replies.push_back(std::move(motorReply));
  }
  for (std::string& queued : replies)
    replies_.push_back(std::move(queued));
  return false;
}

std::string CommunicationSimulation::ReadResponse() {
  if (nextReply_ == replies_.size()) return {};
  // Reading moves the text out and advances the index instead of erasing the front entry, so the
  // used entry stays in the list until the queue is cleared.
  std::string reply = std::move(replies_[nextReply_++]);
  // Once the last reply is taken the queue is emptied, so used entries do not pile up.
  if (nextReply_ == replies_.size()) clearBuffer();
  return reply;
}

std::string CommunicationSimulation::getResponseOf(const std::string& command) {
  // runCommand clears the queue too, but only after its check of the text; clearing here drops old
  // replies even when that check throws.
  clearBuffer();
  std::string reply;
  // When several motors answered, or none did, the reply comes from the queue; an empty queue
  // gives an empty string.
  if (!runCommand(command, &reply)) reply = ReadResponse();
  return reply;
}

std::shared_ptr<IMotor> CommunicationSimulation::chainMotor(int16_t position) {
  const tavlo::Collection* motors = peekChainMotors();
  std::shared_ptr<tavlo::Collection> noMotors;
  if (!motors) {
    // Without a chain, an empty list stands in, so the lookup below fails with the list's own
    // error for a missing item. Its owner is declared outside the block because the raw pointer is
    // used after it.
    noMotors = tavlo::Collection::create();
    motors = noMotors.get();
  }
  const tavlo::Variant& item = motors->item(position);
  if (item.isObject()) {
    const std::shared_ptr<tavlo::Dispatch>& object = item.objectRef();
    // The item's object is the motor found last when it sits at the same address while that
    // motor lives; the motor then shares the item's ownership.
    if (object && object.get() == lastItemObject_ && !lastMotor_.expired())
      return std::shared_ptr<IMotor>(object, lastMotorInterface_);
  }
  std::shared_ptr<IMotor> motor = item.toObjectOf<IMotor>();
  if (!motor) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  // Remembered only after the conversion has succeeded. The raw addresses serve for comparison and
  // quick access, while the weak pointer tells whether that motor still lives, since a freed
  // address can be used again by another object. The cache itself does not keep a motor alive.
  lastItemObject_ = item.objectRef().get();
  lastMotorInterface_ = motor.get();
  lastMotor_ = motor;
  return motor;
}

std::string CommunicationSimulation::interpretCommand(int16_t motorIndex,
                                                      std::string_view command) {
  // Looked up before the command is examined, so a position without a motor fails even for a
  // command that is not supported. The pointer keeps the motor alive until the command is done.
  const std::shared_ptr<IMotor> motor = chainMotor(motorIndex);
  auto is = [&](const tavlo::LikePattern& form) { return form.matches(command); };
  // The number is converted only when a branch asks for it, so commands without a numeric field do
  // not fail on one.
  auto field = [&] { return replyToInt32(secondField(command)); };
  auto lastNumber = [&] { return characterNumber(command.back()); };

  // These forms are compared whole, so "RA" does not catch "RAMPS"; the patterns with arguments
  // are tried after them.
  if (command == "z=0") {
    motor->invalidateHoming();
  } else if (command == "RP") {
    return std::to_string(motor->position());
  } else if (command == "RA") {
    return std::to_string(motor->acceleration());
  } else if (command == "RV") {
    return std::to_string(motor->velocity());
  } else if (command == "RAMPS") {
    return std::to_string(motor->MaxCurrent());
  } else if (command == "RE") {
    return std::to_string(motor->MaxPositionError());
  } else if (command == "MP") {
    motor->setPositionMode();
  } else if (command == "MV") {
    motor->setVelocityMode();
  } else if (command == "G") {
    // Uses the mode, target and speeds that earlier commands have set on the motor; nothing moves
    // on "P=1000" through this branch alone.
    motor->startMotion();
  } else if (command == "X") {
    motor->StopMotion(true);
  } else if (command == "S") {
    motor->StopMotion(false);
  } else if (command == "OFF") {
    motor->stopServo();
  } else if (command == "ZS") {
    motor->Reset(NO_VALUE);
  } else if (command == "RSP") {
    return std::to_string(24576) + "/477K";
  } else if (is(kReadBufferCommand)) {
    // The motor receives the command without its leading digit, since it knows its own index.
    return motor->getResponseOf(std::string(command));
  } else if (is(kRelativeMoveCommand)) {
    motor->setRelativePosition(field());
  } else if (is(kPositionCommand)) {
    motor->setPosition(field());
  } else if (is(kAccelerationCommand)) {
    motor->setAcceleration(field());
  } else if (is(kVelocityCommand)) {
    motor->setVelocity(field());
  } else if (is(kReadOutputCommand)) {
    // The last character names the output: "RO2" asks for output 2.
    return std::to_string(motor->getOutputState(lastNumber()));
  } else if (is(kReadInputCommand)) {
    return std::to_string(motor->getInputState(lastNumber()));
  } else if (is(kSetOutputCommand)) {
    // The pattern guarantees at least three characters, so index 1 exists. "O2=1" sets output 2 to
    // 1.
    motor->setOutputState(characterNumber(command[1]), replyToInt16(secondField(command)));
  } else if (command == "END") {
  } else if (command == "BCD_ON") {
    motor->StartProgram(true);
  } else if (command == "BCD_OFF") {
    motor->StopProgram();
  } else {
    // An unknown command raises no error: it is logged as a warning and then counts as a command
    // without an answer.
    logMessage(LogLevel::WARNING, "Simulation doesn't support the command " + std::string(command));
  }
  // Reached by commands that act without answering; runCommand takes the empty text as "no reply".
  return {};
}

const tavlo::ClassInfo& CommunicationSimulation::classInfo() const {
  static const tavlo::ClassInfo info = communicationClassInfo("CommunicationSimulation");
  return info;
}

}  // namespace korrin
