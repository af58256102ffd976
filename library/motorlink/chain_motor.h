// ChainMotor: what the real motor and the simulated motor of virtual mode share: the motor's
// chain index, link, name and type, its own log lines (those of its creation and end among them),
// the moves composed of mode, target, acceleration and speed, the status text and the wait for a
// move to start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "library/foundation/no_value.h"
#include "library/motorlink/imotor.h"

namespace tavlo {
class AutomationError;
}

namespace korrin {

class ChainMotor : public IMotor {
 public:
  // Logs its end; never throws.
  ~ChainMotor() override;
  ChainMotor(const ChainMotor&) = delete;
  ChainMotor& operator=(const ChainMotor&) = delete;

  std::string name() const final { return name_; }
  void setName(const std::string& value) final { name_ = value; }
  int16_t motorType() final;
  void setMotorType(int16_t value) final { motorType_ = value; }
  std::string motorTypeAsString() final;
  // Mode, target, acceleration and speed (the jog defaults for values not given), then the start.
  void goWithVelocity(int32_t newVelocity, int32_t newAcceleration) final;
  void goToPosition(int32_t newPosition, int32_t newVelocity, int32_t newAcceleration) final;
  void goToRelativePosition(int32_t newRelativePosition, int32_t newVelocity,
                            int32_t newAcceleration) final;
  bool getIsResponse(const std::string& command, const std::string& response) final;
  // The texts of the status word's set bits, or the failure of its query.
  std::string toString() final;
  bool isBitOn(int32_t status, int16_t motorStatusWordBit) final;
  std::unique_ptr<MotorWaitStep> waitForStartStep() final;
  int32_t index() const final { return index_; }

  // A line of this motor's own: "Motor[" + name + "]->" + message, source MOTOR_SOURCE.
  void logMotorMessage(std::string_view message, int16_t level) const;

 protected:
  // Logs "Initializing korrin." + the class's name.
  explicit ChainMotor(std::string_view className);

  // The first step of init: the chain index, the link and the encoder's counts per revolution.
  void bind(int32_t id, std::shared_ptr<ICommunication> comm, int16_t motorEncoderCounts);
  bool isAllMotors() const { return index_ == 0; }
  // The link; a motor that was never initialised has none.
  ICommunication& link() const;
  // The developer's line that starts a homing, and the error line of a failed one.
  void logHomingStart(int32_t homingOffset, int16_t direction, bool force, double dvuSpeed,
                      double dvuAcceleration) const;
  void logHomingFailure(const tavlo::AutomationError& failure) const;
  // A motor of no known family (neither Drivon nor Tamble) cannot be homed: INVALID_ARGUMENTS.
  void checkHomingType(int16_t type) const;
  // The members that the motor for all motors runs on each motor of the chain, 1 to n (none
  // without a chain). allChainMotors and anyChainMotor ask every motor, even once the answer is
  // known; anyChainMotorMoving stops at the first motor that moves.
  static void forEachChainMotor(const std::function<void(IMotor&)>& member);
  static bool allChainMotors(const std::function<bool(IMotor&)>& ask);
  static bool anyChainMotor(const std::function<bool(IMotor&)>& ask);
  static bool anyChainMotorMoving();

  std::string name_;
  std::shared_ptr<ICommunication> link_;
  int32_t index_ = NO_VALUE;
  int16_t encoderCounts_ = 0;
  int16_t motorType_ = NO_VALUE;
};

}  // namespace korrin
