// The main window's program commands: the recent programs of the File menu (kept in "State"),
// New Program, Open Program, the "Programs" button and the opening of a program file by its
// ending.
#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QVariant>
#include <algorithm>

#include "app/shell/application.h"
#include "app/shell/import_command.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "library/foundation/utils.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"

namespace tavlo::shell {
namespace {

// The list holds at most this many programs, stored as "file1" to "file10".
constexpr size_t kRecentPrograms = 10;

// The number counts from 1 while recentPrograms_ counts from 0, so the entry at index i is stored
// under recentKey(i + 1): the head of the list is "file1".
std::string recentKey(size_t number) {
  return "file" + std::to_string(number);
}

// The file's path as a menu caption: "&" is shown as itself, not as an access key.
QString recentCaption(const std::string& file) {
  // Only the caption is changed: "R&D.smp" becomes "R&&D.smp" here, while the entry's data keeps
  // the real path for opening.
  QString caption = qtText(file);
  caption.replace('&', "&&");
  return caption;
}

// The size test comes first because the subtraction is unsigned and would wrap around for a text
// shorter than the ending. Letter case counts: "a.MMP" does not end with ".mmp".
bool endsWith(const std::string& text, std::string_view ending) {
  return text.size() >= ending.size() &&
         text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

// Looks the actions up by object name, so the menus and the toolbar must be built before this
// runs. Of the recent entries only "mnuMRUFile_0" is connected here; rebuildRecentMenu connects
// each further one when it creates it, so no entry opens a program twice.
void MainWindow::connectProgramCommands() {
  const auto onMenu = [this](const char* name, auto handler) {
    connect(findChild<QAction*>(name), &QAction::triggered, this, handler);
  };
  onMenu("mnuNewProgram", [this] { menuCommand(&MainWindow::newProgram); });
  // Errors of the Open command end it without a message.
  onMenu("mnuOpenProgram", [this] {
    try {
      openProgram();
    } catch (const std::exception&) {
    }
  });
  onMenu("mnuImport", [this] {
    try {
      runImportCommand(*this, application_);
    } catch (const std::exception& e) {
      windowLog(korrin::LogLevel::Error,
                "Can't execute the command. -> " + tavlo::descriptionOf(e));
    }
  });
  onMenu("mnuExit", [this] { close(); });
  onMenu("tbProgramsNewProgram", [this] { toolbarCommand(&MainWindow::newProgram); });
  // Triggering the menu's action sends the button through the same handler, including its catch.
  onMenu("tbProgramsOpenProgram", [this] { findChild<QAction*>("mnuOpenProgram")->trigger(); });
  onMenu("tbPrograms", [this] { toolbarCommand(&MainWindow::openMostRecentProgram); });
  connectRecentEntry(*findChild<QAction*>("mnuMRUFile_0"));
}

// The path is read at the click, not when connecting. One connection therefore stays right while
// rebuildRecentMenu gives the entry other files.
void MainWindow::connectRecentEntry(QAction& entry) {
  // The entry's data holds the path (its caption doubles every "&").
  connect(&entry, &QAction::triggered, this,
          [this, &entry] { openRecentProgram(entry.data().toString().toStdString()); });
}

// Empty keys are skipped, which closes gaps: with only "file1" and "file3" filled, the menu shows
// two adjacent entries. The stored keys keep their gap until addMRUFile writes the list again.
void MainWindow::loadRecentPrograms() {
  recentPrograms_.clear();
  for (size_t i = 1; i <= kRecentPrograms; ++i) {
    std::string file = getState(recentKey(i));
    if (!file.empty()) recentPrograms_.push_back(std::move(file));
  }
  rebuildRecentMenu();
}

// Erasing before inserting moves a known file instead of listing it twice: A, B, C with C added
// becomes C, A, B. The argument must not refer to an element of recentPrograms_, because the erase
// shifts the elements before the insert reads it.
void MainWindow::addMRUFile(const std::string& file) {
  try {
    // Paths compare exactly: file names that differ in letter case are two files here.
    std::erase(recentPrograms_, file);
    recentPrograms_.insert(recentPrograms_.begin(), file);
    // The list has eleven entries for a moment when a new file joins a full one; the oldest, at
    // the end, is dropped.
    if (recentPrograms_.size() > kRecentPrograms) recentPrograms_.resize(kRecentPrograms);
    // Keys beyond the list keep what they hold.
    for (size_t i = 0; i < recentPrograms_.size(); ++i)
      shell::saveState(recentKey(i + 1), recentPrograms_[i]);
    rebuildRecentMenu();
  } catch (const std::exception&) {
  }
}

void MainWindow::rebuildRecentMenu() {
  QMenu& file = *controls_->mnuFile;
  QAction* first = findChild<QAction*>("mnuMRUFile_0");
  if (recentPrograms_.empty()) {
    first->setVisible(false);
    findChild<QAction*>("mnuViewSeparatorMRU")->setVisible(false);
    return;
  }
  QAction* previous = first;
  for (size_t i = 0; i < recentPrograms_.size(); ++i) {
    const QString name = "mnuMRUFile_" + QString::number(i);
    QAction* entry = i == 0 ? first : findChild<QAction*>(name);
    if (!entry) {
      // A new entry goes after the one before it; entries stay for the window's life.
      entry = new QAction(&file);
      entry->setObjectName(name);
      const int index = file.actions().indexOf(previous);
      const QList<QAction*> actions = file.actions();
      // insertAction places the entry before the given action, so the one following the previous
      // entry is passed. With nine actions and the previous at index 6 that is actions[7]; at
      // index 8 nothing follows, and null appends the entry.
      file.insertAction(index + 1 < actions.size() ? actions[index + 1] : nullptr, entry);
      connectRecentEntry(*entry);
    }
    entry->setData(qtText(recentPrograms_[i]));
    entry->setText(recentCaption(recentPrograms_[i]));
    entry->setVisible(true);
    previous = entry;
  }
  findChild<QAction*>("mnuViewSeparatorMRU")->setVisible(true);
}

void MainWindow::openMostRecentProgram() {
  if (getState(recentKey(1)).empty()) {
    tavlo::uiServices()->messageBox(
        "No program was created/opened earlier. Please create/open a program first.",
        "No program to open", tavlo::MessageButtons::Ok, tavlo::MessageIcon::Exclamation);
    return;
  }
  // The first entry holds the head of the list, so triggering it opens the file through
  // openRecentProgram, with its existence check and logging.
  findChild<QAction*>("mnuMRUFile_0")->trigger();
}

void MainWindow::newProgram() {
  showModalAs<ProgramsetsWindow>(kProgramsetsWindow, this,
                                 [this](ProgramsetsWindow& wizard) { wizard.init(application_); });
}

// A cancelled dialog leaves the recent list untouched. A chosen file joins the list before it is
// opened, so it stays there even when opening fails; the exception then goes to the caller.
void MainWindow::openProgram() {
  tavlo::FileDialogRequest request;
  request.title = "Open";
  request.directory = shellState().path(shellState().programsFolder);
  request.filter =
      "Single Motor Program (*.smp)|*.smp|Multi Motor Program (*.mmp)|*.mmp|Binary Coded Decimal "
      "Program (*.bcd)|*.bcd";
  const std::optional<std::string> file = tavlo::uiServices()->openFileName(request);
  if (!file) return;
  addMRUFile(*file);
  openProgramFile(*file);
}

// The file moves to the head before its existence is checked, so a missing one stays listed. The
// click handler passes its own copy of the path, which matters because addMRUFile rewrites the
// data of the very entry that was clicked.
void MainWindow::openRecentProgram(const std::string& file) {
  try {
    addMRUFile(file);
    const auto utils = required(shellState().serviceLocator).utils();
    if (!required(utils).isFilePresent(file)) {
      const std::string text = "Program " + file + " doesn't exist.";
      windowLog(korrin::LogLevel::WARNING, text);
      tavlo::uiServices()->messageBox(text, "Program not found!", tavlo::MessageButtons::Ok,
                                      tavlo::MessageIcon::Exclamation);
      return;
    }
    openProgramFile(file);
  } catch (const std::exception& e) {
    windowLog(korrin::LogLevel::Error,
              "Can't open the program " + file + " -> " + tavlo::descriptionOf(e));
  }
}

// The ending alone selects the target, and a file with another ending is ignored without a
// message.
void MainWindow::openProgramFile(const std::string& file) {
  if (endsWith(file, ".mmp")) {
    required(application_).spawnMMP(file, false, false);
  } else if (endsWith(file, ".smp")) {
    required(application_).spawnSMP(file);
  } else if (endsWith(file, ".bcd")) {
    openBcdEditor(file);
  }
}

void MainWindow::openBcdEditor(const std::string& file) {
  // Starts false so that the editor is shown only after init has reported the file as loaded.
  bool loaded = false;
  windowAs<BcdEditorWindow>(loadWindow(kBcdEditorWindow)).init(file, loaded);
  if (loaded) showWindow(kBcdEditorWindow, true);
}

}  // namespace tavlo::shell
