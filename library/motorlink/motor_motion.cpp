// Motor: modes, the start and stops of moves, and the motion waits. The motors stay in position
// mode: a velocity move heads for a target ten million counts away. The waits are steps
// (motor_wait.h) that hold their own motor, so a nested call that closes the connection during a
// wait leaves the motor and its link alive until the wait has ended with the closed link's error.
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/motorlink/motor.h"
#include "library/motorlink/motor_wait.h"
#include "library/settings/motor_constants.h"
#include "platform/value_rules.h"

namespace korrin {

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

void Motor::StopMotion(bool decelerate) {
  sendCommand(decelerate ? "X" : "S");
}

void Motor::PauseMotion() {}

// --- Waits ---

std::unique_ptr<MotorWaitStep> Motor::waitForStopStep(int32_t timeOutSeconds, bool ignoreFault) {
  return std::make_unique<MotorStopWait>(self(), timeOutSeconds, ignoreFault,
                                         MotorStopWait::StopRequest::EndsTimedWait);
}

bool Motor::WaitForStop(int32_t timeOutSeconds, bool ignoreFault) {
  return runMotorWait(*waitForStopStep(timeOutSeconds, ignoreFault));
}

void Motor::waitForStart() {
  runMotorWait(*waitForStartStep());
}

void Motor::waitUntilStopped(bool ignoreFault) {
  MotorStopWait step(self(), -1, ignoreFault, MotorStopWait::StopRequest::EndsEveryPoll);
  runMotorWait(step);
}

}  // namespace korrin
