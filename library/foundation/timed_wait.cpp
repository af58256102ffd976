// The timed wait on the platform's event pump, measured on the monotonic clock.
#include "library/foundation/timed_wait.h"

#include <chrono>
#include <cmath>
#include <utility>

#include "platform/event_pump.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

// Long enough for any wait a caller means (about 30 years), short enough not to overflow the
// clock's arithmetic.
constexpr double kLongestWait100ns = 1e16;

VirtualTimedWait& virtualTime() {
  static VirtualTimedWait installed;
  return installed;
}

}  // namespace

tavlo::MonotonicClock::time_point timedWaitNow() {
  if (virtualTime().now) return virtualTime().now();
  return tavlo::MonotonicClock::now();
}

VirtualTimedWait setVirtualTimedWait(VirtualTimedWait replacement) {
  return std::exchange(virtualTime(), std::move(replacement));
}

void waitOnTimer(double seconds) {
  if (virtualTime().wait) {
    virtualTime().wait(seconds);
    return;
  }
  // The wait counts whole 100-ns intervals, halves to the even neighbour.
  double intervals = seconds * 1000.0 * 10000.0;
  if (!(intervals > 0)) {  // zero, negative or not a number
    tavlo::processPendingEvents();
    return;
  }
  intervals = tavlo::roundHalfEven(std::fmin(intervals, kLongestWait100ns));
  const auto duration = std::chrono::nanoseconds(static_cast<int64_t>(intervals) * 100);
  tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() +
                         std::chrono::duration_cast<tavlo::MonotonicClock::duration>(duration));
}

}  // namespace korrin
