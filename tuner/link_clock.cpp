// The monotonic millisecond clock and poll-based waits of the link.
#include "tuner/link_clock.h"

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/event_pump.h"
#include "platform/serial_port.h"

namespace tuner {

using std::chrono::milliseconds;

int64_t SteadyLinkClock::now() {
  return std::chrono::duration_cast<milliseconds>(tavlo::MonotonicClock::now().time_since_epoch())
      .count();
}

void SteadyLinkClock::sleep(int64_t ms) {
  if (ms > 0) std::this_thread::sleep_for(milliseconds(ms));
}

void SteadyLinkClock::waitForInput(tavlo::SerialPort& port, int64_t ms) {
  if (ms <= 0) return;
  const auto deadline = tavlo::MonotonicClock::now() + milliseconds(ms);
  for (;;) {
    const auto left =
        std::chrono::ceil<milliseconds>(deadline - tavlo::MonotonicClock::now()).count();
    if (left <= 0) return;
    pollfd p{port.nativeHandle(), POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1'000'000)));
    if (ready < 0 && errno == EINTR) continue;
    // A line that hung up or failed reports at once: the caller's own limit ends its wait.
    if (ready != 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
      std::this_thread::sleep_for(milliseconds(std::min<int64_t>(left, 10)));
    }
    return;
  }
}

}  // namespace tuner
