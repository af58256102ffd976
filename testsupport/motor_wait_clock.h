// The motor waits' clock in a test's hand: time starts at an arbitrary point and moves only as
// the test says, by a fixed step at every reading (a wait reads the clock once per poll) or by
// an explicit jump; a hook sees every reading. The real clock returns when the object goes.
#pragma once

#include <chrono>
#include <functional>

#include "library/motorlink/motor_wait.h"

namespace tavlo::testing {

class ScopedMotorWaitClock {
 public:
  using TimePoint = tavlo::MonotonicClock::time_point;
  using Duration = tavlo::MonotonicClock::duration;

  explicit ScopedMotorWaitClock(Duration stepPerReading = Duration::zero())
      : step_(stepPerReading) {
    previous_ = korrin::setMotorWaitClock([this] { return read(); });
  }
  ~ScopedMotorWaitClock() { korrin::setMotorWaitClock(std::move(previous_)); }
  ScopedMotorWaitClock(const ScopedMotorWaitClock&) = delete;
  ScopedMotorWaitClock& operator=(const ScopedMotorWaitClock&) = delete;

  void advance(Duration by) { now_ += by; }
  void setStep(Duration step) { step_ = step; }
  // Called with the reading's number (from 1) and the time it returns, before it returns.
  void onReading(std::function<void(int reading, TimePoint now)> hook) { hook_ = std::move(hook); }
  int readings() const { return readings_; }
  TimePoint now() const { return now_; }

 private:
  TimePoint read() {
    const TimePoint value = now_;
    now_ += step_;
    ++readings_;
    if (hook_) hook_(readings_, value);
    return value;
  }

  korrin::MotorWaitClock previous_;
  TimePoint now_ = TimePoint(std::chrono::hours(1000));
  Duration step_;
  int readings_ = 0;
  std::function<void(int, TimePoint)> hook_;
};

}  // namespace tavlo::testing
