// frmConfiguration, "Application Configuration": the settings window of the connected slides. Its
// first page sets up each motor of the chain (display name, the catalogue slide fitted to it by
// model, pitch and stroke, effective stroke, homing offsets, a Tamble actuator's standby power,
// the labels of its 12 inputs and 10 outputs); its second page holds the display unit, the
// database of batch runs and the mute of simulated motion. The motor page edits the library's
// motor records in memory; Apply and Save write them through Configuration.saveData, Discard and
// closing read them back from the database. It opens the calibration wizard, the external I/O
// window and, in virtual mode, the simulated-input rule dialog. Modeless, one per process.
#pragma once

#include <QWidget>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "library/foundation/event.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace korrin {
class MotorData;
class SlideData;
}  // namespace korrin

namespace tavlo::shell {
class FieldChecks;
}

namespace tavlo::devices {

class MotorList;

class ConfigurationWindow : public QWidget {
 public:
  // Builds the window and runs its opening: the motor list (showing motor 1), the unit, the
  // databases, the virtual-mode controls and the saved place.
  explicit ConfigurationWindow(QWidget* parent = nullptr);
  ~ConfigurationWindow() override;

  // How long the calibration wizard opened from here lets the motor calibrate (3 s).
  void setCalibrationWait(double seconds) { calibrationWait_ = seconds; }

 protected:
  // Any close reads the records back from the database and keeps the window's place.
  void closeEvent(QCloseEvent* event) override;
  // Double click on an input box (virtual mode).
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Building (configuration_window.cpp).
  void buildControls();
  QWidget* buildSlidesPage();
  QGroupBox* buildAttachedSlideFrame();
  QGroupBox* buildIOFrame();
  QWidget* buildMiscellaneousPage();
  void setTabOrder();
  void addFieldChecks();
  void load();
  void fillDatabaseList();
  // Selects an entry of the database list and stores it as "BatchDatabase".
  void selectDatabase(int index);

  // The motor page (configuration_motor_page.cpp).
  korrin::MotorData& motorRecord(int32_t motor) const;
  void showMotor(int32_t motor);
  void showRecordWithoutSlide(const korrin::MotorData& record);
  // A model chosen by the user (byUser) or by showing a motor; false after a failure.
  bool chooseModel(bool byUser);
  void chooseStrokeOrPitch();
  void showControlsByType(int16_t motorType, bool readStandbyPower);
  void refreshUnitCaptions(bool slideDefaults);
  std::shared_ptr<korrin::SlideData> listedSlide() const;
  // Stores the page into the shown motor's record; false when nothing was stored (refused or
  // failed before the record changed).
  bool storeMotorPage();
  void motorListOpening();
  void motorChosen(int position);
  void colourInput(int input);
  void configChanged(const std::string& source);
  // A failure of showing, choosing or storing: the "Unknown configuration error" box with motors,
  // the "No motors are detected" box (noMotorsBox) or nothing without motors.
  void reportFailure(const std::exception& failure, bool noMotorsBox);
  void showNoMotorsBox();
  std::string fieldFault(const QLineEdit* field) const;
  bool validateAllControls();

  // Buttons and the Miscellaneous page (configuration_window.cpp).
  bool apply();
  void save();
  void discard();
  void simulationMuteClicked();
  void sameDatabaseClicked();
  void calibrateClicked();
  void externalIOClicked();
  void inputDoubleClicked(int input);
  void showOpeningFailure(const std::exception& failure);

  bool windowLoaded_ = false;
  bool useSlideDefaults_ = false;
  // The motor whose page is shown (1 to 8; 0 before the first).
  int32_t shownMotor_ = 0;
  // Whether the page was stored when the motor list opened, for the change that follows.
  std::optional<bool> storedAtListOpening_;
  double calibrationWait_ = 3.0;
  korrin::Event<const std::string&>::Connection listenConfigEvents_;
  shell::FieldChecks* checks_ = nullptr;

  QTabWidget* configTab_ = nullptr;
  MotorList* cmbMotors_ = nullptr;
  QLineEdit* txtMotorName_ = nullptr;
  QPushButton* cmdCalibrate_ = nullptr;
  QPushButton* cmdExternalIO_ = nullptr;
  QComboBox* cmbSlideModel_ = nullptr;
  QLabel* lblPitch_ = nullptr;
  QComboBox* cmbPitch_ = nullptr;
  QLabel* lblStroke_ = nullptr;
  QComboBox* cmbSlideStroke_ = nullptr;
  QLabel* lblMaxVelocity_ = nullptr;
  QLabel* lblMaxVelocityValue_ = nullptr;
  QLabel* lblMaxAcceleration_ = nullptr;
  QLabel* lblMaxAccelerationValue_ = nullptr;
  QLabel* lblEffectiveStroke_ = nullptr;
  QLineEdit* txtEffectiveStroke_ = nullptr;
  QLabel* lblNegativeHomingOffset_ = nullptr;
  QLineEdit* txtNegativeHomingOffset_ = nullptr;
  QLabel* lblPositiveHomingOffset_ = nullptr;
  QLineEdit* txtPositiveHomingOffset_ = nullptr;
  QLabel* lblTambleStandbyPower_ = nullptr;
  QLineEdit* txtTambleStandbyPower_ = nullptr;
  std::array<QLineEdit*, 12> txtInput_{};
  std::array<QLineEdit*, 10> txtOutput_{};
  QLabel* lblInputSimulate_ = nullptr;
  QGroupBox* frmSimulation_ = nullptr;
  QCheckBox* chkSimulationMute_ = nullptr;
  QCheckBox* chkSameDatabase_ = nullptr;
  QComboBox* cmbDatabase_ = nullptr;
  QRadioButton* optDVU_ = nullptr;
  QRadioButton* optINCH_ = nullptr;
  QRadioButton* optMM_ = nullptr;
  QButtonGroup* units_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
  QPushButton* cmdApply_ = nullptr;
};

}  // namespace tavlo::devices
