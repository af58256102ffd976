// The main window's commands that open other windows through the window registry, each under
// its conditions (motors present, real or simulated motors), and the company screen that the
// user's company chooses; and the connection of every toolbar and menu entry to its command.
#include <QAction>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/profile.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/motion/linear_slides.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"

namespace tavlo::shell {
namespace {

void warningBox(const std::string& text, const std::string& title) {
  tavlo::uiServices()->messageBox(text, title, tavlo::MessageButtons::Ok,
                                  tavlo::MessageIcon::Exclamation);
}

}  // namespace

void MainWindow::connectCommands() {
  const auto onToolbar = [this](const char* key, void (MainWindow::*command)()) {
    connect(findChild<QAction*>(key), &QAction::triggered, this,
            [this, command] { toolbarCommand(command); });
  };
  onToolbar("tbCompany", &MainWindow::openCompanyScreen);
  onToolbar("tbConfiguration", &MainWindow::openSettings);
  onToolbar("tbDatasets", &MainWindow::openDatasets);
  onToolbar("tbSimulation", &MainWindow::openSimulation);
  onToolbar("tbDiagnostics", &MainWindow::runDiagnostics);
  onToolbar("tbReleaseConnection", &MainWindow::releaseConnection);
  onToolbar("tbMotorMonitor", &MainWindow::openMotorMonitor);
  onToolbar("tbTuner", &MainWindow::tuneMotors);
  onToolbar("tbCalculator", &MainWindow::openCalculator);

  const auto onMenu = [this](const char* name, void (MainWindow::*command)()) {
    connect(findChild<QAction*>(name), &QAction::triggered, this,
            [this, command] { menuCommand(command); });
  };
  onMenu("mnuLinearSlides", &MainWindow::openSettings);
  onMenu("mnuTuneMotors", &MainWindow::tuneMotors);
  onMenu("mnuDebug", &MainWindow::openVelocityRecorder);
}

void MainWindow::menuCommand(void (MainWindow::*command)()) {
  try {
    (this->*command)();
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::Error, "Can't execute the command. -> " + tavlo::descriptionOf(e));
  }
}

void MainWindow::morph(int16_t profile) {
  required(shellState().profile).morph("frmMain", profile);
}

void MainWindow::openDatasets() {
  if (motorCount() < 1) {
    windowLog(korrin::LogLevel::WARNING, "No motors are detected. Dataset feature can't be used.");
    warningBox(
        "Dataset feature will not work correctly without the presence of motors.\n"
        "Run diagnostics or use virtual mode to run the program.",
        "No motors are detected");
    return;
  }
  QWidget& window = showWindow(kDatasetWindow, false);
  windowAs<DatasetWindow>(window).init(application_);
  window.activateWindow();
}

void MainWindow::openMotorMonitor() {
  if (motorCount() < 1) {
    windowLog(korrin::LogLevel::WARNING, "No motors are detected. Monitor can't be started");
    return;
  }
  // Motor 1, whatever motor is chosen elsewhere.
  windowAs<MotorMonitorWindow>(loadWindow(kMotorMonitorWindow)).init(1);
  showWindow(kMotorMonitorWindow, true);
}

void MainWindow::openCalculator() {
  if (motorCount() < 1) {
    windowLog(korrin::LogLevel::WARNING,
              "No motors are detected. Unit conversion calculator can't be started");
    return;
  }
  showWindow(kCalculatorWindow, false);
}

void MainWindow::tuneMotors() {
  if (motorCount() < 1) {
    windowLog(korrin::LogLevel::WARNING, "No motors are detected. Tuner can't be started");
    return;
  }
  if (required(shellState().linearSlides).getIsSimulation()) {
    static constexpr const char* kRefusal = "Motors can't be tuned in Simulation Mode";
    warningBox(kRefusal, "Tuner warning");
    windowLog(korrin::LogLevel::WARNING, kRefusal);
    return;
  }
  // The servo gain window releases the connection for the tuning and opens it again: the motor
  // parts are taken down meanwhile. They are built again also when the window fails, so that the
  // window never stays without the motors the chain has.
  morph(ProfileConstants::NOMOTORS_PROFILE);
  try {
    showModal(kTunerWindow, this);
  } catch (...) {
    morph(ProfileConstants::YESMOTORS_PROFILE);
    throw;
  }
  morph(ProfileConstants::YESMOTORS_PROFILE);
}

void MainWindow::openSettings() {
  showWindow(kConfigurationWindow, true);
}

void MainWindow::openSimulation() {
  showWindow(kSimulationWindow, false);
}

void MainWindow::openVelocityRecorder() {
  showWindow(kVelocityRecorderWindow, true);
}

void MainWindow::openCompanyScreen() {
  // Compared exactly, letter case included; any other company has no screen.
  const std::string company = required(required(shellState().serviceLocator).user()).userCompany();
  if (company == "brenik") {
    const std::string file =
        shellState().path(shellState().programsFolder) + "/" + company + ".cus";
    openBcdEditor(file);
  } else if (company == "ulvo") {
    showWindow(kTambleWindow, false);
  } else if (company == "zeq") {
    showWindow(kZeqWindow, false);
  } else if (company == "bcd") {
    showModal(kNewBcdWindow, this);
  }
}

}  // namespace tavlo::shell
