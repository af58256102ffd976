// Blinking motor icons: another window makes the status icon of one motor blink (tmrMotorBlink,
// every 100 ms, hidden and shown by turns) and stops it, which shows the motor's homed state
// again.
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/required.h"
#include "app/shell/shell_state.h"
#include "app/shell/status_panels.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"

namespace tavlo::shell {
namespace {

constexpr int kBlinkInterval = 100;

bool runStreams() {
  return required(shellState().linearSlides).coordinatedMotionStreaming();
}

}  // namespace

void MainWindow::startBlinkMotorIcon(int16_t motorId) {
  try {
    QLabel& panel = motorPanel(motorId);
    // A blink that moves to another motor leaves the icon of the one before as its state is.
    if (controls_->tmrMotorBlink->isActive() && blinkMotor_ != motorId) restoreBlinkingIcon();
    blinkMotor_ = motorId;
    blinkPhase_ = false;
    blinkPicture_ = panelPictureKey(panel);
    setPanelPicture(panel, QString());
    tavlo::processPendingEvents();
    controls_->tmrMotorBlink->start(kBlinkInterval);
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::Error, "Can't blink the status icon of motor " +
                                           std::to_string(motorId) + " -> " +
                                           tavlo::descriptionOf(e));
  }
}

void MainWindow::blinkTick() {
  try {
    if (blinkPhase_)
      showBlinkingIcon();
    else
      setPanelPicture(motorPanel(blinkMotor_), QString());
    controls_->statusBar->repaint();
    tavlo::processPendingEvents();
    blinkPhase_ = !blinkPhase_;
  } catch (const std::exception& e) {
    // Ticking on would repeat the failure (and any time-out of the motor) ten times a second.
    controls_->tmrMotorBlink->stop();
    windowLog(korrin::LogLevel::Error, "Can't blink the status icon of motor " +
                                           std::to_string(blinkMotor_) + " -> " +
                                           tavlo::descriptionOf(e));
  }
}

void MainWindow::stopBlinkMotorIcon() {
  controls_->tmrMotorBlink->stop();
  // Nothing blinked yet: no icon to restore.
  if (blinkMotor_ == 0) return;
  restoreBlinkingIcon();
}

void MainWindow::showBlinkingIcon() {
  QLabel& panel = motorPanel(blinkMotor_);
  // The link refuses every query while a run streams: the icon it had comes back.
  if (runStreams()) {
    setPanelPicture(panel, blinkPicture_);
    return;
  }
  const auto motor = chainMotor(blinkMotor_);
  showHomedState(panel, required(motor));
  blinkPicture_ = panelPictureKey(panel);
}

void MainWindow::restoreBlinkingIcon() {
  try {
    showBlinkingIcon();
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::Error, "Can't update status panel -> " + tavlo::descriptionOf(e));
  }
}

}  // namespace tavlo::shell
