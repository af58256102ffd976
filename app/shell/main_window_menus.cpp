// The main window's menu bar as designed: File, Configuration, the two Help menus (one per
// profile) and the hidden pop-up menus, each entry under its form name. Their actions come with
// the commands that use them.
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <string>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"

namespace tavlo::shell {
namespace {

// A submenu whose entry in its parent carries the same name as the menu itself.
QMenu* addSubmenu(QWidget& parent, const char* name, const char* caption) {
  QMenu* menu = nullptr;
  if (auto* bar = qobject_cast<QMenuBar*>(&parent))
    menu = bar->addMenu(caption);
  else
    menu = static_cast<QMenu&>(parent).addMenu(caption);
  menu->setObjectName(name);
  menu->menuAction()->setObjectName(name);
  return menu;
}

QAction* addEntry(QMenu& menu, const char* name, const char* caption,
                  const QKeySequence& shortcut = {}) {
  QAction* entry = menu.addAction(caption);
  entry->setObjectName(name);
  if (!shortcut.isEmpty()) entry->setShortcut(shortcut);
  return entry;
}

QAction* addSeparator(QMenu& menu, const char* name) {
  QAction* separator = menu.addSeparator();
  separator->setObjectName(name);
  return separator;
}

}  // namespace

void MainWindow::buildMenus() {
  MainWindowControls& c = *controls_;
  QMenuBar& bar = *menuBar();
  bar.setObjectName("mnuMain");

  c.mnuFile = addSubmenu(bar, "mnuFile", "File");
  addEntry(*c.mnuFile, "mnuNewProgram", "New Program...", QKeySequence("Ctrl+N"));
  addEntry(*c.mnuFile, "mnuOpenProgram", "Open Program...", QKeySequence("Ctrl+O"));
  addSeparator(*c.mnuFile, "mnuViewSeparator20");
  addEntry(*c.mnuFile, "mnuImport", "Import...");
  addSeparator(*c.mnuFile, "mnuViewSeparator5");
  // The recent programs: entry 0 at design, hidden with its separator while the list is empty.
  addEntry(*c.mnuFile, "mnuMRUFile_0", "")->setVisible(false);
  addSeparator(*c.mnuFile, "mnuViewSeparatorMRU")->setVisible(false);
  addEntry(*c.mnuFile, "mnuExit", "Exit", QKeySequence("Ctrl+Q"));

  c.mnuConfiguration = addSubmenu(bar, "mnuConfiguration", "Configuration");
  c.mnuCalibration = addSubmenu(*c.mnuConfiguration, "mnuCalibration", "Calibration");
  c.mnuHome = addSubmenu(*c.mnuCalibration, "mnuHome", "Perform Homing");
  addEntry(*c.mnuHome, "mnuHomeAllNegative", "All - Negative Direction (Default)");
  addEntry(*c.mnuHome, "mnuHomeAllPositive", "All - Positive Direction");
  addSeparator(*c.mnuHome, "mnuViewSeparator3");
  // The homing entries of one motor: entry 0 of each array at design, the others loaded by the
  // shaping as motors come.
  c.mnuHomeMotorNegative[0] =
      addEntry(*c.mnuHome, "mnuHomeMotorNegative_0", "Motor1 - Negative Direction (Default)");
  c.mnuHomeMotorPositive[0] =
      addEntry(*c.mnuHome, "mnuHomeMotorPositive_0", "Motor1 - Positive Direction");
  addEntry(*c.mnuCalibration, "mnuTuneMotors", "Tune Motors");
  addEntry(*c.mnuConfiguration, "mnuLinearSlides", "Settings...");
  // Administration has a layout and no behaviour: hidden for good, with its separator.
  addSeparator(*c.mnuConfiguration, "mnuViewSeparator4")->setVisible(false);
  addEntry(*c.mnuConfiguration, "mnuAdministration", "Administration...")->setVisible(false);
  c.mnuDebug = addEntry(*c.mnuConfiguration, "mnuDebug", "Debug");

  c.mnuFullHelp = addSubmenu(bar, "mnuFullHelp", "Help");
  addEntry(*c.mnuFullHelp, "mnuLaunchHelp", "Using Tavlo Operating Software...");
  addSeparator(*c.mnuFullHelp, "mnuHelpSeparator1");
  addEntry(*c.mnuFullHelp, "mnuSMPRef", "SMP Language Reference");
  addSeparator(*c.mnuFullHelp, "mnuHelpSeparator2");
  addEntry(*c.mnuFullHelp, "mnuMMPRef", "MMP Language Reference");
  addEntry(*c.mnuFullHelp, "mnuTAVLORef", "Tavlo Command Reference");
  addEntry(*c.mnuFullHelp, "mnuEXCELRef", "EXCEL Command Reference");
  addEntry(*c.mnuFullHelp, "mnuHMIRef", "HMI Command Reference");
  addEntry(*c.mnuFullHelp, "mnuVISIONRef", "VISION Command Reference");
  addEntry(*c.mnuFullHelp, "mnuSERIALRef", "SERIAL Command Reference");
  addSeparator(*c.mnuFullHelp, "mnuHelpSeparator3");
  addEntry(*c.mnuFullHelp, "mnuSamplePrograms", "Sample Programs");
  addSeparator(*c.mnuFullHelp, "mnuHelpSeparator");
  addEntry(*c.mnuFullHelp, "mnuAbout", "About Tavlo Operating Software");

  c.mnuTBHelp = addSubmenu(bar, "mnuTBHelp", "Help");
  addEntry(*c.mnuTBHelp, "mnuTBLaunchHelp", "Using Tavlo Operating Software...");
  addSeparator(*c.mnuTBHelp, "mnuHelpSeparator10");
  addEntry(*c.mnuTBHelp, "mnuTBBCDProgrammingHelp", "Creating BCD Programs");
  addSeparator(*c.mnuTBHelp, "mnuHelpSeparator11");
  addEntry(*c.mnuTBHelp, "mnuAbout2", "About Tavlo Operating Software");

  // Pop-up menus that no menu bar shows: the point entries have no action; the graphics menu is
  // popped up by the dataset window's view.
  c.mnuInvisible = addSubmenu(bar, "mnuInvisible", "Invisible Menu");
  c.mnuInvisible->menuAction()->setVisible(false);
  c.mnuInvisibleNodeCreate =
      addSubmenu(*c.mnuInvisible, "mnuInvisibleNodeCreate", "Invisible Node Create");
  addEntry(*c.mnuInvisibleNodeCreate, "mnuInsertNode", "Insert New Point Before Selected Point");
  addEntry(*c.mnuInvisibleNodeCreate, "mnuCopyNode", "Copy Selected Point");
  addEntry(*c.mnuInvisibleNodeCreate, "mnuPasteNode", "Paste Copied Point Before Selected Point");
  c.mnuInvisibleGraphics = addSubmenu(*c.mnuInvisible, "mnuInvisibleGraphics", "InvisibleGraphics");
  addEntry(*c.mnuInvisibleGraphics, "mnuGraphicsGrid", "Grid...");
  c.mnuSnapToGrid = addEntry(*c.mnuInvisibleGraphics, "mnuSnapToGrid", "Snap to grid");
  c.mnuSwitchAxes = addEntry(*c.mnuInvisibleGraphics, "mnuSwitchAxes", "Switch X-Y Axes");
  for (QAction* marked : {c.mnuSnapToGrid, c.mnuSwitchAxes}) {
    marked->setCheckable(true);
    marked->setChecked(true);
  }
  addEntry(*c.mnuInvisibleGraphics, "mnuGraphicsClearAll", "Clear All");
}

}  // namespace tavlo::shell
