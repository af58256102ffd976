// Registration of the shell's own windows.
#include "app/shell/shell_windows.h"

#include "app/shell/about_window.h"
#include "app/shell/floating_logs_window.h"
#include "app/shell/log_message_window.h"
#include "app/shell/window_registry.h"
#include "app/shell/wizard_window.h"

namespace tavlo::shell {

// Fills the window registry with the shell's own windows, pairing each form name with a factory
// that creates a new window at each call. The two about boxes share one class and differ in the
// language passed. The factories ignore their QWidget argument.
void registerShellWindows() {
  registerWindow(kLogMessageWindow.formName,
                 [](QWidget*) -> QWidget* { return new LogMessageWindow; });
  registerWindow(kFloatingLogsWindow.formName,
                 [](QWidget*) -> QWidget* { return new FloatingLogsWindow; });
  registerWindow(kAboutWindow.formName, [](QWidget*) -> QWidget* {
    return new AboutWindow(AboutWindow::Language::English);
  });
  registerWindow(kAboutSpanishWindow.formName, [](QWidget*) -> QWidget* {
    return new AboutWindow(AboutWindow::Language::Spanish);
  });
  registerWindow(kWizardWindow.formName, [](QWidget*) -> QWidget* { return new WizardWindow; });
}

}  // namespace tavlo::shell
