// IMotor: one motor of the chain as the library and the windows use it, members in slot order.
// The real motor (Motor) turns each member into command lines of the motors' language; the
// simulated motor of virtual mode answers them from memory. Index 0 is the motor that stands
// for every motor at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dispatch.h"

namespace dri {
class IDRIMotor;
}

namespace tavlo {
class ClassInfo;
class VariantArray;
}  // namespace tavlo

namespace korrin {

class ICommunication;
class MotorWaitStep;

class IMotor : public tavlo::Dispatch {
 public:
  // 1. Binds the motor to its chain index (0: all motors) and link and sets it up.
  virtual void init(int32_t id, std::shared_ptr<ICommunication> comm,
                    int16_t motorEncoderCounts) = 0;
  // 2, 3. The display name.
  virtual std::string name() const = 0;
  virtual void setName(const std::string& value) = 0;
  // 4, 5. The MotorConstants type bits of the motor's slide; NO_VALUE reads them again.
  virtual int16_t motorType() = 0;
  virtual void setMotorType(int16_t value) = 0;
  // 6. "Drivon", "Vandry", "Oskel" or "Motor".
  virtual std::string motorTypeAsString() = 0;
  // 7. Finds the mechanical zero; whether the motor is homed now.
  virtual bool home(int32_t homingOffset, int16_t direction, bool force, double dvuSpeed,
                    double dvuAcceleration) = 0;
  // 8, 9. The homed state kept in the motor.
  virtual bool isHomed() = 0;
  virtual void invalidateHoming() = 0;
  // 10. The travel of a Tamble actuator, in counts.
  virtual void setTravel(int32_t value) = 0;
  // 11, 12. The Tamble actuators' own calibration and its result.
  virtual void Calibrate() = 0;
  virtual int16_t getCalibrateStatus() = 0;
  // 13, 14.
  virtual double standbyPower() = 0;
  virtual void setStandbyPower(double value) = 0;
  // 15. The direction of the last homing, 0 when not homed.
  virtual int16_t homeDirection() = 0;
  // 16 to 19. Moves and stops.
  virtual void goWithVelocity(int32_t newVelocity, int32_t newAcceleration) = 0;
  virtual void goToPosition(int32_t newPosition, int32_t newVelocity, int32_t newAcceleration) = 0;
  virtual void goToRelativePosition(int32_t newRelativePosition, int32_t newVelocity,
                                    int32_t newAcceleration) = 0;
  virtual void StopMotion(bool decelerate) = 0;
  // 20 to 23. The motor's own program and its printing.
  virtual void StartProgram(bool suppressPrintFromMotor) = 0;
  virtual void StopProgram() = 0;
  virtual void suppressPrint() = 0;
  virtual void unsuppressPrint() = 0;
  // 24.
  virtual void ignoreAllCommands(bool flag) = 0;
  // 25 to 27.
  virtual void startMotion() = 0;
  virtual void PauseMotion() = 0;
  virtual void setVelocityMode() = 0;
  // 28 to 30. Inputs and outputs.
  virtual int16_t getInputState(int16_t inputNumber) = 0;
  virtual int16_t getOutputState(int16_t outputNumber) = 0;
  virtual void setOutputState(int16_t outputNumber, int16_t state) = 0;
  // 31, 32. A query of the motors' language (without the index) and its reply.
  virtual std::string getResponseOf(const std::string& command) = 0;
  virtual bool getIsResponse(const std::string& command, const std::string& response) = 0;
  // 33 to 38. Mode, motion tests and waits.
  virtual void setPositionMode() = 0;
  virtual bool isMoving() = 0;
  virtual void waitForStart() = 0;
  virtual bool WaitForStop(int32_t timeOutSeconds, bool ignoreFault) = 0;
  virtual bool hasFault() = 0;
  virtual bool isServoOff() = 0;
  // 39 to 43. Servo and brakes.
  virtual void stopServo() = 0;
  virtual void brakeRelease() = 0;
  virtual void brakeEngage() = 0;
  virtual void brakeOnlyWhenServoInactive() = 0;
  virtual void brakeReleaseOnlyDuringTrajectory() = 0;
  // 44 to 46.
  virtual void Reset(int16_t flag) = 0;
  virtual void firmwareReset() = 0;
  virtual void ignoreLimits(int16_t status) = 0;
  // 47. The engine's one-motor object (none for a simulated motor).
  virtual std::shared_ptr<dri::IDRIMotor> getObject() = 0;
  // 48 to 61. Values of the motor.
  virtual double temperature() = 0;
  virtual int32_t acceleration() = 0;
  virtual void setAcceleration(int32_t value) = 0;
  virtual int32_t bufferedVelocity() = 0;
  virtual int32_t velocity() = 0;
  virtual void setVelocity(int32_t value) = 0;
  virtual int32_t bufferedPosition() = 0;
  virtual int32_t position() = 0;
  virtual void setPosition(int32_t value) = 0;
  virtual void setRelativePosition(int32_t distance) = 0;
  virtual int16_t MaxCurrent() = 0;
  virtual void setMaxCurrent(int16_t value) = 0;
  virtual int16_t MaxPositionError() = 0;
  virtual void setMaxPositionError(int16_t value) = 0;
  // 62, 63. Programs and tables between files and the motor.
  virtual void forceUpload(const std::string& fileName) = 0;
  virtual void download(const std::string& fileName) = 0;
  // 64 to 68. Status and gains.
  virtual bool canCommunicate() = 0;
  virtual std::string toString() = 0;
  virtual bool isBitOn(int32_t status, int16_t motorStatusWordBit) = 0;
  virtual int32_t getTuningValue(int16_t which) = 0;
  // Elements 1 to 8 of the array are KP to KG.
  virtual void updateTuningValues(const tavlo::VariantArray& values) = 0;

  // The waits as steps (motor_wait.h) for a caller that runs the polls itself, a program's own
  // thread; WaitForStop and waitForStart run the same steps to their end on the calling thread.
  virtual std::unique_ptr<MotorWaitStep> waitForStopStep(int32_t timeOutSeconds,
                                                         bool ignoreFault) = 0;
  virtual std::unique_ptr<MotorWaitStep> waitForStartStep() = 0;

  // The chain index (0: all motors).
  virtual int32_t index() const = 0;
};

// The member table of a motor class, by the interface's names (getObject, an engine object,
// stays out). Classes add their own members to it.
tavlo::ClassInfo motorClassInfo(std::string className);

}  // namespace korrin
