// ChainMotor: the members the real and the simulated motor share.
#include "library/motorlink/chain_motor.h"

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/motor_replies.h"
#include "library/motorlink/motor_status_bits.h"
#include "library/motorlink/motor_type_lookup.h"
#include "library/motorlink/motor_types.h"
#include "library/motorlink/motor_wait.h"
#include "library/motorlink/motorlink_links.h"
#include "library/settings/motor_constants.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// Only the exact NO_VALUE sentinel is replaced. A zero is a real value and passes through, so a
// requested speed of 0 stays 0 instead of turning into the jog speed.
int32_t orDefault(int32_t value, int32_t fallback) {
  return value == NO_VALUE ? fallback : value;
}

}  // namespace

ChainMotor::ChainMotor(std::string_view className) {
  // The name is still empty at this point, so the line reads "Motor[]->Initializing korrin."
  // followed by the class name.
  logMotorMessage("Initializing korrin." + std::string(className), LogLevel::DEVELOPER);
}

ChainMotor::~ChainMotor() {
  // Building the text and writing the log can both throw, and an exception that leaves a
  // destructor ends the process, so every failure is swallowed here.
  try {
    logMotorMessage("Terminating korrin.Motor (" + std::to_string(index_) + ")",
                    LogLevel::DEVELOPER);
  } catch (...) {
  }
}

void ChainMotor::logMotorMessage(std::string_view message, int16_t level) const {
  logMessage("Motor[" + name_ + "]->" + std::string(message), LogSource::MOTOR_SOURCE, kUnknownCode,
             level);
}

// A null link is accepted here without complaint; it shows up only at the first call of link().
// The motor shares ownership of the link, so the link lives at least as long as the motor holds
// it.
void ChainMotor::bind(int32_t id, std::shared_ptr<ICommunication> comm,
                      int16_t motorEncoderCounts) {
  index_ = id;
  encoderCounts_ = motorEncoderCounts;
  link_ = std::move(comm);
}

ICommunication& ChainMotor::link() const {
  // Raises an automation error that callers can catch, where dereferencing the empty pointer would
  // be undefined behaviour.
  if (!link_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *link_;
}

namespace {

// Visits the motors of the chain, 1 to n, until visit returns false.
void visitChainMotors(const std::function<bool(IMotor&)>& visit) {
  // The local pointer keeps the list alive during the walk, even if a visited motor causes the
  // chain's list to be replaced.
  const std::shared_ptr<tavlo::Collection> motors = chainMotors();
  if (!motors) return;
  // The list counts from 1, and its size is read again on each pass, so a list that shrinks during
  // the walk is not read past its end.
  for (int32_t i = 1; i <= motors->count(); ++i) {
    const std::shared_ptr<IMotor> motor = motors->itemAs<IMotor>(i);
    // An item that is no motor ends the walk with an error; the motors before it have already been
    // visited and keep whatever was done to them.
    if (!motor) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    if (!visit(*motor)) return;
  }
}

}  // namespace

// Wraps a member without a result into a visit that returns true, so only an exception can end the
// walk early.
void ChainMotor::forEachChainMotor(const std::function<void(IMotor&)>& member) {
  visitChainMotors([&](IMotor& motor) {
    member(motor);
    return true;
  });
}

bool ChainMotor::allChainMotors(const std::function<bool(IMotor&)>& ask) {
  bool all = true;
  // The question stands to the left of && on purpose: with the operands swapped, the first false
  // answer would short-circuit and the remaining motors would not be asked. Without motors the
  // result stays true.
  forEachChainMotor([&](IMotor& motor) { all = ask(motor) && all; });
  return all;
}

bool ChainMotor::anyChainMotor(const std::function<bool(IMotor&)>& ask) {
  bool any = false;
  // As in allChainMotors, asking comes before the operator so that a true answer does not skip the
  // later motors. Without motors the result is false.
  forEachChainMotor([&](IMotor& motor) { any = ask(motor) || any; });
  return any;
}

bool ChainMotor::anyChainMotorMoving() {
  bool moving = false;
  visitChainMotors([&](IMotor& motor) {
    // Holds the answer of the motor asked last. The walk ends on the first true, so a true is not
    // overwritten by a later motor; with no motors the initial false is returned.
    moving = motor.isMoving();
    return !moving;
  });
  return moving;
}

// --- Type ---

int16_t ChainMotor::motorType() {
  return cachedMotorType(motorType_, index_, name_);
}

std::string ChainMotor::motorTypeAsString() {
  return motorTypeName(motorType());
}

// --- Moves ---

void ChainMotor::goWithVelocity(int32_t newVelocity, int32_t newAcceleration) {
  // Only this move begins with a Reset; the two position moves start by selecting their mode.
  Reset(NO_VALUE);
  setVelocityMode();
  // The line shows the arguments as they came in, before the defaults are applied, so an omitted
  // speed appears as the NO_VALUE number and not as the jog speed really used.
  if (doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER,
               "goWithVelocity -> VelocityMode[v=" + std::to_string(newVelocity) +
                   "][a=" + std::to_string(newAcceleration) + "]");
  setAcceleration(orDefault(newAcceleration, MotorConstants::DEFAULT_JOG_ACCELERATION));
  setVelocity(orDefault(newVelocity, MotorConstants::DEFAULT_JOG_SPEED));
  startMotion();
}

void ChainMotor::goToPosition(int32_t newPosition, int32_t newVelocity, int32_t newAcceleration) {
  setPositionMode();
  if (doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER,
               "goToPosition -> PositionMode[p=" + std::to_string(newPosition) + "][v=" +
                   std::to_string(newVelocity) + "][a=" + std::to_string(newAcceleration) + "]");
  // The target has no fallback: unlike speed and acceleration it is handed on exactly as given, so
  // the caller must supply a real position.
  setPosition(newPosition);
  setAcceleration(orDefault(newAcceleration, MotorConstants::DEFAULT_JOG_ACCELERATION));
  setVelocity(orDefault(newVelocity, MotorConstants::DEFAULT_JOG_SPEED));
  // The start comes last because mode, target, acceleration and speed have to be in place before
  // the motor begins to move.
  startMotion();
}

void ChainMotor::goToRelativePosition(int32_t newRelativePosition, int32_t newVelocity,
                                      int32_t newAcceleration) {
  setPositionMode();
  if (doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER,
               "goToRelativePosition -> PositionMode[p=" + std::to_string(newRelativePosition) +
                   "][v=" + std::to_string(newVelocity) + "][a=" + std::to_string(newAcceleration) +
                   "]");
  // The distance takes the place of the absolute target; the rest of the sequence is the same as
  // in goToPosition, position mode included.
  setRelativePosition(newRelativePosition);
  setAcceleration(orDefault(newAcceleration, MotorConstants::DEFAULT_JOG_ACCELERATION));
  setVelocity(orDefault(newVelocity, MotorConstants::DEFAULT_JOG_SPEED));
  startMotion();
}

std::unique_ptr<MotorWaitStep> ChainMotor::waitForStartStep() {
  // The wait step receives a shared pointer to this motor. This requires that a shared_ptr already
  // owns the motor; calling it from a constructor or on a motor on the stack throws
  // std::bad_weak_ptr.
  return std::make_unique<MotorStartWait>(std::static_pointer_cast<IMotor>(shared_from_this()));
}

// --- Homing lines ---

void ChainMotor::logHomingStart(int32_t homingOffset, int16_t direction, bool force,
                                double dvuSpeed, double dvuAcceleration) const {
  if (doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER,
               "Homing " + name_ + " with offset = " + std::to_string(homingOffset) +
                   " direction = " + std::to_string(direction) + " forceFlag = " +
                   (force ? "True" : "False") + " dvuSpeed = " + tavlo::doubleToText(dvuSpeed) +
                   " dvuAcceleration = " + tavlo::doubleToText(dvuAcceleration));
}

void ChainMotor::logHomingFailure(const tavlo::AutomationError& failure) const {
  logMessage("MotorHome (" + std::to_string(index_) + ") Error -> " + failure.description() +
                 " Code = " + std::to_string(failure.number()) + " Source = " + failure.source() +
                 " HelpContext = " + std::to_string(failure.helpContext()),
             LogSource::DLL_SOURCE, kUnknownCode, LogLevel::Error);
}

void ChainMotor::checkHomingType(int16_t type) const {
  if (!isDrivonType(type) && !isTambleType(type))
    raiseError(ErrorCodes::INVALID_ARGUMENTS,
               "Motor " + name_ + " has no known type and cannot be homed.");
}

// --- Replies and status ---

bool ChainMotor::getIsResponse(const std::string& command, const std::string& response) {
  // The comparison is exact, so a different case or an extra blank in the reply counts as a
  // different answer.
  return getResponseOf(command) == response;
}

bool ChainMotor::isBitOn(int32_t status, int16_t motorStatusWordBit) {
  // The limits match a 16-bit status word and also keep the shift below well defined, since
  // shifting by a negative count is undefined.
  if (motorStatusWordBit < 0 || motorStatusWordBit > 15)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  // With status 5 (binary 101), bit 2 gives the mask 4 and the result true, while bit 1 gives the
  // mask 2 and the result false.
  return (status & (int32_t{1} << motorStatusWordBit)) != 0;
}

std::string ChainMotor::toString() {
  try {
    // One query serves all the bits, so the texts describe a single moment of the motor.
    const int32_t status = replyToInt32(getResponseOf("RW"));
    std::string text;
    for (int16_t bit = 0; bit < static_cast<int16_t>(kStatusBitTexts.size()); ++bit)
      if (isBitOn(status, bit)) text += " " + std::string(kStatusBitTexts[bit]) + " = True";
    // Each text brings its own leading blank, so a result with set bits starts with a blank, and a
    // status with none of the listed bits set gives an empty string.
    return text;
  } catch (const tavlo::AutomationError& e) {
    // Turns an automation error from the query, the number conversion or the bit test into text;
    // exceptions of other types still reach the caller.
    return "Failed to get motor status -> " + e.description();
  }
}

}  // namespace korrin
