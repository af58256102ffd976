// The teach pendant's manual motion: the speed and acceleration sliders with their tips, the axis
// captions that show each motor's resulting speed and acceleration, jogging with the two buttons
// of every axis row, and moving a motor to the position typed into its box.
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <functional>

#include "app/shell/jog_controller.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/slide_rates.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/slide_data.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace tavlo::shell {
namespace {

// Calls the handler for every key press in the watched control before the control sees it.
class KeyPressWatch : public QObject {
 public:
  KeyPressWatch(QObject* parent, std::function<void(const QKeyEvent&)> handler)
      : QObject(parent), handler_(std::move(handler)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) handler_(static_cast<const QKeyEvent&>(*event));
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(const QKeyEvent&)> handler_;
};

// A rate of a caption: rounded to two decimals, shown without grouping or trailing zeros.
QString captionNumber(double value) {
  const double rounded = QString::number(value, 'f', 2).toDouble();
  QLocale locale;
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  return locale.toString(rounded, 'f', QLocale::FloatingPointShortest);
}

const ServiceLocator& locator() {
  return required(shellState().serviceLocator);
}

// Runs a handler's work; a failure is logged with the handler's text instead of leaving the
// event loop.
void trapped(const char* failureText, const std::function<void()>& work) {
  try {
    work();
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::WARNING, failureText + tavlo::descriptionOf(e));
  }
}

}  // namespace

void MainWindow::connectTeachPendant() {
  MainWindowControls& c = *controls_;
  c.tmrJog = new QTimer(this);
  c.tmrJog->setObjectName("tmrJog");
  c.tmrJog->setSingleShot(true);
  c.tmrJog->setInterval(JogController::kHoldMilliseconds);
  for (const auto& entry :
       {std::pair{c.sldPercentageSpeed, "V = "}, std::pair{c.sldPercentageAcceleration, "A = "}}) {
    QSlider* const slider = entry.first;
    const char* const prefix = entry.second;
    connect(slider, &QSlider::valueChanged, this, [this, slider, prefix](int value) {
      slider->setToolTip(prefix + QString::number(value) + "%");
      trapped("Can't show the axis captions -> ", [this] {
        for (int i = 1; i <= chainMotorCount(); ++i)
          updateAxisCaption(i);
      });
    });
  }
  for (int r = 0; r < kAxisRows; ++r) {
    AxisRow& row = c.axis[r];
    jog_[r] = new JogController(r + 1, *row.cmdNegative, *row.cmdPositive, *c.tmrJog,
                                *c.sldPercentageSpeed, *c.sldPercentageAcceleration, this);
    row.txtPosition->installEventFilter(
        new KeyPressWatch(row.txtPosition, [this, r](const QKeyEvent& key) {
          // The monitor stops first, so that it does not overwrite what is typed; stopping it
          // empties the boxes, and a key then types into an empty box. Enter moves to the text the
          // box showed.
          QLineEdit* box = controls_->axis[r].txtPosition;
          const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
          const QString shown = box->text();
          controls_->chkMonitor->setChecked(false);
          if (!enter) return;
          box->setText(shown);
          goToTypedPosition(r);
        }));
  }
}

JogController& MainWindow::jogController(int row) const {
  return *jog_.at(static_cast<size_t>(row));
}

bool MainWindow::jogContinuous() const {
  for (const JogController* jog : jog_)
    if (jog && jog->continuous()) return true;
  return false;
}

void MainWindow::resetSpeedSliders() {
  const int16_t tamble = required(shellState().linearSlides).getTBPresent();
  for (QSlider* slider : {controls_->sldPercentageSpeed, controls_->sldPercentageAcceleration}) {
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    slider->setPageStep(5);
    slider->setValue(tamble > 0 ? 50 : 10);
  }
}

void MainWindow::updateAxisCaption(int motorId) {
  const auto configuration = locator().configuration();
  const int16_t unit = required(configuration).unit();
  const SlideRates rates = slideRates(motorId, speedPercentage(), accelerationPercentage(), unit);
  const int16_t type = required(configuration->slideOfMotor(motorId)).motorType();
  const auto measurement = locator().measurement();
  const std::string velocityUnit = required(measurement).getVelocityUnit(type, korrin::NO_VALUE);
  const std::string accelerationUnit = measurement->getAccelerationUnit(type, korrin::NO_VALUE);
  const QString caption = qtText(chainMotor(motorId)->name()) +
                          " [V=" + captionNumber(rates.velocity) + " " + qtText(velocityUnit) +
                          ", A=" + captionNumber(rates.acceleration) + " " +
                          qtText(accelerationUnit) + "]";
  controls_->axis.at(static_cast<size_t>(motorId - 1)).frmInnerAxis->setTitle(caption);
}

void MainWindow::goToTypedPosition(int row) {
  const QString text = controls_->axis.at(static_cast<size_t>(row)).txtPosition->text();
  try {
    // The text is a number of the user's locale; the monitor writes it with grouping.
    bool isNumber = false;
    const double typed = QLocale().toDouble(text.trimmed(), &isNumber);
    if (!isNumber) throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
    const int motorId = row + 1;
    const auto motor = chainMotor(motorId);
    motor->Reset(korrin::NO_VALUE);
    const NativeRates rates = nativeRates(motorId, speedPercentage(), accelerationPercentage());
    const auto configuration = locator().configuration();
    const auto slide = required(configuration).slideOfMotor(motorId);
    const int32_t target =
        tavlo::toInt32(required(locator().measurement())
                           .getPosition(configuration->unit(), korrin::Units::dvu, typed,
                                        slide->pitch(), slide->motorType()));
    motor->goToPosition(target, rates.velocity, rates.acceleration);
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::WARNING,
              "Can't go to position " + utf8(text) + "-->" + tavlo::descriptionOf(e));
  }
}

}  // namespace tavlo::shell
