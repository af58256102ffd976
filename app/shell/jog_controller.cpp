// Jogging one motor with two buttons, a one-shot timer and two percentage sliders.
#include "app/shell/jog_controller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>

#include "app/shell/shell_state.h"
#include "app/shell/slide_rates.h"
#include "library/foundation/log.h"
#include "library/foundation/no_value.h"
#include "library/motorlink/imotor.h"
#include "library/settings/motor_constants.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// Failures are logged, not passed on: the callers run inside Qt's event handling, which an
// exception must not leave.
void logFailure(const char* text, const std::exception& e) {
  windowLog(korrin::LogLevel::WARNING, text + tavlo::descriptionOf(e));
}

}  // namespace

// A press starts the hold timer. If it fires before the release, the motor runs until the release;
// otherwise the release moves it by one click step. The buttons, timer and sliders are held by
// reference and must outlive the controller.
JogController::JogController(int motorId, QAbstractButton& negative, QAbstractButton& positive,
                             QTimer& timer, const QSlider& speed, const QSlider& acceleration,
                             QObject* parent)
    : QObject(parent),
      motorId_(motorId),
      negative_(negative),
      positive_(positive),
      timer_(timer),
      speed_(speed),
      acceleration_(acceleration) {
  negative_.installEventFilter(this);
  positive_.installEventFilter(this);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // The timer is borrowed, so a timeout outside a press, or during a running jog, is ignored.
    if (pressed_ && !continuous_) startContinuous();
  });
}

JogController::~JogController() {
  if (pressed_) qApp->removeEventFilter(this);
}

void JogController::press(bool positive) {
  // Set before the motor is called: if Reset throws, the timer never starts and the press cannot
  // become continuous, but its release is still handled and tries the click step.
  pressed_ = true;
  positiveDirection_ = positive;
  continuous_ = false;
  // Every release of the mouse button ends the press, wherever it happens.
  qApp->installEventFilter(this);
  try {
    chainMotor(motorId_)->Reset(korrin::NO_VALUE);
    timer_.setSingleShot(true);
    timer_.start(kHoldMilliseconds);
  } catch (const std::exception& e) {
    logFailure(
        positive ? "Can't jog the motors -->" : "Can't jog the motor in negative direction -->", e);
  }
}

void JogController::startContinuous() {
  timer_.stop();
  if (!pressed_) return;
  // Set before the motor calls, so that if one of them fails halfway, the release still takes the
  // stopping path.
  continuous_ = true;
  try {
    const auto motor = chainMotor(motorId_);
    // The sliders are read once per hold; moving them during the jog does not change its rates.
    const NativeRates rates = nativeRates(motorId_, speed_.value(), acceleration_.value());
    // The sign of the velocity carries the direction.
    motor->setVelocity(positiveDirection_ ? rates.velocity : -rates.velocity);
    motor->setVelocityMode();
    motor->setAcceleration(rates.acceleration);
    motor->startMotion();
  } catch (const std::exception& e) {
    logFailure("Can't jog the motors -->", e);
  }
}

// One mouse release can arrive twice, through the filter on the application and the one on the
// button. The first ends the press and later ones return at once.
void JogController::release() {
  if (!pressed_) return;
  pressed_ = false;
  qApp->removeEventFilter(this);
  timer_.stop();
  // Remembered before the flags are cleared. Clearing them ahead of the motor calls leaves the
  // controller ready for the next press even when a call throws.
  const bool wasContinuous = continuous_;
  continuous_ = false;
  try {
    const auto motor = chainMotor(motorId_);
    if (wasContinuous) {
      motor->StopMotion(true);
      return;
    }
    // A click moves to an absolute target: from position 1000 it is 1000 plus kClickStep, or minus
    // it for the negative button. It uses the default jog rates, not the sliders.
    motor->setPositionMode();
    const int32_t step = positiveDirection_ ? kClickStep : -kClickStep;
    motor->setPosition(motor->position() + step);
    motor->setVelocity(korrin::MotorConstants::DEFAULT_JOG_SPEED);
    motor->setAcceleration(korrin::MotorConstants::DEFAULT_JOG_ACCELERATION);
    motor->startMotion();
  } catch (const std::exception& e) {
    logFailure(positiveDirection_ ? "Can't jog the motor in positive direction -->"
                                  : "Can't jog the motor in negative direction -->",
               e);
  }
}

// During a press this sees the events of the whole application, hence the tests of the watched
// object. It watches without consuming, so the buttons still react as usual.
bool JogController::eventFilter(QObject* watched, QEvent* event) {
  const bool onButton = watched == &negative_ || watched == &positive_;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // A double click's second press is a press of its own, as for any quick click.
      if (onButton && !pressed_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
          static_cast<QAbstractButton*>(watched)->isEnabled())
        press(watched == &positive_);
      break;
    case QEvent::MouseButtonRelease:
      if (pressed_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) release();
      break;
    case QEvent::Hide:
    case QEvent::FocusOut:
    case QEvent::EnabledChange:
      // A button that is hidden, disabled or loses the focus ends the press, so the motor does not
      // run on without it. EnabledChange also comes when a button is enabled, which must not end
      // anything.
      if (onButton && pressed_ &&
          (event->type() != QEvent::EnabledChange || !static_cast<QWidget*>(watched)->isEnabled()))
        release();
      break;
    case QEvent::WindowDeactivate:
    case QEvent::ApplicationDeactivate:
      // Other windows' deactivation passes by. Only the negative button's window is compared, so
      // both buttons must be in the same window.
      if (pressed_ && (watched == negative_.window() || watched == qApp)) release();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace tavlo::shell
