// The motion waits as steps: each poll of a wait is one step that answers "not yet", the
// wait's result or an error, so a wait runs either as a loop on the GUI thread (runMotorWait:
// one pass of pending events between polls, no pause) or poll by poll from a program's own
// thread. Time-outs read the motor waits' clock, which tests replace.
#pragma once

#include <functional>
#include <optional>

#include "platform/event_pump.h"

namespace korrin {

class MotorWaitStep {
 public:
  virtual ~MotorWaitStep() = default;
  // One poll: nullopt while the wait goes on, else its result. Errors end the wait.
  virtual std::optional<bool> poll() = 0;
};

// Runs a wait's steps until it ends. On the GUI thread the thread's ready events run between two
// polls (timers, the Stop button, calls from program threads); called for a program, on its own
// thread, each poll is carried to the GUI thread (platform/stepped_wait.h).
bool runMotorWait(MotorWaitStep& step);

// The clock of every motor wait and of the homing sequence: the monotonic clock unless a test
// installs its own.
using MotorWaitClock = std::function<tavlo::MonotonicClock::time_point()>;
tavlo::MonotonicClock::time_point motorWaitNow();
// Installs a clock (an empty one restores the monotonic clock); returns the one it replaces.
MotorWaitClock setMotorWaitClock(MotorWaitClock clock);

}  // namespace korrin
