// The first steps of the ending on a stop signal.
#include "app/shell/unattended_ending.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/shell/program_windows.h"
#include "app/shell/qt_text.h"
#include "app/shell/shell_state.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// The most dialogs and menus the ending closes: one that refuses to close is not tried for ever.
constexpr int kMostWaitingDialogs = 100;

// Calls keep and logs by its outcome: a returned path is named in a warning, an empty result logs
// nothing. An exception derived from std::exception ends here as an error entry, so a failed copy
// for one window does not stop the caller's loop before the remaining windows.
void keepAside(const std::string& file, const std::function<std::optional<std::string>()>& keep) {
  try {
    if (const std::optional<std::string> side = keep())
      shellLog(korrin::LogLevel::WARNING, "The program is ending: the unsaved changes of " + file +
                                              " were kept in " + *side +
                                              "; the file was left as it was.");
  } catch (const std::exception& e) {
    shellLog(korrin::LogLevel::Error, "The program is ending: the unsaved changes of " + file +
                                          " could not be kept -> " + tavlo::descriptionOf(e) +
                                          "; the file was left as it was.");
  }
}

}  // namespace

void keepUnsavedChangesAside() {
  // Top-level widgets of other types match neither cast and are passed over.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* program = dynamic_cast<MultiMotorProgramWindow*>(window))
      keepAside(program->engine().fileName(),
                [program] { return program->keepUnsavedChangesAside(); });
    else if (auto* program = dynamic_cast<SingleMotorProgramWindow*>(window))
      keepAside(program->currentFilePath(),
                [program] { return program->keepUnsavedChangesAside(); });
  }
}

void closeWaitingDialogs() {
  // The bound counts attempts, not distinct windows: one that stays open after being told to close
  // is found again on the next pass, up to 100 times.
  for (int closed = 0; closed < kMostWaitingDialogs; ++closed) {
    // A pop-up menu can be open above a modal box, so it is looked for first. With both open, pass
    // one closes the menu, pass two the box, and pass three finds nothing and returns.
    QWidget* waiting = QApplication::activePopupWidget();
    if (!waiting) waiting = QApplication::activeModalWidget();
    if (!waiting) return;
    // Logged before the closing, because the title is read from the widget and closing may delete
    // it.
    shellLog(korrin::LogLevel::WARNING, "The program is ending: the window \"" +
                                            utf8(waiting->windowTitle()) +
                                            "\" that waited for a user was closed as Cancel.");
    // A box answers Cancel when it is rejected, whatever its buttons.
    if (auto* dialog = qobject_cast<QDialog*>(waiting))
      dialog->reject();
    else
      waiting->close();
  }
}

}  // namespace tavlo::shell
