// frmTuner, "Tuning the motors": the eight servo gains of each motor. It shows the gains stored
// in the motor records for the chosen motor (the motor's own when none were ever stored for it),
// reads them from the motor (Upload), checks and writes edited gains to the database and the
// motor (Download), and starts the tuning utility, after which it stores the gains the tuning
// left in every motor. A tuning run moves the motor and resets its origin, so every motor's
// homing is invalidated once the utility ran. While the utility runs the window neither closes
// nor takes commands. Modal, opened by the main window with real motors only.
#pragma once

#include <QDialog>
#include <array>
#include <cstdint>
#include <optional>

#include "library/motorlink/servo_gains.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tavlo::devices {

class ServoGainWindow : public QDialog {
 public:
  explicit ServoGainWindow(QWidget* owner = nullptr);
  // Unloading ends a tool that still runs.
  ~ServoGainWindow() override;

  // Whether the tuning utility runs now (started from this window).
  bool toolRunning() const { return toolRunning_; }
  // Every motor's gains from the motor into its record, as after a tuning; the selected motor's
  // boxes show the stored values. A failure ends it (the later motors keep theirs).
  void readBackAllGains();

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Escape and the close box of a dialog: refused while the utility runs.
  void reject() override;

 private:
  void buildControls();
  void load();
  int16_t selectedMotor() const;
  // The boxes from the motor records of the selected motor; for a record whose gains were never
  // stored (all 0), the gains the motor has (read as Upload does).
  void showStoredGains();
  void showGains(const korrin::ServoGains& gains);
  // The eight gains the motor has (a failure reaches the caller).
  static korrin::ServoGains motorGains(int16_t motorIndex);
  void upload();
  void download();
  void launchTuner();
  // The eight boxes as gains, each checked against its range; nullopt (after the message, with
  // the focus in the failing box) when one is not a whole number within it.
  std::optional<korrin::ServoGains> typedGains();
  void setToolRunning(bool running);

  QComboBox* cmbMotors_;
  std::array<QLineEdit*, 8> gainBoxes_{};
  QPushButton* cmdUpload_;
  QPushButton* cmdDownload_;
  QPushButton* cmdLaunch_;
  bool toolRunning_ = false;
};

}  // namespace tavlo::devices
