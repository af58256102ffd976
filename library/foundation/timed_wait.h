// The library's timed wait: the calling thread's events (timers, window events, calls carried
// over from other threads) keep running until the wait's own deadline.
#pragma once

namespace korrin {

// Returns after the time has passed; zero or less runs the pending events once. Waits nest,
// and each ends at its own deadline (an inner wait never ends an outer one early).
void waitOnTimer(double seconds);

}  // namespace korrin
