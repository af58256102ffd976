// The motor monitor (frmMotorMonitor): the live state of one motor of the chain, its status
// indicators, temperature, inputs and outputs, polled every 200 ms; outputs switched one by one
// or all together, and in virtual mode the simulated inputs.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>

#include "app/shell/window_registry.h"

class QCloseEvent;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTimer;

namespace korrin {
class IMotor;
}

namespace tavlo::shell {
class ShapeIndicator;
}

namespace tavlo::devices {

class MotorMonitor : public QWidget, public shell::MotorMonitorWindow {
 public:
  static constexpr int kInputs = 12;
  static constexpr int kOutputs = 10;
  static constexpr int kPeriodMs = 200;

  explicit MotorMonitor(QWidget* parent = nullptr);
  ~MotorMonitor() override;

  // Shows the motor of the chain index (from 1); invalid property value (380) beyond the list.
  void init(int16_t motorIndex) override;

  // What each tick of tmrMonitor runs: one update of the display from the chosen motor, none
  // while a coordinated run streams; a failure stops the updates and shows them paused.
  void tick();

  // The number of outputs a motor of these MotorConstants type bits has (10, 6 or 0).
  static int outputCount(int16_t motorType);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildControls();
  void load();
  void unload();
  void motorChosen(int position);
  void refresh();
  void showPaused(bool paused);
  void updateClicked(bool pressed);
  void outputClicked(int j, bool pressed);
  void inputClicked(int j, bool pressed);
  void allOutputsClicked(bool ticked);
  korrin::IMotor& chosenMotor() const;

  QComboBox* cmbMotors_ = nullptr;
  QPushButton* chkUpdate_ = nullptr;
  QTimer* tmrMonitor_ = nullptr;
  QGroupBox* frmInnerMotorMonitor_ = nullptr;
  // In the order of the status table: negative and positive limit, position error,
  // temperature error, servo, trajectory, syntax error, excess current.
  std::array<shell::ShapeIndicator*, 8> indicators_{};
  QLabel* lblTemperatureError_ = nullptr;
  QPushButton* chkAllOutputs_ = nullptr;
  std::array<QLabel*, kInputs> lblInput_{};
  std::array<QPushButton*, kInputs> chkInput_{};
  std::array<QPushButton*, kOutputs> chkOutput_{};
  bool simulation_ = false;
  bool unloaded_ = false;
};

}  // namespace tavlo::devices
