// The main window's help entries (a folder of HTML pages per profile, one page per topic) and
// its homing entries (every motor in chain order, or the motor of the entry).
#include <QAction>
#include <QMenu>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/profile.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/foundation/log.h"
#include "library/motorlink/calibration.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"

namespace tavlo::shell {
namespace {

// The help entries and their topics.
struct HelpEntry {
  const char* name;
  int topic;
};
constexpr HelpEntry kHelpEntries[] = {{"mnuLaunchHelp", 1},     {"mnuSMPRef", 2},
                                      {"mnuTBLaunchHelp", 3},   {"mnuTAVLORef", 4},
                                      {"mnuHMIRef", 5},         {"mnuVISIONRef", 6},
                                      {"mnuEXCELRef", 7},       {"mnuTBBCDProgrammingHelp", 8},
                                      {"mnuSERIALRef", 9},      {"mnuMMPRef", 10},
                                      {"mnuSamplePrograms", 11}};

// Homing: the entries of every motor, and the prefixes of the entries of one motor.
constexpr const char* kHomeAllNegative = "mnuHomeAllNegative";
constexpr const char* kHomeAllPositive = "mnuHomeAllPositive";
const QString kHomeMotorNegative = QStringLiteral("mnuHomeMotorNegative_");
const QString kHomeMotorPositive = QStringLiteral("mnuHomeMotorPositive_");

korrin::Calibration& calibration() {
  const auto found = std::dynamic_pointer_cast<korrin::Calibration>(
      required(shellState().serviceLocator).calibration());
  return required(found);
}

}  // namespace

void MainWindow::chooseHelpFolder() {
  helpFolder_.clear();
  try {
    const std::string docs = shellState().path(shellState().docsFolder);
    switch (required(shellState().profile).currentProfile()) {
      case ProfileConstants::TAVLO_PROFILE:
        helpFolder_ = docs + "/tavlo";
        break;
      case ProfileConstants::TB_PROFILE:
        helpFolder_ = docs + "/Ovix";
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::WARNING, "No help pages -> " + tavlo::descriptionOf(e));
  }
}

void MainWindow::showHelpTopic(int topic) {
  if (helpFolder_.empty()) return;
  tavlo::uiServices()->openDocument(helpFolder_ + "/topic" + std::to_string(topic) + ".html");
}

void MainWindow::homeOneMotor(int16_t motorId, int16_t direction) {
  calibration().homeMotor(motorId, direction, false, -1.0, -1.0);
  updateStatusBarPanel(motorId);
}

void MainWindow::homeAllMotors(int16_t direction) {
  const int n = motorCount();
  for (int16_t i = 1; i <= n; ++i)
    homeOneMotor(i, direction);
}

void MainWindow::connectHelpAndHoming() {
  for (const HelpEntry& entry : kHelpEntries)
    connect(findChild<QAction*>(entry.name), &QAction::triggered, this,
            [this, topic = entry.topic] { showHelpTopic(topic); });
  // The entries of one motor come and go with the motors: the menu dispatches by name.
  connect(controls_->mnuHome, &QMenu::triggered, this, [this](QAction* entry) {
    const QString name = entry->objectName();
    try {
      if (name == kHomeAllNegative) {
        homeAllMotors(-1);
      } else if (name == kHomeAllPositive) {
        homeAllMotors(+1);
      } else if (name.startsWith(kHomeMotorNegative)) {
        homeOneMotor(static_cast<int16_t>(name.mid(kHomeMotorNegative.size()).toInt() + 1), -1);
      } else if (name.startsWith(kHomeMotorPositive)) {
        homeOneMotor(static_cast<int16_t>(name.mid(kHomeMotorPositive.size()).toInt() + 1), +1);
      }
    } catch (const std::exception& e) {
      windowLog(korrin::LogLevel::Error, "Can't home the motor -> " + tavlo::descriptionOf(e));
    }
  });
}

}  // namespace tavlo::shell
