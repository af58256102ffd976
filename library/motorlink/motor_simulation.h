// MotorSimulation: the motor of virtual mode. It answers every member of the motor interface
// from memory and sends nothing: it starts at a random place between its end switches, has
// travel limits that follow its slide and its homing, keeps its homed state in the
// configuration across restarts, simulates status bits, inputs (with their rules), outputs and
// the tables of Tamble actuators, and moves (SimulatedAxis) while the simulation timer steps it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "library/motorlink/chain_motor.h"
#include "library/motorlink/simulated_axis.h"
#include "library/motorlink/simulation_timer.h"

namespace korrin {

class SlideData;

class MotorSimulation final : public ChainMotor, public SimulationTimer::Motor {
 public:
  struct Options {
    // Scales the 0.9 s that a simulated homing waits (0: no waiting, for tests).
    double homingTimeScale = 1.0;
    // The start position between 0 and the stroke: Utils.random of the library unless set.
    std::function<int32_t(int32_t low, int32_t high)> random;
  };

  MotorSimulation() : MotorSimulation(Options{}) {}
  explicit MotorSimulation(Options options);

  // --- The motor interface ---
  void init(int32_t id, std::shared_ptr<ICommunication> comm, int16_t motorEncoderCounts) override;
  bool home(int32_t homingOffset, int16_t direction, bool force, double dvuSpeed,
            double dvuAcceleration) override;
  bool isHomed() override;
  void invalidateHoming() override;
  void setTravel(int32_t value) override { travel_ = value; }
  void Calibrate() override;
  int16_t getCalibrateStatus() override { return 0; }
  double standbyPower() override { return standbyPower_; }
  void setStandbyPower(double value) override { standbyPower_ = value; }
  int16_t homeDirection() override;
  void StopMotion(bool decelerate) override;
  void StartProgram(bool suppressPrintFromMotor) override;
  void StopProgram() override;
  void suppressPrint() override {}
  void unsuppressPrint() override {}
  void ignoreAllCommands(bool) override {}
  void startMotion() override;
  void PauseMotion() override {}
  void setVelocityMode() override { axis_.setVelocityMode(); }
  int16_t getInputState(int16_t inputNumber) override;
  int16_t getOutputState(int16_t outputNumber) override;
  void setOutputState(int16_t outputNumber, int16_t state) override;
  std::string getResponseOf(const std::string& command) override;
  void setPositionMode() override { axis_.setPositionMode(); }
  bool isMoving() override;
  void waitForStart() override;
  bool WaitForStop(int32_t timeOutSeconds, bool ignoreFault) override;
  bool hasFault() override;
  bool isServoOff() override;
  void stopServo() override;
  void brakeRelease() override {}
  void brakeEngage() override {}
  void brakeOnlyWhenServoInactive() override {}
  void brakeReleaseOnlyDuringTrajectory() override {}
  void Reset(int16_t flag) override;
  void firmwareReset() override { motorType(); }
  void ignoreLimits(int16_t) override { motorType(); }
  std::shared_ptr<dri::IDRIMotor> getObject() override { return nullptr; }
  double temperature() override { return 86.0; }
  // The actual values, which the simulation never changes: always 0.
  int32_t acceleration() override { return 0; }
  void setAcceleration(int32_t value) override { axis_.setBufferedAcceleration(value); }
  int32_t bufferedVelocity() override { return axis_.bufferedVelocity(); }
  int32_t velocity() override { return 0; }
  void setVelocity(int32_t value) override { axis_.setBufferedVelocity(value); }
  int32_t bufferedPosition() override { return axis_.target(); }
  int32_t position() override;
  void setPosition(int32_t value) override { axis_.setTarget(value); }
  void setRelativePosition(int32_t distance) override { axis_.setRelativeTarget(distance); }
  int16_t MaxCurrent() override { return maxCurrent_; }
  void setMaxCurrent(int16_t value) override { maxCurrent_ = value; }
  int16_t MaxPositionError() override { return maxPositionError_; }
  void setMaxPositionError(int16_t value) override { maxPositionError_ = value; }
  void forceUpload(const std::string& fileName) override;
  void download(const std::string& fileName) override;
  bool canCommunicate() override { return true; }
  int32_t getTuningValue(int16_t which) override;
  void updateTuningValues(const tavlo::VariantArray&) override {}
  std::unique_ptr<MotorWaitStep> waitForStopStep(int32_t timeOutSeconds, bool ignoreFault) override;

  // --- Its own members ---
  // The travel limits from the slide, the homed state and the homing offsets of the record.
  void assignPhysicalAttributes();
  // One 10 ms step of the running move (the simulation timer calls it).
  void simulationTimer_Timer() override;
  // Sets an input (1 to 12) as the motor monitor does; input 11 set to 1 starts the table entry
  // on inputs 1 to 6 of a Tamble actuator whose program runs.
  void setInputState(int16_t inputNumber, int16_t state);
  // One sample of a simulated path run: the position, within the limits, or the limit and an
  // error; a stop request of the slides ends the run first.
  void setRealTimePosition(int32_t value);

  // For tests and the monitor: the simulated state.
  const SimulatedAxis& axis() const { return axis_; }
  int32_t travel() const { return travel_; }
  bool programRunning() const { return programRunning_; }
  int32_t lastIndexPosition() const { return lastIndexPosition_; }
  int32_t limitAllowance() const { return allowance_; }
  // Table entry 0 to 100 of "al", "VEL", "ACC" or "MODE" (9 for another index or name).
  int32_t tableEntry(std::string_view table, int16_t entry) const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  using Table = std::array<int32_t, 101>;

  void stopSimulatedMove() override { StopMotion(true); }
  std::shared_ptr<MotorSimulation> self();
  // The slide of the motor's record; the stroke in counts converted through it.
  std::shared_ptr<SlideData> slide() const;
  int32_t strokeCounts();
  std::string homedFlagKey() const;
  void storeHomedFlag(const std::string& value) const;
  void runHoming(int32_t homingOffset, int16_t direction);
  Table& table(std::string_view name);

  Options options_;
  int32_t travel_ = 0;
  int16_t maxCurrent_ = 1000;
  int16_t maxPositionError_ = 1000;
  double standbyPower_ = 20.0;
  SimulatedAxis axis_;
  int32_t negativeIndexPosition_ = 0;
  int32_t lastIndexPosition_ = 0;
  int32_t indexPosition_ = 0;
  std::array<int16_t, 13> inputs_{};   // 1..12
  std::array<int16_t, 11> outputs_{};  // 1..10
  bool programRunning_ = false;
  Table positions_{};
  Table speeds_{};
  Table accelerations_{};
  Table modes_{};
  int32_t allowance_ = 3900;
};

}  // namespace korrin
