// The loop of the motion waits and their clock.
#include "library/motorlink/motor_wait.h"

#include <chrono>
#include <string>

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motorlink_links.h"
#include "platform/automation_error.h"
#include "platform/stepped_wait.h"

namespace korrin {
namespace {

// Runs motion waits as repeated polls, where a step gives nullopt to go on, a bool to finish or an
// exception to abort. runMotorWait repeats a step's poll until it has a result. The stop and start
// steps ask the motor whether it moves, and leave through endWaitOnStopRequest when they honour a
// stop request. The installed clock and the count of honoured stops are shared by all waits.
MotorWaitClock& installedClock() {
  static MotorWaitClock clock;
  return clock;
}

uint64_t& honouredStops() {
  static uint64_t count = 0;
  return count;
}

}  // namespace

bool runMotorWait(MotorWaitStep& step) {
  std::optional<bool> result;
  tavlo::FunctionWait wait([&] {
    result = step.poll();
    return result.has_value();
  });
  tavlo::runSteppedWait(wait);
  // Relies on runSteppedWait returning normally only after the lambda has seen a result.
  return *result;
}

void endWaitOnStopRequest(std::string_view member) {
  // Cleared before the error is raised, since raising leaves the function; a request left set
  // would end the next wait that looks at it.
  clearProgramStop();
  ++honouredStops();
  raiseError(ErrorCodes::USER_INTERRUPTION, "Exiting " + std::string(member) + " command.");
}

MotorStopWait::MotorStopWait(std::shared_ptr<IMotor> motor, int32_t timeOutSeconds,
                             bool ignoreFault, StopRequest stopRequest)
    : motor_(std::move(motor)),
      timeOut_(timeOutSeconds),
      ignoreFault_(ignoreFault),
      stopRequest_(stopRequest),
      start_(motorWaitNow()) {}

std::optional<bool> MotorStopWait::poll() {
  const bool moving = motor_->isMoving();
  // This mode returns before the time-out test, so timeOut_ has no effect in it.
  if (stopRequest_ == StopRequest::EndsEveryPoll) {
    if (programStopRequested()) endWaitOnStopRequest("WaitForStop");
    if (moving) return std::nullopt;
    return stopped();
  }
  if (!moving) return stopped();
  if (timeOut_ >= 0) {
    const double elapsed = std::chrono::duration<double>(motorWaitNow() - start_).count();
    // With a time-out of 5, exactly 5.0 seconds goes on and 5.01 ends the wait. An expired wait
    // returns here without consuming a pending stop request.
    if (elapsed > timeOut_) return timedOut();
    if (stopRequest_ == StopRequest::EndsTimedWait && programStopRequested())
      endWaitOnStopRequest("WaitForStop");
  }
  return std::nullopt;
}

bool MotorStopWait::stopped() {
  // All three fault queries, also when faults are ignored.
  if (motor_->hasFault() && !ignoreFault_)
    throw tavlo::AutomationError(ErrorCodes::MOTION_INTERRUPTED,
                                 "Error encountered while waiting for stop", "TAVLO");
  return true;
}

bool MotorStopWait::timedOut() {
  // The motor may have come to rest since poll asked, which counts as a stop, fault check
  // included.
  if (!motor_->isMoving()) return stopped();
  logMessage(LogLevel::WARNING, "Motor " + motor_->name() + " didn't stop within " +
                                    std::to_string(timeOut_) + " seconds.");
  return false;
}

std::optional<bool> MotorStartWait::poll() {
  // Motion is tested first, so a motor already moving gives true and leaves a stop request
  // pending.
  if (motor_->isMoving()) return true;
  if (programStopRequested()) endWaitOnStopRequest("waitForStart");
  return std::nullopt;
}

uint64_t stopRequestsHonoured() {
  return honouredStops();
}

tavlo::MonotonicClock::time_point motorWaitNow() {
  const MotorWaitClock& clock = installedClock();
  return clock ? clock() : tavlo::MonotonicClock::now();
}

MotorWaitClock setMotorWaitClock(MotorWaitClock clock) {
  MotorWaitClock previous = std::move(installedClock());
  installedClock() = std::move(clock);
  return previous;
}

}  // namespace korrin
