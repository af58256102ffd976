// The library's timed wait: the calling thread's events (timers, window events, calls carried
// over from other threads) keep running until the wait's own deadline.
#pragma once

#include <functional>

#include "platform/event_pump.h"

namespace korrin {

// Returns after the time has passed; zero or less runs the pending events once. Waits nest,
// and each ends at its own deadline (an inner wait never ends an outer one early).
void waitOnTimer(double seconds);

// The clock the library's timed runs measure themselves by: the monotonic clock unless a test
// put a virtual one in place.
tavlo::MonotonicClock::time_point timedWaitNow();

// A virtual time for tests: waitOnTimer calls wait and timedWaitNow reads now. Installing an
// empty pair restores the event pump and the monotonic clock; returns the pair it replaces.
struct VirtualTimedWait {
  std::function<void(double seconds)> wait;
  std::function<tavlo::MonotonicClock::time_point()> now;
};
VirtualTimedWait setVirtualTimedWait(VirtualTimedWait virtualTime);

}  // namespace korrin
