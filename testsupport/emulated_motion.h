// The position-mode motion of one emulated motor: a move from where the motor stands towards a
// target with a speed and an acceleration limit (a trapezoid, or a triangle on short moves),
// stepped in motor time, with a decelerating and an abrupt stop and limit switches that end a
// move running into them.
#pragma once

#include <cstdint>
#include <optional>

namespace tavlo::testing {

struct EmulatedMotion {
  // Native units: 64425 velocity units are one revolution (4000 counts) per second; 16
  // acceleration units are one revolution per second squared.
  static constexpr double kCountsPerMsPerVelocityUnit = 4000.0 / 64425.0 / 1000.0;
  static constexpr double kCountsPerMs2PerAccelerationUnit = 4000.0 / 16.0 / 1e6;

  // Where a move stopped.
  enum class End { Target, Stopped, RightLimit, LeftLimit };

  bool moving = false;
  double position = 0;
  // Counts per motor millisecond, signed.
  double velocity = 0;
  double target = 0;
  double maxVelocity = 0;
  double acceleration = 0;
  // Set by a decelerating stop: the move ends once the velocity reaches 0.
  bool stopping = false;

  // Starts a move from the current position. A velocity or acceleration of 0 or less reaches
  // the target at once (the shortcut of chain tests that set no profile).
  void start(int32_t from, int32_t to, int32_t nativeVelocity, int32_t nativeAcceleration);
  // Decelerates to a stop at the move's acceleration.
  void decelerate();
  // Stops where the motor stands.
  void halt();
  // Advances by motor milliseconds; the switches are the positions from which on (right: at
  // or above, left: at or below) a switch is pressed. Returns how the move ended, when it did.
  std::optional<End> advance(double motorMs, std::optional<int32_t> rightLimit,
                             std::optional<int32_t> leftLimit);
  // The position in whole counts.
  int32_t counts() const;

 private:
  std::optional<End> step(double dt, std::optional<int32_t> rightLimit,
                          std::optional<int32_t> leftLimit);
  void finish();
};

}  // namespace tavlo::testing
