// The main window's "About" entries of both help menus: the about box, modeless, with the focus.
#include <QAction>

#include "app/shell/main_window.h"
#include "app/shell/shell_state.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"

namespace tavlo::shell {

void MainWindow::connectAboutEntries() {
  for (const char* name : {"mnuAbout", "mnuAbout2"}) {
    QAction* entry = findChild<QAction*>(name);
    if (!entry) continue;
    connect(entry, &QAction::triggered, this, [] {
      try {
        showWindow(kAboutWindow, true);
      } catch (const std::exception& e) {
        windowLog(korrin::LogLevel::Error,
                  "Can't show the about box -> " + tavlo::descriptionOf(e));
      }
    });
  }
}

}  // namespace tavlo::shell
