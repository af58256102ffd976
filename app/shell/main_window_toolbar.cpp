// The toolbar tbMain as designed: its fourteen entries in order, with captions, tips and the
// pictures of smallImages (the key of an entry's picture is its property "pictureKey"). The
// entries' commands come with the commands that use them; Stop is here.
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/small_images.h"

namespace tavlo::shell {
namespace {

struct ToolbarEntry {
  const char* key;
  const char* caption;  // null: a separator
  const char* tip;
  const char* picture;
};

constexpr ToolbarEntry kEntries[] = {
    {"tbCompany", "Company", "Company Programming", ""},
    {"tbCompanySeparator", nullptr, nullptr, nullptr},
    {"tbConfiguration", "Configuration", "Configure motor and general properties", "scales"},
    {"tbConfigSeparator", nullptr, nullptr, nullptr},
    {"tbDatasets", "Datasets", "Create Position Data", "dataset"},
    {"tbPrograms", "Programs", "Open the most recently edited program", "program"},
    {"tbProgramsSeparator", nullptr, nullptr, nullptr},
    {"tbSimulation", "Simulation", "Display Simulation", "tavlo"},
    {"tbSimulationSeparator", nullptr, nullptr, nullptr},
    {"tbDiagnostics", "Diagnostics", "Run Diagnostics to recover from errors.", "wrench"},
    {"tbMotorMonitor", "Monitor", "Monitor motors for various parameters", "motor"},
    {"tbTuner", "Tuner", "Tune the motors", "graph"},
    {"tbCalculator", "Unit Conversion", "Convert units among MM, IN and DVU", "calc2"},
    {"tbStop", "Stop", "Stop All Motor Motion", "stop"},
};

// The drop-down entries of a button, which the button's arrow opens (the button itself runs
// its own command).
void addDropDown(QToolBar& bar, QAction& button,
                 std::initializer_list<std::pair<const char*, const char*>> entries) {
  auto* menu = new QMenu(&bar);
  menu->setObjectName(button.objectName() + "Menu");
  for (const auto& [name, caption] : entries)
    menu->addAction(caption)->setObjectName(name);
  button.setMenu(menu);
  if (auto* tool = qobject_cast<QToolButton*>(bar.widgetForAction(&button)))
    tool->setPopupMode(QToolButton::MenuButtonPopup);
}

}  // namespace

void setEntryPicture(QAction& entry, const QString& pictureKey) {
  entry.setProperty("pictureKey", pictureKey);
  entry.setIcon(QIcon(smallImage(pictureKey)));
}

void MainWindow::buildToolbar() {
  QToolBar* bar = addToolBar("tbMain");
  controls_->tbMain = bar;
  bar->setObjectName("tbMain");
  bar->setMovable(false);
  bar->setIconSize(QSize(16, 16));
  bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  for (const ToolbarEntry& entry : kEntries) {
    QAction* action = entry.caption ? bar->addAction(entry.caption) : bar->addSeparator();
    action->setObjectName(entry.key);
    if (!entry.caption) continue;
    action->setToolTip(entry.tip);
    setEntryPicture(*action, entry.picture);
  }
  addDropDown(
      *bar, *findChild<QAction*>("tbPrograms"),
      {{"tbProgramsNewProgram", "New program..."}, {"tbProgramsOpenProgram", "Open Program..."}});
  addDropDown(*bar, *findChild<QAction*>("tbDiagnostics"),
              {{"tbReleaseConnection", "Release Connection"}});
  connect(findChild<QAction*>("tbStop"), &QAction::triggered, this,
          [this] { toolbarCommand(&MainWindow::stopAll); });
}

QStringList MainWindow::toolbarKeys() const {
  QStringList keys;
  for (const QAction* action : controls_->tbMain->actions())
    keys << action->objectName();
  return keys;
}

}  // namespace tavlo::shell
