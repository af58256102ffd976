// Motor: moves, stops and motion waits. The motors stay in position mode: a velocity move heads
// for a target ten million counts away. The waits are steps (motor_wait.h) that hold their own
// motor, so a nested call that closes the connection during a wait leaves the motor and its link
// alive until the wait has ended with the closed link's error.
#include <chrono>

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/motorlink/motor.h"
#include "library/motorlink/motor_wait.h"
#include "library/motorlink/motorlink_links.h"
#include "library/settings/motor_constants.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

int32_t orDefault(int32_t value, int32_t fallback) {
  return value == NO_VALUE ? fallback : value;
}

}  // namespace

std::shared_ptr<Motor> Motor::self() {
  return std::static_pointer_cast<Motor>(shared_from_this());
}

// --- Modes, moves and stops ---

void Motor::setPositionMode() {
  mode_ = "MP";
  sendCommand("MP");
}

void Motor::setVelocityMode() {
  // Only the object remembers velocity mode; the motor stays in position mode.
  mode_ = "MV";
  sendCommand("MP");
}

void Motor::setVelocity(int32_t value) {
  velocityDirection_ = value >= 0 ? 1 : -1;
  const int64_t magnitude = value >= 0 ? int64_t{value} : -int64_t{value};
  sendCommand("V=" + std::to_string(tavlo::toInt32(static_cast<double>(magnitude))));
}

void Motor::startMotion() {
  if (mode_ != "MV") {
    sendCommand("G");
    return;
  }
  if (doLogMessage(LogLevel::DEVELOPER)) logMessage(LogLevel::DEVELOPER, "Simulating MV");
  sendCommand("P=" + std::to_string(velocityDirection_ * MotorConstants::VELOCITY_MODE_TARGET));
  if (bufferedVelocity() != 0)
    sendCommand("G");
  else
    StopMotion(true);
}

void Motor::goWithVelocity(int32_t newVelocity, int32_t newAcceleration) {
  Reset(NO_VALUE);
  setVelocityMode();
  if (doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER,
               "goWithVelocity -> VelocityMode[v=" + std::to_string(newVelocity) +
                   "][a=" + std::to_string(newAcceleration) + "]");
  setAcceleration(orDefault(newAcceleration, MotorConstants::DEFAULT_JOG_ACCELERATION));
  setVelocity(orDefault(newVelocity, MotorConstants::DEFAULT_JOG_SPEED));
  startMotion();
}

void Motor::goToPosition(int32_t newPosition, int32_t newVelocity, int32_t newAcceleration) {
  setPositionMode();
  if (doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER,
               "goToPosition -> PositionMode[p=" + std::to_string(newPosition) + "][v=" +
                   std::to_string(newVelocity) + "][a=" + std::to_string(newAcceleration) + "]");
  setPosition(newPosition);
  setAcceleration(orDefault(newAcceleration, MotorConstants::DEFAULT_JOG_ACCELERATION));
  setVelocity(orDefault(newVelocity, MotorConstants::DEFAULT_JOG_SPEED));
  startMotion();
}

void Motor::goToRelativePosition(int32_t newRelativePosition, int32_t newVelocity,
                                 int32_t newAcceleration) {
  setPositionMode();
  if (doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER,
               "goToRelativePosition -> PositionMode[p=" + std::to_string(newRelativePosition) +
                   "][v=" + std::to_string(newVelocity) + "][a=" + std::to_string(newAcceleration) +
                   "]");
  setRelativePosition(newRelativePosition);
  setAcceleration(orDefault(newAcceleration, MotorConstants::DEFAULT_JOG_ACCELERATION));
  setVelocity(orDefault(newVelocity, MotorConstants::DEFAULT_JOG_SPEED));
  startMotion();
}

void Motor::StopMotion(bool decelerate) {
  sendCommand(decelerate ? "X" : "S");
}

void Motor::PauseMotion() {}

// --- Waits ---

// WaitForStop, and the homing sequence's stop-aware form.
class Motor::StopWait final : public MotorWaitStep {
 public:
  StopWait(std::shared_ptr<Motor> motor, int32_t timeOutSeconds, bool ignoreFault, bool stopAware)
      : motor_(std::move(motor)),
        timeOut_(timeOutSeconds),
        ignoreFault_(ignoreFault),
        stopAware_(stopAware),
        start_(motorWaitNow()) {}

  std::optional<bool> poll() override {
    const bool moving = motor_->isMoving();
    if (stopAware_) {
      if (programStopRequested()) endWaitOnStopRequest("WaitForStop");
      if (moving) return std::nullopt;
      return stopped();
    }
    if (!moving) return stopped();
    // A negative time-out neither times out nor looks at the stop request.
    if (timeOut_ >= 0) {
      const double elapsed = std::chrono::duration<double>(motorWaitNow() - start_).count();
      if (elapsed > timeOut_) return timedOut();
      if (programStopRequested()) endWaitOnStopRequest("WaitForStop");
    }
    return std::nullopt;
  }

 private:
  bool stopped() {
    // All three fault queries, also when faults are ignored.
    if (motor_->hasFault() && !ignoreFault_)
      throw tavlo::AutomationError(ErrorCodes::MOTION_INTERRUPTED,
                                   "Error encountered while waiting for stop", "TAVLO");
    return true;
  }
  bool timedOut() {
    if (!motor_->isMoving()) return stopped();
    logMessage(LogLevel::WARNING, "Motor " + motor_->name() + " didn't stop within " +
                                      std::to_string(timeOut_) + " seconds.");
    return false;
  }

  std::shared_ptr<Motor> motor_;
  int32_t timeOut_;
  bool ignoreFault_;
  bool stopAware_;
  tavlo::MonotonicClock::time_point start_;
};

// waitForStart: a move that someone starts elsewhere; the stop request ends it.
class Motor::StartWait final : public MotorWaitStep {
 public:
  explicit StartWait(std::shared_ptr<Motor> motor) : motor_(std::move(motor)) {}

  std::optional<bool> poll() override {
    if (motor_->isMoving()) return true;
    if (programStopRequested()) endWaitOnStopRequest("waitForStart");
    return std::nullopt;
  }

 private:
  std::shared_ptr<Motor> motor_;
};

std::unique_ptr<MotorWaitStep> Motor::waitForStopStep(int32_t timeOutSeconds, bool ignoreFault) {
  return std::make_unique<StopWait>(self(), timeOutSeconds, ignoreFault, false);
}

std::unique_ptr<MotorWaitStep> Motor::waitForStartStep() {
  return std::make_unique<StartWait>(self());
}

bool Motor::WaitForStop(int32_t timeOutSeconds, bool ignoreFault) {
  return runMotorWait(*waitForStopStep(timeOutSeconds, ignoreFault));
}

void Motor::waitForStart() {
  runMotorWait(*waitForStartStep());
}

void Motor::waitUntilStopped(bool ignoreFault) {
  StopWait step(self(), -1, ignoreFault, true);
  runMotorWait(step);
}

}  // namespace korrin
