// Motor: one motor of the real chain. Every member becomes one or a few command lines of the
// motors' language, sent through the chain link as the motor's chain index followed by the
// command, and every query's reply line is converted by the platform's value rules. The motor
// of index 0 stands for every motor: its lines reach all motors at once, and a few members ask
// or command the connected motors one by one instead.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "library/motorlink/chain_motor.h"

namespace korrin {

class Motor final : public ChainMotor {
 public:
  // An unbound motor: index NO_VALUE until init.
  Motor() : ChainMotor("Motor") {}

  void init(int32_t id, std::shared_ptr<ICommunication> comm, int16_t motorEncoderCounts) override;
  bool home(int32_t homingOffset, int16_t direction, bool force, double dvuSpeed,
            double dvuAcceleration) override;
  bool isHomed() override;
  void invalidateHoming() override;
  void setTravel(int32_t value) override;
  void Calibrate() override;
  int16_t getCalibrateStatus() override;
  double standbyPower() override;
  void setStandbyPower(double value) override;
  int16_t homeDirection() override;
  void StopMotion(bool decelerate) override;
  void StartProgram(bool suppressPrintFromMotor) override;
  void StopProgram() override;
  void suppressPrint() override;
  void unsuppressPrint() override;
  void ignoreAllCommands(bool flag) override;
  void startMotion() override;
  void PauseMotion() override;
  void setVelocityMode() override;
  int16_t getInputState(int16_t inputNumber) override;
  int16_t getOutputState(int16_t outputNumber) override;
  void setOutputState(int16_t outputNumber, int16_t state) override;
  std::string getResponseOf(const std::string& command) override;
  void setPositionMode() override;
  bool isMoving() override;
  void waitForStart() override;
  bool WaitForStop(int32_t timeOutSeconds, bool ignoreFault) override;
  bool hasFault() override;
  bool isServoOff() override;
  void stopServo() override;
  void brakeRelease() override;
  void brakeEngage() override;
  void brakeOnlyWhenServoInactive() override;
  void brakeReleaseOnlyDuringTrajectory() override;
  void Reset(int16_t flag) override;
  void firmwareReset() override;
  void ignoreLimits(int16_t status) override;
  std::shared_ptr<dri::IDRIMotor> getObject() override { return engineMotor_; }
  double temperature() override;
  int32_t acceleration() override;
  void setAcceleration(int32_t value) override;
  int32_t bufferedVelocity() override;
  int32_t velocity() override;
  void setVelocity(int32_t value) override;
  int32_t bufferedPosition() override;
  int32_t position() override;
  void setPosition(int32_t value) override;
  void setRelativePosition(int32_t distance) override;
  int16_t MaxCurrent() override;
  void setMaxCurrent(int16_t value) override;
  int16_t MaxPositionError() override;
  void setMaxPositionError(int16_t value) override;
  void forceUpload(const std::string& fileName) override;
  void download(const std::string& fileName) override;
  bool canCommunicate() override;
  int32_t getTuningValue(int16_t which) override;
  void updateTuningValues(const tavlo::VariantArray& values) override;
  std::unique_ptr<MotorWaitStep> waitForStopStep(int32_t timeOutSeconds, bool ignoreFault) override;

  // The homing sequence's wait: no time-out, and the program-stop request (the Stop button)
  // tested at every poll, also at the poll that finds the motor stopped; a request found is
  // cleared and ends the wait with USER_INTERRUPTION. Faults after the stop as WaitForStop.
  void waitUntilStopped(bool ignoreFault);

  const tavlo::ClassInfo& classInfo() const override;

 private:
  class LimitSwitchWait;

  // The homing sequence by family; raises what ends it.
  void runHoming(int32_t homingOffset, int16_t direction, double dvuSpeed, double dvuAcceleration);
  // Waits for the search to end on the switch of the direction, then for the switch to report
  // within the time-out (seconds on the motor waits' clock).
  void waitForLimitSwitch(int32_t timeOutSeconds, int16_t direction);
  int32_t readIndexPosition();
  // "O=" + the negated offset, "O=0" for an offset not given.
  void setOrigin(int32_t homingOffset);

  std::shared_ptr<Motor> self();
  // Index + command through the link, without and with its reply.
  void sendCommand(std::string_view command);
  std::string ask(std::string_view command);
  int32_t askInt32(std::string_view command);
  int16_t askInt16(std::string_view command);
  double askDouble(std::string_view command);

  std::shared_ptr<dri::IDRIMotor> engineMotor_;
  // "MP", or "MV" for the velocity mode the library emulates.
  std::string mode_ = "MP";
  int16_t velocityDirection_ = 1;
};

}  // namespace korrin
