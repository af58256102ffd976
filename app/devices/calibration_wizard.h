// frmCalibration: the wizard that walks a developer through the one-time factory calibration of a
// Tamble actuator: an electric cylinder in five steps (servo off, zero position set by hand,
// travel, calibration, verification of the motor's calibration status) or a rotary actuator in
// three (servo off, position set by hand, mechanical zero). Its second page sends the actuator's
// special commands: limits ignored or obeyed, and the reset of its non-volatile data. The step
// reached is what the controls show: step k enables the k-th control of the frame alone.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace korrin {
class IMotor;
class SlideData;
}  // namespace korrin

namespace tavlo::devices {

class CalibrationWizard : public QDialog {
 public:
  // Modal over its owner (the slide configuration window).
  explicit CalibrationWizard(QWidget* owner = nullptr);
  ~CalibrationWizard() override;

  // Keeps the slide and the motor index and takes the motor of that index from the chain's
  // motors (its error reaches the caller). Touches no control: the load, when the wizard is
  // shown, reads what it kept.
  void init(std::shared_ptr<korrin::SlideData> slide, int16_t motorIndex);

  // How long Calibrate lets the motor calibrate before it moves on (3 s).
  void setCalibrationWait(double seconds) { calibrationWait_ = seconds; }

 protected:
  void showEvent(QShowEvent* event) override;
  // Closing acts as Cancel; while the motor calibrates it also ends the wait.
  void reject() override;
  // Enter and the focus in the travel box.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum Frame { Cylinder = 0, Rotary = 1 };

  void buildControls();
  QWidget* buildCalibrationPage();
  QWidget* buildMiscellaneousPage();
  QGroupBox* buildCylinderFrame();
  QGroupBox* buildRotaryFrame();
  void load();

  // Enables the controls of that many steps done (step k: the k-th control group alone; the
  // last control of the group takes the focus) and sets the frame's caption.
  void setStep(Frame frame, int stepsDone);
  void setCylinderCalibrationStep(int stepsDone) { setStep(Cylinder, stepsDone); }
  void setRotaryCalibrationStep(int stepsDone) { setStep(Rotary, stepsDone); }
  // While the motor calibrates every button but Start Over and Cancel is disabled; afterwards
  // the buttons that never change with the steps are enabled again (the caller sets the step).
  void setCalibrating(bool calibrating);
  // Lets the motor calibrate for the wait while the window's events flow; Start Over and Cancel
  // end the wait at once. Whether it ran to its end.
  bool waitWhileCalibrating();
  // Start Over or Cancel pressed while the motor calibrates: the wait ends, and Calibrate leaves
  // the window as the button set it.
  void endCalibrationWait();

  void servoOff(Frame frame);
  void positionSet(Frame frame);
  void travelEntered();
  void calibrate(Frame frame);
  void verify();
  void finish();
  void startOver();
  void ignoreLimits(int16_t status);
  void softwareReset();

  // Runs a command to the motor; a failure shows "Received error while sending command to
  // motor -> " with its description and gives false.
  bool command(const std::function<void()>& action);

  std::shared_ptr<korrin::SlideData> slide_;
  int16_t motorIndex_ = 0;
  std::shared_ptr<korrin::IMotor> motor_;
  double calibrationWait_ = 3.0;
  bool loaded_ = false;
  bool calibrating_ = false;
  bool calibrationWaitEnded_ = false;
  Frame frame_ = Cylinder;
  int step_ = 0;

  QTabWidget* calibrateTab_ = nullptr;
  QLabel* lblHeader_ = nullptr;
  std::array<QGroupBox*, 2> frames_{};
  std::array<QPushButton*, 2> cmdServoOff_{};
  std::array<QPushButton*, 2> chkPositionSet_{};
  std::array<QPushButton*, 2> cmdCalibrate_{};
  QLineEdit* txtTravel_ = nullptr;
  QLabel* lblLengthUnit_ = nullptr;
  QPushButton* cmdVerify_ = nullptr;
  QLabel* lblDoneMessage_ = nullptr;
  QPushButton* cmdStartOver_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
  QPushButton* cmdDone_ = nullptr;
  QLabel* lblMiscHeader_ = nullptr;
  QPushButton* cmdMiscIgnoreLimitsOFF_ = nullptr;
  QPushButton* cmdMiscIgnoreLimitsON_ = nullptr;
  QPushButton* cmdMiscReset_ = nullptr;
  QPushButton* cmdMiscDone_ = nullptr;
  // The control groups of each frame's steps, in step order.
  std::array<std::vector<std::vector<QWidget*>>, 2> steps_;
};

}  // namespace tavlo::devices
