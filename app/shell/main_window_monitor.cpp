// The teach pendant's position monitor and the boxes that go with it: "Monitor All" runs the
// monitor timer, which shows every motor's position, limit switches, position error and servo
// state and, with "Visual Trace", moves the dataset window's position marker; per motor "Motor
// Servo" switches the servo and "Auto Brake is ON" the automatic brake. Code changes these boxes
// too (the monitor, the profile, the dataset window), and their handlers must then run as for a
// click: they follow the boxes' toggled signal.
#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shape_indicator.h"
#include "app/shell/shell_state.h"
#include "app/shell/slide_rates.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_constants.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::shell {
namespace {

// Fill colours of the indicators: a status bit set, clear.
constexpr uint32_t kBitSetColor = 0x80;
constexpr uint32_t kBitClearColor = 0x80FF80;
// Status word bits of the indicators.
constexpr int16_t kNegativeLimitBit = 10;
constexpr int16_t kPositiveLimitBit = 9;
constexpr int16_t kPositionErrorBit = 5;
constexpr int16_t kServoOffBit = 7;
// Monitor periods with simulated and with real motors.
constexpr int kSimulatedPeriod = 20;
constexpr int kRealPeriod = 200;

const char* const kBrakeOn = "Auto Brake is ON";
const char* const kBrakeOff = "Auto Brake is OFF";

// The status word: the motor's "RW" reply as a whole number; a reply that is no number fails.
int32_t statusWord(korrin::IMotor& motor) {
  double value = 0;
  if (!tavlo::parseNumber(motor.getResponseOf("RW"), value))
    throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
  return tavlo::toInt32(value);
}

}  // namespace

void MainWindow::connectMonitor() {
  MainWindowControls& c = *controls_;
  c.tmrMonitor = new QTimer(this);
  c.tmrMonitor->setObjectName("tmrMonitor");
  connect(c.tmrMonitor, &QTimer::timeout, this, &MainWindow::monitorTick);
  connect(c.chkMonitor, &QCheckBox::toggled, this, &MainWindow::monitorToggled);
  connect(c.chkVisualTrace, &QCheckBox::toggled, this, [this](bool checked) {
    if (checked) controls_->chkMonitor->setChecked(true);
  });
  for (int r = 0; r < kAxisRows; ++r) {
    connect(c.axis[r].chkMotorServo, &QCheckBox::toggled, this,
            [this, r](bool checked) { servoToggled(r, checked); });
    connect(c.axis[r].chkAutoBrake, &QCheckBox::toggled, this,
            [this, r](bool checked) { autoBrakeToggled(r, checked); });
  }
}

void MainWindow::monitorToggled(bool checked) {
  MainWindowControls& c = *controls_;
  if (checked) {
    try {
      c.tmrMonitor->start(required(shellState().linearSlides).getIsSimulation() ? kSimulatedPeriod
                                                                                : kRealPeriod);
    } catch (const std::exception& e) {
      windowLog(korrin::LogLevel::WARNING,
                "Can't start the position monitor -> " + tavlo::descriptionOf(e));
    }
    c.chkVisualTrace->setEnabled(true);
    return;
  }
  c.tmrMonitor->stop();
  c.chkVisualTrace->setEnabled(false);
  const int motors = std::min(chainMotorCount(), kAxisRows);
  for (int r = 0; r < motors; ++r) {
    AxisRow& row = c.axis[r];
    row.txtPosition->clear();
    for (ShapeIndicator* indicator :
         {row.shpNegativeLimit, row.shpPositiveLimit, row.shpPositionError, row.shpMotorServo})
      indicator->setFillColor(ShapeIndicator::kIdleColor);
  }
}

void MainWindow::monitorTick() {
  MainWindowControls& c = *controls_;
  try {
    korrin::LinearSlides& slides = required(shellState().linearSlides);
    // While a coordinated run streams the link takes nothing but stops: the tick is skipped
    // and the boxes keep their last values.
    if (slides.coordinatedMotionStreaming()) return;
    const ServiceLocator& locator = required(shellState().serviceLocator);
    const auto configuration = locator.configuration();
    const auto measurement = locator.measurement();
    const int16_t unit = required(configuration).unit();
    // The positions in the display unit, for the dataset window's marker.
    double traced[2] = {0, 0};
    const int motors = std::min(chainMotorCount(), kAxisRows);
    for (int i = 1; i <= motors; ++i) {
      AxisRow& row = c.axis[i - 1];
      const auto motor = chainMotor(i);
      const int32_t counts = motor->position();
      double shown = counts;
      if (unit == korrin::Units::dvu) {
        row.txtPosition->setText(QString::number(counts));
      } else {
        const auto slide = configuration->slideOfMotor(i);
        shown =
            required(measurement)
                .getPosition(korrin::Units::dvu, unit, counts, slide->pitch(), slide->motorType());
        row.txtPosition->setText(QLocale().toString(shown, 'f', 2));
      }
      if (i <= 2) traced[i - 1] = shown;
      const int32_t status = statusWord(*motor);
      const auto fill = [&](ShapeIndicator* indicator, int16_t bit) {
        indicator->setFillColor(motor->isBitOn(status, bit) ? kBitSetColor : kBitClearColor);
      };
      fill(row.shpNegativeLimit, kNegativeLimitBit);
      fill(row.shpPositiveLimit, kPositiveLimitBit);
      fill(row.shpPositionError, kPositionErrorBit);
      fill(row.shpMotorServo, kServoOffBit);
      // The boxes follow the servo; their handlers send nothing while servoClickEnabled is off.
      servoClickEnabled_ = false;
      if (motor->isBitOn(status, kServoOffBit)) {
        row.chkMotorServo->setChecked(true);
        servoClickEnabled_ = true;
        row.chkAutoBrake->setEnabled(true);
      } else {
        row.chkMotorServo->setChecked(false);
        row.chkAutoBrake->setText(kBrakeOn);
        row.chkAutoBrake->setChecked(false);
        row.chkAutoBrake->setEnabled(false);
        servoClickEnabled_ = true;
      }
    }
    if (c.chkVisualTrace->isChecked()) traceToDatasetWindow(traced[0], traced[1]);
  } catch (const std::exception& e) {
    servoClickEnabled_ = true;
    c.tmrMonitor->stop();
    windowLog(korrin::LogLevel::WARNING,
              "Monitor motor status failed! -> " + tavlo::descriptionOf(e));
  }
}

void MainWindow::traceToDatasetWindow(double first, double second) {
  QWidget* window = loadedWindow(kDatasetWindow);
  if (!window) return;
  const std::string switchAxes = required(required(shellState().serviceLocator).configuration())
                                     .getConfigValue("switchAxes", "");
  if (switchAxes == "true") std::swap(first, second);
  windowAs<DatasetWindow>(*window).movePosition(first, second);
}

void MainWindow::servoToggled(int row, bool checked) {
  // The monitor sets the box: nothing to send.
  if (!servoClickEnabled_) {
    servoClickEnabled_ = true;
    return;
  }
  try {
    const auto motor = chainMotor(row + 1);
    motor->Reset(korrin::NO_VALUE);
    QCheckBox* autoBrake = controls_->axis.at(static_cast<size_t>(row)).chkAutoBrake;
    if (checked) {
      motor->stopServo();
      autoBrake->setEnabled(true);
    } else {
      // The servo comes on with a move to where the motor is, at the default rates.
      motor->goToPosition(motor->position(), korrin::NO_VALUE, korrin::NO_VALUE);
      autoBrake->setEnabled(false);
    }
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::WARNING,
              "Can't toggle the motor servo for motor = " + std::to_string(row + 1) + "-->" +
                  tavlo::descriptionOf(e));
  }
}

void MainWindow::autoBrakeToggled(int row, bool checked) {
  QCheckBox* box = controls_->axis.at(static_cast<size_t>(row)).chkAutoBrake;
  try {
    const auto motor = chainMotor(row + 1);
    if (checked) {
      const std::string name = motor->name();
      const tavlo::MessageAnswer answer = tavlo::uiServices()->messageBox(
          "Release the automatic brake on " + name + "?", "Caution: " + name + " Brake Release",
          tavlo::MessageButtons::YesNo, tavlo::MessageIcon::Exclamation);
      if (answer == tavlo::MessageAnswer::Yes) {
        motor->brakeRelease();
        box->setText(kBrakeOff);
      } else {
        // Unchecking runs this handler again: the automatic brake of the motor's family.
        box->setChecked(false);
      }
      return;
    }
    const int16_t type = motor->motorType();
    if (type & korrin::MotorConstants::TYPE_TB)
      motor->brakeReleaseOnlyDuringTrajectory();
    else if (type & korrin::MotorConstants::TYPE_DV)
      motor->brakeOnlyWhenServoInactive();
    box->setText(kBrakeOn);
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::WARNING,
              "Can't switch the automatic brake for motor = " + std::to_string(row + 1) + "-->" +
                  tavlo::descriptionOf(e));
  }
}

void MainWindow::clearMonitorAll() {
  controls_->chkMonitor->setChecked(false);
}

void MainWindow::unloadMotorMonitor() {
  if (loadedWindow(kMotorMonitorWindow)) unloadWindow(kMotorMonitorWindow);
}

}  // namespace tavlo::shell
