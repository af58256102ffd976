// The motion waits as steps: each poll of a wait is one step that answers "not yet", the
// wait's result or an error, so a wait runs either as a loop on the GUI thread (runMotorWait:
// one pass of pending events between polls, no pause) or poll by poll from a program's own
// thread. Time-outs read the motor waits' clock, which tests replace.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/event_pump.h"

namespace korrin {

class IMotor;

class MotorWaitStep {
 public:
  virtual ~MotorWaitStep() = default;
  // One poll: nullopt while the wait goes on, else its result. Errors end the wait.
  virtual std::optional<bool> poll() = 0;
};

// WaitForStop of a motor as a step: true once the motor stands (a fault then fails with
// MOTION_INTERRUPTED unless faults are ignored; all three fault queries are asked either way),
// false with a warning when it still moves after the time-out (seconds on the motor waits'
// clock; a negative one never ends the wait). The step holds its motor.
class MotorStopWait final : public MotorWaitStep {
 public:
  // How the operator's Stop (the program-stop request) bears on the wait.
  enum class StopRequest {
    // Not looked at (the simulated motor).
    Ignored,
    // Ends a wait with a time-out; a negative time-out does not look at it (the real motor).
    EndsTimedWait,
    // Tested at every poll, also the one that finds the motor stopped (the homing sequence).
    EndsEveryPoll,
  };

  MotorStopWait(std::shared_ptr<IMotor> motor, int32_t timeOutSeconds, bool ignoreFault,
                StopRequest stopRequest);
  std::optional<bool> poll() override;

 private:
  bool stopped();
  bool timedOut();

  std::shared_ptr<IMotor> motor_;
  int32_t timeOut_;
  bool ignoreFault_;
  StopRequest stopRequest_;
  tavlo::MonotonicClock::time_point start_;
};

// waitForStart of a motor as a step: ends when the motor moves, or on the program-stop request
// (consumed, USER_INTERRUPTION). The step holds its motor.
class MotorStartWait final : public MotorWaitStep {
 public:
  explicit MotorStartWait(std::shared_ptr<IMotor> motor) : motor_(std::move(motor)) {}
  std::optional<bool> poll() override;

 private:
  std::shared_ptr<IMotor> motor_;
};

// Runs a wait's steps until it ends. On the GUI thread the thread's ready events run between two
// polls (timers, the Stop button, calls from program threads); called for a program, on its own
// thread, each poll is carried to the GUI thread (platform/stepped_wait.h).
bool runMotorWait(MotorWaitStep& step);

// Ends a wait on the program-stop request (the operator's Stop): consumes the request and fails
// with USER_INTERRUPTION (14) "Exiting <member> command.".
[[noreturn]] void endWaitOnStopRequest(std::string_view member);
// How many waits the program-stop request has ended so far: a sequence of waits (homing every
// motor) sees that one of them ended on the Stop.
uint64_t stopRequestsHonoured();

// The clock of every motor wait and of the homing sequence: the monotonic clock unless a test
// installs its own.
using MotorWaitClock = std::function<tavlo::MonotonicClock::time_point()>;
tavlo::MonotonicClock::time_point motorWaitNow();
// Installs a clock (an empty one restores the monotonic clock); returns the one it replaces.
MotorWaitClock setMotorWaitClock(MotorWaitClock clock);

}  // namespace korrin
