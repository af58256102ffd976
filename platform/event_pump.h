// Waits that keep the calling thread's events flowing (timers, queued calls, window events)
// until their own deadline, and the monotonic clock that every time-out uses.
#pragma once

#include <chrono>
#include <functional>

namespace tavlo {

using MonotonicClock = std::chrono::steady_clock;

// Runs the thread's events until the deadline. Waits nest: an inner wait ends at its own
// deadline, and an outer wait whose deadline passed meanwhile ends as soon as the inner one
// returns. Without an application object or event loop the thread sleeps instead.
void pumpEventsUntil(MonotonicClock::time_point deadline);
void pumpEventsFor(std::chrono::milliseconds duration);

// Runs the thread's events until done() returns true or the deadline passes, asking done()
// every pollInterval. Returns whether done() held.
bool pumpEventsUntil(MonotonicClock::time_point deadline, const std::function<bool()>& done,
                     std::chrono::milliseconds pollInterval = std::chrono::milliseconds(10));

// Runs the events that are ready now, without waiting.
void processPendingEvents();

// Runs the events that are ready now or, when none are, waits at most `longest` for the next ones
// and runs them: a loop that polls between two calls sees what an event brought at once, and
// still polls at least every `longest`. Counts as a wait of this thread while it runs. Without an
// application object the thread sleeps for `longest`.
void pumpNextEvents(std::chrono::milliseconds longest);

// How many of the waits above run on this thread right now, one inside the other (0 when the
// thread is not inside one): events handled meanwhile run nested inside a wait.
int eventPumpDepth();

}  // namespace tavlo
