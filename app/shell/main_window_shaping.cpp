// The main window shaped by profile and role (the work of Profile::morph): the debug entry for
// the developer role, the help menu of the profile, the entries the Vandry/Oskel profile leaves
// out, and the motor-dependent parts (tabs, axis rows, status panels, jog captions, stored
// gains, homing entries) built when the motors come and taken down when they go.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/profile.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/status_panels.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/calibration.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace tavlo::shell {
namespace {

// The toolbar entries and menu entries the Vandry/Oskel profile leaves out.
constexpr const char* kToolbarWithoutTamble[] = {"tbDatasets", "tbPrograms", "tbProgramsSeparator",
                                                 "tbTuner", "tbCalculator"};
constexpr const char* kMenuWithoutTamble[] = {
    "mnuNewProgram",     "mnuOpenProgram", "mnuViewSeparator20", "mnuImport",
    "mnuViewSeparator5", "mnuTuneMotors",  "mnuHelpSeparator1",  "mnuSMPRef",
    "mnuHelpSeparator2", "mnuMMPRef",      "mnuTAVLORef",        "mnuEXCELRef",
    "mnuHMIRef",         "mnuVISIONRef",   "mnuSERIALRef",       "mnuHelpSeparator3",
    "mnuSamplePrograms"};

ServiceLocator& locator() {
  return required(shellState().serviceLocator);
}

// Runs one step of a motor's build; a failure skips the step only.
template <class Step>
void skipOnFailure(Step&& step) {
  try {
    step();
  } catch (const std::exception&) {
  }
}

// Entry row of a homing array, loaded after the array's last entry when it is not there yet.
QAction* homingEntry(QMenu& home, std::array<QAction*, kAxisRows>& entries, const char* name,
                     int row) {
  if (entries[row]) return entries[row];
  QAction* last = homingEntry(home, entries, name, row - 1);
  const QList<QAction*> actions = home.actions();
  const qsizetype at = actions.indexOf(last);
  auto* entry = new QAction(&home);
  entry->setObjectName(QString(name) + "_" + QString::number(row));
  home.insertAction(at + 1 < actions.size() ? actions[at + 1] : nullptr, entry);
  entries[row] = entry;
  return entry;
}

}  // namespace

void MainWindow::shapeForProfile(int16_t profile) {
  MainWindowControls& c = *controls_;
  try {
    const int16_t role = required(locator().user()).userRole();
    c.mnuDebug->setVisible(role == korrin::UserRoles::DEVELOPER);
    c.mnuFullHelp->menuAction()->setVisible(true);
    c.mnuTBHelp->menuAction()->setVisible(false);
    buildMotorPanels(motorCount() > 0);
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::Error,
              "Can't initialize application -->" + tavlo::descriptionOf(e));
  }
  if (profile != ProfileConstants::TB_PROFILE) return;
  required(locator().user()).setUserCompany("bcd");
  c.mnuFullHelp->menuAction()->setVisible(false);
  c.mnuTBHelp->menuAction()->setVisible(true);
  for (const char* key : kToolbarWithoutTamble)
    if (QAction* entry = c.tbMain->findChild<QAction*>(key)) c.tbMain->removeAction(entry);
  for (const char* name : kMenuWithoutTamble)
    if (QAction* entry = findChild<QAction*>(name)) entry->setVisible(false);
}

void MainWindow::buildMotorPanels(bool motorsPresent) {
  MainWindowControls& c = *controls_;
  const int n = motorCount();
  c.tpTab->setTabEnabled(kTeachPendantTab, motorsPresent);
  c.tpTab->setTabEnabled(kMotorTerminalTab, motorsPresent);
  // Unchecking "Monitor All" stops the position monitor (its handler follows the box).
  if (!motorsPresent) c.chkMonitor->setChecked(false);
  if (motorsPresent) {
    for (int r = 0; r < kAxisRows; ++r) {
      c.axis[r].frmInnerAxis->setVisible(r < n);
      if (r < n) c.axis[r].chkAutoBrake->setEnabled(false);
    }
  }
  if (motorsPresent) {
    for (int i = 1; i <= n; ++i)
      buildMotorParts(i);
    // Homing entries of motors that are gone stay loaded but hidden, so that none homes a motor
    // the chain no longer has.
    for (int r = n; r < kAxisRows; ++r)
      for (QAction* entry : {c.mnuHomeMotorNegative[r], c.mnuHomeMotorPositive[r]})
        if (entry) entry->setVisible(false);
  } else {
    // Every motor panel goes, also of motors the chain has lost already.
    for (int i = 1; i <= kAxisRows; ++i)
      removeStatusPanel(*c.statusBar, "motor" + QString::number(i));
  }
  c.mnuCalibration->menuAction()->setEnabled(motorsPresent);
  if (motorsPresent) required(locator().configuration()).raiseConfigChangedEvent("main");
}

void MainWindow::buildMotorParts(int motorId) {
  MainWindowControls& c = *controls_;
  const int row = motorId - 1;
  const auto motorOf = [motorId] {
    return required(required(shellState().linearSlides).motors()).itemAs<korrin::IMotor>(motorId);
  };
  const auto recordOf = [motorId] {
    return required(required(locator().configuration()).motorsData())
        .itemAs<korrin::MotorData>(motorId);
  };
  skipOnFailure([&] {
    const std::string name = required(recordOf()).name();
    if (!name.empty()) required(motorOf()).setName(name);
  });
  skipOnFailure([&] {
    // A panel that is there already stays and is formatted again.
    const QString key = "motor" + QString::number(motorId);
    QLabel* panel = statusPanel(*c.statusBar, key);
    if (!panel) {
      panel = addStatusPanel(*c.statusBar, key);
      panel->installEventFilter(this);
    }
    panel->setMinimumWidth(0);
    panel->setAlignment(Qt::AlignCenter);
  });
  skipOnFailure([&] {
    const QString axis = qtText(required(shellState().linearSlides).getAxisDefaultName(motorId));
    c.axis[row].cmdNegative->setText("-" + axis);
    c.axis[row].cmdPositive->setText("+" + axis);
  });
  skipOnFailure([&] { c.axis[row].frmInnerAxis->setTitle(qtText(required(motorOf()).name())); });
  skipOnFailure([&] {
    const auto calibration =
        std::dynamic_pointer_cast<korrin::Calibration>(locator().calibration());
    required(calibration)
        .downloadTuningValuesToMotors(static_cast<int16_t>(motorId),
                                      tavlo::getMember(required(recordOf()), "allTuningValues"));
  });
  skipOnFailure([&] {
    const std::string name = required(motorOf()).name();
    QAction* negative =
        homingEntry(*c.mnuHome, c.mnuHomeMotorNegative, "mnuHomeMotorNegative", row);
    QAction* positive =
        homingEntry(*c.mnuHome, c.mnuHomeMotorPositive, "mnuHomeMotorPositive", row);
    negative->setText(qtText(name + " - Negative Direction (Default)"));
    positive->setText(qtText(name + " - Positive Direction"));
    negative->setVisible(true);
    positive->setVisible(true);
  });
}

}  // namespace tavlo::shell
