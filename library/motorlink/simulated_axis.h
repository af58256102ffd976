// SimulatedAxis: the motion of one simulated motor, apart from the motor interface: its
// buffered move values, mode, status bits, position and travel limits, and the move itself: a
// triangular or trapezoidal profile planned at the start and stepped every 10 ms of a simulated
// clock until the position reaches the target or a limit. It depends on nothing but that clock.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace korrin {

class SimulatedAxis {
 public:
  // The simulated clock advances this much per step.
  static constexpr int32_t kTickMilliseconds = 10;
  // The target of a velocity-mode move, on the side of the speed's sign.
  static constexpr int32_t kVelocityModeTarget = 10000000;

  enum class Mode { Position, Velocity };
  // What a start asks of the motor that owns the axis.
  enum class Start {
    Refused,  // speed or acceleration below 1: logged, nothing changed
    Stop,     // the motor is to stop: a velocity-mode start at a speed below 1, or the end
              // switch in the direction of travel is already set
    Started,  // the move runs: register it with the timer
  };

  // Status bits 0..15 (0 or 1 each).
  int32_t bit(int16_t number) const { return bits_[static_cast<std::size_t>(number)]; }
  void setBit(int16_t number, int32_t value) { bits_[static_cast<std::size_t>(number)] = value; }
  // The status word: the sum of 2^i over the set bits.
  int32_t statusWord() const;

  int32_t position() const { return position_; }
  void setPosition(int32_t value) { position_ = value; }
  int32_t negativeLimit() const { return negativeLimit_; }
  int32_t positiveLimit() const { return positiveLimit_; }
  void setLimits(int32_t negative, int32_t positive) {
    negativeLimit_ = negative;
    positiveLimit_ = positive;
  }

  // The buffered values that the next start takes; a running move keeps its own copies.
  Mode mode() const { return mode_; }
  void setPositionMode() { mode_ = Mode::Position; }
  // Also sets the buffered target to kVelocityModeTarget.
  void setVelocityMode();
  int32_t target() const { return target_; }
  void setTarget(int32_t value) { target_ = value; }
  // target = position + distance; overflow (6) beyond 32 bits.
  void setRelativeTarget(int32_t distance);
  int32_t bufferedVelocity() const { return velocity_; }
  void setBufferedVelocity(int32_t value) { velocity_ = value; }
  int32_t bufferedAcceleration() const { return acceleration_; }
  void setBufferedAcceleration(int32_t value) { acceleration_ = value; }
  int16_t direction() const { return direction_; }

  // Plans a move from the present position with the buffered values. Started copies target,
  // speed and acceleration into the running move and sets the clock to 0.
  Start start();
  // One tick of the running move: true when it ended (on its target or on a limit) and the
  // motor is to stop. Overflow (6) of the 32-bit arithmetic propagates.
  bool step();
  // The move ends where the last step left it (Bt 0); logs "Stopping MP" or "Stopping MV".
  void stop();

  // Profile values of the present or last move (for tests and the log).
  int32_t p1() const { return p1_; }
  int32_t p2() const { return p2_; }
  int32_t p3() const { return p3_; }
  int32_t clock() const { return clock_; }

 private:
  // A tick that is not accelerating and would leave the position unchanged short of the
  // target moves one count towards it.
  int32_t creep(int32_t newPosition) const;
  bool endTestUpwards();
  bool endTestDownwards();

  std::array<int32_t, 16> bits_{};
  int32_t position_ = 0;
  int32_t negativeLimit_ = 0;
  int32_t positiveLimit_ = 0;

  Mode mode_ = Mode::Position;
  int32_t target_ = 0;
  int32_t velocity_ = 0;
  int32_t acceleration_ = 0;

  // The running move.
  int16_t direction_ = 1;
  int32_t runTarget_ = 0;
  int32_t runVelocity_ = 0;
  int32_t runAcceleration_ = 0;
  int32_t startPosition_ = 0;
  int32_t p1_ = 0;
  int32_t p2_ = 0;
  int32_t p3_ = 0;
  int32_t clock_ = 0;
  // Kept from move to move until a step of the new move sets them.
  int32_t decelerationReference_ = 0;
  int32_t accelerationTime_ = 0;
  int32_t expectedEndTime_ = 0;
};

}  // namespace korrin
