// The emulated position-mode motion: the speed is capped by the speed limit, by what the
// acceleration allows since the last step, and by the braking curve sqrt(2 a d) of the distance
// d left, so a move brakes onto its target without overshooting.
#include "testsupport/emulated_motion.h"

#include <algorithm>
#include <cmath>

namespace tavlo::testing {
namespace {

// Motor time of one step; a long advance runs many.
constexpr double kStepMs = 1.0;
// A bound on the steps of one advance, so a huge time scale cannot stall the emulator.
constexpr int kMaxSteps = 4'000'000;

}  // namespace

void EmulatedMotion::start(int32_t from, int32_t to, int32_t nativeVelocity,
                           int32_t nativeAcceleration) {
  position = from;
  target = to;
  velocity = 0;
  stopping = false;
  maxVelocity = std::abs(static_cast<double>(nativeVelocity)) * kCountsPerMsPerVelocityUnit;
  acceleration =
      std::abs(static_cast<double>(nativeAcceleration)) * kCountsPerMs2PerAccelerationUnit;
  if (nativeVelocity <= 0 || nativeAcceleration <= 0) {
    position = to;
    moving = false;
    return;
  }
  moving = from != to;
}

void EmulatedMotion::decelerate() {
  if (moving) stopping = true;
}

void EmulatedMotion::halt() {
  if (moving) finish();
}

void EmulatedMotion::finish() {
  moving = false;
  stopping = false;
  velocity = 0;
}

int32_t EmulatedMotion::counts() const {
  return static_cast<int32_t>(std::lround(position));
}

std::optional<EmulatedMotion::End> EmulatedMotion::advance(double motorMs,
                                                           std::optional<int32_t> rightLimit,
                                                           std::optional<int32_t> leftLimit) {
  int steps = 0;
  while (moving && motorMs > 0 && steps++ < kMaxSteps) {
    const double dt = std::min(kStepMs, motorMs);
    motorMs -= dt;
    if (auto end = step(dt, rightLimit, leftLimit)) return end;
  }
  return std::nullopt;
}

std::optional<EmulatedMotion::End> EmulatedMotion::step(double dt,
                                                        std::optional<int32_t> rightLimit,
                                                        std::optional<int32_t> leftLimit) {
  const double before = velocity;
  if (stopping) {
    const double slower = std::max(std::abs(velocity) - acceleration * dt, 0.0);
    velocity = std::copysign(slower, velocity);
  } else {
    const double left = target - position;
    if (std::abs(left) < 0.5) {
      position = target;
      finish();
      return End::Target;
    }
    const double direction = left > 0 ? 1.0 : -1.0;
    const double along = velocity * direction;
    const double speed = std::min(
        {along + acceleration * dt, maxVelocity, std::sqrt(2.0 * acceleration * std::abs(left))});
    velocity = direction * std::max(speed, 0.0);
  }
  double next = position + (before + velocity) / 2.0 * dt;
  if (!stopping && (target - position) * (target - next) <= 0) next = target;
  // A switch stops the motor where it is pressed; a motor already on it does not move on.
  if (rightLimit && next > position && next >= *rightLimit) {
    position = std::max(position, static_cast<double>(*rightLimit));
    finish();
    return End::RightLimit;
  }
  if (leftLimit && next < position && next <= *leftLimit) {
    position = std::min(position, static_cast<double>(*leftLimit));
    finish();
    return End::LeftLimit;
  }
  position = next;
  if (stopping && velocity == 0) {
    finish();
    return End::Stopped;
  }
  if (!stopping && position == target) {
    finish();
    return End::Target;
  }
  return std::nullopt;
}

}  // namespace tavlo::testing
