// The toolbar's "Diagnostics" button and its entry "Release Connection": the chain repair, with
// the window's motor parts taken down before it and built again for the motors that answer after
// it, whatever its outcome; and the release of the motor connection (the chain back at 9600 baud,
// the port free for other programs).
#include <QAction>
#include <QPointer>
#include <QScopeGuard>

#include "app/shell/main_window.h"
#include "app/shell/profile.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// Logs a message about the motors (source MOTOR_SOURCE).
void motorLog(int16_t level, const std::string& message) {
  const auto& locator = shellState().serviceLocator;
  if (!locator) return;
  if (const auto log = locator->log())
    log->LogMessage(message, korrin::LogSource::MOTOR_SOURCE, korrin::kUnknownCode, level);
}

// Whether a motor of the chain answers a query now.
bool anyMotorAnswers() {
  const auto& slides = shellState().linearSlides;
  const auto motors = slides ? slides->motors() : nullptr;
  if (!motors) return false;
  for (int32_t i = 1; i <= motors->count(); ++i) {
    const auto motor = motors->itemAs<korrin::IMotor>(i);
    if (motor && motor->canCommunicate()) return true;
  }
  return false;
}

}  // namespace

void MainWindow::runDiagnostics() {
  // The repair keeps the window's events flowing (so that Stop works during it). A second repair
  // started meanwhile would move the motors twice: the button, its drop-down included, is
  // unavailable from the start of the repair to its end, whatever the outcome.
  QPointer<QAction> button = findChild<QAction*>("tbDiagnostics");
  if (button) button->setEnabled(false);
  const auto enableAgain = qScopeGuard([button] {
    if (button) button->setEnabled(true);
  });
  // Whatever the repair's outcome, the window is built again for the motors that answer after
  // it: a repair that failed or was stopped may well leave answering motors on the chain, while a
  // chain that stays silent leaves the window without motors.
  bool partsTakenDown = false;
  const auto buildForAnsweringMotors = [&](bool repaired) {
    partsTakenDown = false;
    if (repaired ? motorCount() > 0 : anyMotorAnswers()) morph(ProfileConstants::YESMOTORS_PROFILE);
  };
  try {
    windowLog(korrin::LogLevel::info, "Performing Diagnostics...");
    morph(ProfileConstants::NOMOTORS_PROFILE);
    partsTakenDown = true;
    // The repair traps its own failures and the operator's Stop: both answer false.
    if (!required(shellState().linearSlides).RunDiagnostics()) {
      motorLog(korrin::LogLevel::Error, "Diagnostics failed.");
      buildForAnsweringMotors(false);
      displayMessage("Diagnostics failed.", 30, true);
      return;
    }
    motorLog(korrin::LogLevel::info, "Diagnostics succeeded.");
    buildForAnsweringMotors(true);
    displayMessage("Diagnostics succeeded.", 10, false);
  } catch (const std::exception& e) {
    const tavlo::AutomationError error = tavlo::asAutomationError(e);
    motorLog(korrin::LogLevel::Error, "Diagnostics Error -> " + error.description() +
                                          " Code = " + std::to_string(error.number()) +
                                          " Source = " + error.source() +
                                          " HelpContext = " + std::to_string(error.helpContext()));
    if (!partsTakenDown) return;
    try {
      buildForAnsweringMotors(false);
    } catch (const std::exception&) {
      // The failure is logged above; a build that fails as well leaves the window without motors.
    }
  }
}

void MainWindow::releaseConnection() {
  morph(ProfileConstants::NOMOTORS_PROFILE);
  required(shellState().linearSlides).closeConnection(9600);
  windowLog(korrin::LogLevel::WARNING,
            "Releasing connection on port " +
                required(required(shellState().serviceLocator).configuration()).portName());
}

}  // namespace tavlo::shell
