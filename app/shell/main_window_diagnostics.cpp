// The toolbar's "Diagnostics" button and its entry "Release Connection": the chain repair, with
// the window's motor parts taken down before it and built again when it worked, and the release
// of the motor connection (the chain back at 9600 baud, the port free for other programs).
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
  try {
    windowLog(korrin::LogLevel::info, "Performing Diagnostics...");
    morph(ProfileConstants::NOMOTORS_PROFILE);
    // The repair traps its own failures and the operator's Stop: both answer false.
    if (!required(shellState().linearSlides).RunDiagnostics()) {
      motorLog(korrin::LogLevel::Error, "Diagnostics failed.");
      displayMessage("Diagnostics failed.", 30, true);
      return;
    }
    motorLog(korrin::LogLevel::info, "Diagnostics succeeded.");
    morph(ProfileConstants::YESMOTORS_PROFILE);
    displayMessage("Diagnostics succeeded.", 10, false);
  } catch (const std::exception& e) {
    const tavlo::AutomationError error = tavlo::asAutomationError(e);
    motorLog(korrin::LogLevel::Error, "Diagnostics Error -> " + error.description() +
                                          " Code = " + std::to_string(error.number()) +
                                          " Source = " + error.source() +
                                          " HelpContext = " + std::to_string(error.helpContext()));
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
