// The loop of the motion waits and their clock.
#include "library/motorlink/motor_wait.h"

#include "platform/stepped_wait.h"

namespace korrin {
namespace {

MotorWaitClock& installedClock() {
  static MotorWaitClock clock;
  return clock;
}

}  // namespace

bool runMotorWait(MotorWaitStep& step) {
  std::optional<bool> result;
  tavlo::FunctionWait wait([&] {
    result = step.poll();
    return result.has_value();
  });
  tavlo::runSteppedWait(wait);
  return *result;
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
