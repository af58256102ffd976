// The motion waits as steps: each poll of a wait is one step that answers "not yet", the
// wait's result or an error, so a wait runs either as a loop on the GUI thread (runMotorWait:
// one pass of pending events between polls, no pause) or poll by poll from a program's own
// thread. Time-outs read the motor waits' clock, which tests replace.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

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
