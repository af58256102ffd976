// Motor: homing. A Drivon motor searches the limit switch of the chosen side twice (fast, then
// slow, in emulated velocity mode), backs off by 20 counts, searches the encoder's index within
// one revolution away from the switch, moves onto it and makes that place the origin shifted by
// the homing offset. A Tamble actuator moves to the end it knows and takes the origin there. The
// motor keeps the homed state in its variable z (the direction, 0 when not homed). Every wait of
// the sequence ends on the operator's Stop (the program-stop request), without a time-out.
#include "library/foundation/error.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/motor.h"
#include "library/motorlink/motor_types.h"
#include "library/motorlink/motor_wait.h"
#include "library/motorlink/motorlink_links.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// The 5-second limit-switch confirmation of the searches.
constexpr int32_t kLimitSwitchTimeOut = 5;
constexpr int32_t kBackOff = 20;

}  // namespace

bool Motor::home(int32_t homingOffset, int16_t direction, bool force, double dvuSpeed,
                 double dvuAcceleration) {
  try {
    Reset(NO_VALUE);
    logHomingStart(homingOffset, direction, force, dvuSpeed, dvuAcceleration);
    const bool homed = isHomed();
    if (!force && homed) {
      logMotorMessage("Motor is already homed.", LogLevel::info);
      return true;
    }
    // Only a Stop pressed during this homing ends it.
    clearProgramStop();
    Error().validateDirection(direction);
    runHoming(homingOffset, direction, dvuSpeed, dvuAcceleration);
    sendCommand("z=" + std::to_string(direction));
    logMotorMessage("Motor is now homed.", LogLevel::info);
    return true;
  } catch (const tavlo::AutomationError& e) {
    logHomingFailure(e);
    sendCommand("z=0");
    return false;
  }
}

void Motor::runHoming(int32_t homingOffset, int16_t direction, double dvuSpeed,
                      double dvuAcceleration) {
  const int16_t type = motorType();
  checkHomingType(type);
  if (isTambleType(type)) {
    // The actuator knows its ends.
    Reset(NO_VALUE);
    const int32_t target = direction == 1 ? askInt32("RPr") : askInt32("RPl");
    goToPosition(target, MotorConstants::DEFAULT_JOG_SPEED,
                 MotorConstants::DEFAULT_JOG_ACCELERATION);
    waitUntilStopped(true);
    setOrigin(homingOffset);
    return;
  }
  StopProgram();
  // The fast search.
  Reset(NO_VALUE);
  setVelocityMode();
  setAcceleration(tavlo::toInt32(dvuAcceleration));
  setVelocity(tavlo::toInt32(direction * dvuSpeed));
  startMotion();
  waitForLimitSwitch(kLimitSwitchTimeOut, direction);
  // The slow search.
  Reset(NO_VALUE);
  setAcceleration(MotorConstants::DEFAULT_HOME_ACCELERATION);
  setVelocity(direction * MotorConstants::DEFAULT_HOME_SPEED);
  startMotion();
  waitForLimitSwitch(kLimitSwitchTimeOut, direction);
  // Off the switch.
  Reset(NO_VALUE);
  const int32_t p = position();
  goToPosition(p - kBackOff * direction, MotorConstants::DEFAULT_HOME_SPEED,
               MotorConstants::DEFAULT_HOME_ACCELERATION);
  waitUntilStopped(true);
  // The index search: reading the index position clears the motor's index bit.
  Reset(NO_VALUE);
  const int32_t p1 = position();
  readIndexPosition();
  if (askDouble("RBi") != 0) logMessage(LogLevel::Error, "Index bit didn't clear.");
  goToPosition(p1 - direction * (encoderCounts_ + 5), MotorConstants::DEFAULT_HOME_SPEED,
               MotorConstants::DEFAULT_HOME_ACCELERATION);
  waitUntilStopped(false);
  if (askDouble("RBi") == 0) raiseError(ErrorCodes::NO_INDEX_PULSE, "No index pulse is detected!");
  // Onto the index.
  const int32_t index = readIndexPosition();
  goToPosition(index, MotorConstants::DEFAULT_HOME_SPEED,
               MotorConstants::DEFAULT_HOME_ACCELERATION);
  waitUntilStopped(false);
  Reset(NO_VALUE);
  setOrigin(homingOffset);
}

// The confirmation that a search ended on its limit switch, as a wait step.
class Motor::LimitSwitchWait final : public MotorWaitStep {
 public:
  LimitSwitchWait(std::shared_ptr<Motor> motor, std::string query, int32_t timeOutSeconds)
      : motor_(std::move(motor)),
        query_(std::move(query)),
        timeOut_(timeOutSeconds),
        start_(motorWaitNow()) {}

  std::optional<bool> poll() override {
    if (motor_->ask(query_) == "1") {
      motor_->logMotorMessage("Limit switch confirmed, returning.", LogLevel::DEVELOPER);
      return true;
    }
    if (programStopRequested()) endWaitOnStopRequest("WaitForStop");
    if (std::chrono::duration<double>(motorWaitNow() - start_).count() > timeOut_)
      raiseError(ErrorCodes::NO_LIMIT_SWITCH, "Motor didn't reach limit switch within " +
                                                  std::to_string(timeOut_) + " seconds ");
    return std::nullopt;
  }

 private:
  std::shared_ptr<Motor> motor_;
  std::string query_;
  int32_t timeOut_;
  tavlo::MonotonicClock::time_point start_;
};

void Motor::waitForLimitSwitch(int32_t timeOutSeconds, int16_t direction) {
  const std::string query = direction == 1 ? "RBr" : direction == -1 ? "RBl" : "";
  logMotorMessage("Waiting for limit switch", LogLevel::DEVELOPER);
  link().clearBuffer();
  waitUntilStopped(true);
  logMotorMessage("reached the limit switch stop, now checking for " + query, LogLevel::DEVELOPER);
  LimitSwitchWait step(self(), query, timeOutSeconds);
  runMotorWait(step);
}

int32_t Motor::readIndexPosition() {
  return askInt32("RI");
}

void Motor::setOrigin(int32_t homingOffset) {
  // The origin lies at minus the homing offset; an offset not given is 0. The offset is tested
  // before it is negated, so a real offset of 31913 counts is not taken for "not given".
  if (homingOffset == NO_VALUE) {
    sendCommand("O=0");
    return;
  }
  sendCommand("O=" + std::to_string(tavlo::toInt32(-static_cast<double>(homingOffset))));
}

}  // namespace korrin
