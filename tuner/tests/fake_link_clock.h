// The link's clock in a test's hand: time starts at 0 and moves only by the link's own waits, one
// millisecond at a time, running what the test planned for each moment (bytes arriving on a
// scripted line). A wait for input ends as soon as the port has some.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/serial_port.h"
#include "tuner/link_clock.h"

namespace tuner::testing {

class FakeLinkClock final : public LinkClock {
 public:
  int64_t now() override { return now_; }
  void sleep(int64_t ms) override {
    sleeps_.push_back(ms);
    advance(ms);
  }
  void waitForInput(tavlo::SerialPort& port, int64_t ms) override {
    for (int64_t i = 0; i < ms && port.bytesWaiting() == 0; ++i)
      advance(1);
  }

  // Runs the action when the clock reaches the time (or at once when it has passed).
  void at(int64_t time, std::function<void()> action) {
    if (time <= now_) {
      action();
      return;
    }
    planned_.emplace(time, std::move(action));
  }
  void advance(int64_t ms) {
    for (int64_t i = 0; i < ms; ++i) {
      ++now_;
      while (!planned_.empty() && planned_.begin()->first <= now_) {
        auto action = std::move(planned_.begin()->second);
        planned_.erase(planned_.begin());
        action();
      }
    }
  }
  // The sleeps asked for, in order.
  const std::vector<int64_t>& sleeps() const { return sleeps_; }

 private:
  int64_t now_ = 0;
  std::multimap<int64_t, std::function<void()>> planned_;
  std::vector<int64_t> sleeps_;
};

}  // namespace tuner::testing
