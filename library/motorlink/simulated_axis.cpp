// SimulatedAxis: planning a simulated move and stepping it tick by tick. The doubles are
// grouped as the motors' native units relate (4000 counts per revolution, 64425 velocity units
// and 16 acceleration units per revolution per second and per second squared), so the traces
// match the simulation that programs were written against.
#include "library/motorlink/simulated_axis.h"

#include <cstdlib>
#include <string>

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/model/run_time_math.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

// Bits the move sets and clears.
constexpr int16_t kBt = 0;
constexpr int16_t kBr = 1;
constexpr int16_t kBl = 2;
constexpr int16_t kBo = 7;
constexpr int16_t kBp = 9;
constexpr int16_t kBm = 10;

// The double rounded to the nearest 32-bit integer, halves to even; overflow (6) outside.
int32_t nearest(double value) {
  return tavlo::toInt32(value);
}

// Callers calculate in 64 bits and narrow here, so negating -2147483648 raises Overflow instead of
// being undefined.
int32_t checked(int64_t value) {
  if (value < INT32_MIN || value > INT32_MAX)
    throw tavlo::AutomationError(tavlo::ErrorNumber::Overflow);
  return static_cast<int32_t>(value);
}

bool developerLog() {
  return doLogMessage(LogLevel::DEVELOPER);
}

void developerLine(const std::string& text) {
  logMessage(LogLevel::DEVELOPER, text);
}

}  // namespace

// Any non-zero entry counts as a set bit: bits 0 and 9 give 1 + 512 = 513.
int32_t SimulatedAxis::statusWord() const {
  int32_t word = 0;
  for (size_t i = 0; i < bits_.size(); ++i)
    if (bits_[i] != 0) word += int32_t{1} << i;
  return word;
}

void SimulatedAxis::setVelocityMode() {
  mode_ = Mode::Velocity;
  target_ = kVelocityModeTarget;
}

void SimulatedAxis::setRelativeTarget(int32_t distance) {
  // The sum is fixed at this call; a later change of position before the start does not shift the
  // target.
  target_ = checkedSum(position_, distance);
}

SimulatedAxis::Start SimulatedAxis::start() {
  // A velocity-mode start at no speed is a decelerating stop, as the real motor's is.
  if (mode_ == Mode::Velocity && std::abs(static_cast<int64_t>(velocity_)) < 1) return Start::Stop;
  // Widened to 64 bits because the absolute value of the lowest 32-bit integer does not fit in 32
  // bits.
  if (std::abs(static_cast<int64_t>(velocity_)) < 1 || acceleration_ < 1) {
    logMessage(LogLevel::Error, "Can't start the motion. Veloctiy = " + std::to_string(velocity_) +
                                    ", Acceleration = " + std::to_string(acceleration_));
    return Start::Refused;
  }
  // Everything that can fail is computed before the first field changes.
  int32_t target = target_;
  int32_t velocity = velocity_;
  // Direction comes from the target, so a negative speed is turned into a positive one with a
  // negated target: -1000 towards 10000000 becomes 1000 towards -10000000.
  if (mode_ == Mode::Velocity && velocity < 0) {
    target = checked(-static_cast<int64_t>(target));
    velocity = checked(-static_cast<int64_t>(velocity));
  }
  const double v = velocity;
  const double a = acceleration_;
  // Counts needed to reach full speed, v * v / (2a) in native units. A speed of 64425 (one
  // revolution per second) with acceleration 16 gives 4000 * 0.5 = 2000 counts.
  const int32_t ramp = nearest((v / 64425.0) * (v / 64425.0) * 4000.0 * 16.0 / a * 0.5);
  // A start on the target itself counts as downward with distance 0, and its first step ends it.
  const int16_t direction = position_ >= target ? -1 : 1;
  const int32_t distance =
      direction < 0 ? checkedDifference(position_, target) : checkedDifference(target, position_);
  int32_t p1, p2, p3;
  const bool trapezoidal = 2.0 * ramp <= static_cast<double>(distance);
  if (trapezoidal) {
    // With ramp 2000 and a move from 0 to 10000, the corners are 2000, 8000 and 10000.
    p1 = checked(position_ + int64_t{direction} * ramp);
    p2 = checked(p1 + int64_t{direction} * (int64_t{distance} - 2 * int64_t{ramp}));
    p3 = checked(p2 + int64_t{direction} * ramp);
  } else {
    // Too short to reach full speed, so it speeds up to the midpoint and then slows. Halves round
    // to even, so p3 can fall short of the target: from 0 to 5 gives 2, 2 and 4, and creep covers
    // the last count.
    p1 = nearest(position_ + direction * (distance / 2.0));
    p2 = p1;
    p3 = nearest(p2 + direction * (distance / 2.0));
  }

  // Set before the end-switch test below, so a start that returns Stop there leaves Bt at 1 until
  // stop() clears it.
  setBit(kBt, 1);
  setBit(kBo, 0);
  startPosition_ = position_;
  if (developerLog()) developerLine(mode_ == Mode::Position ? "Starting MP" : "Starting MV");
  // The flipped pair replaces the buffered one, so starting again with unchanged values keeps the
  // direction: the speed is now positive and the target still negative.
  target_ = target;
  velocity_ = velocity;
  direction_ = direction;
  p1_ = p1;
  p2_ = p2;
  p3_ = p3;
  if (developerLog()) {
    developerLine("/__\\ Slope Delta Distance = " + std::to_string(ramp) +
                  " out of total travel distance = " + std::to_string(distance));
    developerLine(std::string(trapezoidal ? "Trapezoidal" : "Triangular") + " profile [" +
                  std::to_string(p1) + " , " + std::to_string(p2) + " , " + std::to_string(p3) +
                  "]");
  }
  // A motor standing on the end switch of its direction does not move further into it.
  if (bit(direction < 0 ? kBm : kBp) == 1) return Start::Stop;

  runTarget_ = target;
  runVelocity_ = velocity;
  runAcceleration_ = acceleration_;
  clock_ = 0;
  return Start::Started;
}

// Rounding would otherwise hold a slow move in place for good: speed 600 is about 0.37 counts per
// tick, so 100 rounds back to 100, and this makes it 101.
int32_t SimulatedAxis::creep(int32_t newPosition) const {
  if (newPosition != position_ || position_ == runTarget_) return newPosition;
  return position_ < runTarget_ ? position_ + 1 : position_ - 1;
}

bool SimulatedAxis::step() {
  // Advanced before the counts are worked out, so the first tick uses 10 ms rather than 0.
  clock_ = checkedSum(clock_, kTickMilliseconds);
  const bool log = developerLog();
  if (log) developerLine("Current simulation time = " + std::to_string(clock_));
  const double a = runAcceleration_;
  const double v = runVelocity_;
  const double clock = clock_;
  // Counts of this tick: accelerating (c), at full speed (w), and the speed lost since the
  // deceleration began (d).
  const double c = ((4000.0 / 16.0) * a) * (clock / 1000.0) * (10.0 / 1000.0);
  // Speed 64425 gives 40 counts per tick. With acceleration 16, d is 4 at 100 ms after the
  // reference, so that tick moves 36 counts.
  const double w = ((10.0 / 1000.0) * v) * (4000.0 / 64425.0);
  const double d = ((static_cast<double>(clock_) - decelerationReference_) / 1000.0) * (250.0 * a) *
                   (10.0 / 1000.0);
  const double position = position_;

  auto accelerate = [&](double next) {
    if (log) developerLine("^^^ Accelerating... current = " + std::to_string(position_));
    position_ = nearest(next);
    if (log) developerLine("^^^ Accelerating... new = " + std::to_string(position_));
    decelerationReference_ = clock_;
    accelerationTime_ = clock_;
    // Assumes no cruise, so slowing takes as long as speeding up: a last accelerating tick at 1000
    // ms predicts an end at 2000. Each cruising tick replaces the forecast.
    expectedEndTime_ = checked(2 * int64_t{clock_});
  };
  auto cruise = [&](double next) {
    if (log) developerLine("--- Cruizing... current = " + std::to_string(position_));
    position_ = creep(nearest(next));
    if (log) developerLine("--- Cruizing... New = " + std::to_string(position_));
    decelerationReference_ = clock_;
    // Slowing is expected to last as long as accelerating did: 1000 ms of acceleration and a last
    // cruising tick at 2500 give 3500.
    expectedEndTime_ = checkedSum(accelerationTime_, clock_);
  };
  auto decelerate = [&](double next) {
    if (log) developerLine("vvv Deaccelerating... current = " + std::to_string(position_));
    // Landing on the target at the predicted end absorbs the rounding errors of the earlier ticks.
    position_ = clock_ == expectedEndTime_ ? runTarget_ : creep(nearest(next));
    if (log) developerLine("vvv Deaccelerating... new = " + std::to_string(position_));
  };

  // The phase is chosen by the position before this tick, and the end test then looks at the new
  // one.
  if (direction_ == 1) {
    if (position_ < p1_)
      accelerate(c + position);
    else if (position_ <= p2_)
      cruise(w + position);
    else if (position_ < p3_)
      decelerate((w + position) - d);
    else
      position_ = creep(position_);
    return endTestUpwards();
  }
  if (direction_ == -1) {
    if (position_ > p1_)
      accelerate(position - c);
    else if (position_ >= p2_)
      cruise(position - w);
    else if (position_ > p3_)
      decelerate(d + (position - w));
    else
      position_ = creep(position_);
    return endTestDownwards();
  }
  return false;
}

// The limit is tested before the target, and standing exactly on it is not beyond it. With limit
// 1000 and position 1005, a target of 1200 ends at 1000 with Br, Bp and Bo set, while a target of
// 990 was merely overshot and ends at 990. Moving up clears Bm, the opposite switch, so a later
// downward start is not refused.
bool SimulatedAxis::endTestUpwards() {
  if (position_ > positiveLimit_) {
    if (runTarget_ > positiveLimit_) {
      setBit(kBr, 1);
      position_ = positiveLimit_;
      setBit(kBp, 1);
      setBit(kBo, 1);
    } else {
      position_ = runTarget_;
      setBit(kBm, 0);
      setBit(kBo, 0);
    }
    return true;
  }
  setBit(kBm, 0);
  if (position_ < runTarget_) return false;
  position_ = runTarget_;
  return true;
}

// Mirror of the upward test: passing the lower limit towards a target beyond it sets Bl, Bm and
// Bo, and a move that stays inside clears Bp.
bool SimulatedAxis::endTestDownwards() {
  if (position_ < negativeLimit_) {
    if (runTarget_ < negativeLimit_) {
      setBit(kBl, 1);
      position_ = negativeLimit_;
      setBit(kBm, 1);
      setBit(kBo, 1);
    } else {
      position_ = runTarget_;
      setBit(kBp, 0);
      setBit(kBo, 0);
    }
    return true;
  }
  setBit(kBp, 0);
  if (position_ > runTarget_) return false;
  position_ = runTarget_;
  return true;
}

// Touches no bit but Bt, so a motor halted on a limit keeps its switch bits and Bo.
void SimulatedAxis::stop() {
  setBit(kBt, 0);
  if (developerLog()) developerLine(mode_ == Mode::Position ? "Stopping MP" : "Stopping MV");
}

}  // namespace korrin
