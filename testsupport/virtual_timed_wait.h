// A virtual time for the library's timed waits, for the life of the scope: every wait moves the
// clock by its length and passes the thread's events once, and the runs' clock reads it, so a
// run on simulated motors takes no real time and ends the same way on a loaded machine.
#pragma once

#include <chrono>
#include <functional>

#include "library/foundation/timed_wait.h"
#include "platform/event_pump.h"

namespace tavlo::testing {

class VirtualTimedWait {
 public:
  VirtualTimedWait() {
    previous_ = korrin::setVirtualTimedWait(
        {[this](double seconds) { wait(seconds); }, [this] { return now_; }});
  }
  ~VirtualTimedWait() { korrin::setVirtualTimedWait(std::move(previous_)); }
  VirtualTimedWait(const VirtualTimedWait&) = delete;
  VirtualTimedWait& operator=(const VirtualTimedWait&) = delete;

  // Virtual seconds since the scope began.
  double elapsed() const { return std::chrono::duration<double>(now_ - start_).count(); }
  // The waits so far.
  int waits() const { return waits_; }
  // Called after each wait with its length (after the events have run).
  std::function<void(double)> onWait;

 private:
  void wait(double seconds) {
    now_ +=
        std::chrono::ceil<tavlo::MonotonicClock::duration>(std::chrono::duration<double>(seconds));
    ++waits_;
    tavlo::processPendingEvents();
    if (onWait) onWait(seconds);
  }
  tavlo::MonotonicClock::time_point start_ =
      tavlo::MonotonicClock::time_point(std::chrono::hours(5));
  tavlo::MonotonicClock::time_point now_ = start_;
  int waits_ = 0;
  korrin::VirtualTimedWait previous_;
};

}  // namespace tavlo::testing
