// The loop of the motion waits and their clock.
#include "library/motorlink/motor_wait.h"

#include <string>

#include "library/foundation/error_codes.h"
#include "library/motorlink/motorlink_links.h"
#include "platform/stepped_wait.h"

namespace korrin {
namespace {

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
  return *result;
}

void endWaitOnStopRequest(std::string_view member) {
  clearProgramStop();
  ++honouredStops();
  raiseError(ErrorCodes::USER_INTERRUPTION, "Exiting " + std::string(member) + " command.");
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
