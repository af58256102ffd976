// The progress window under the main window's status bar: other windows show a value and a
// message in it, and take it away again with a last message for the status bar.
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/progress_window.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/status_panels.h"
#include "library/foundation/no_value.h"
#include "library/foundation/utils.h"
#include "platform/event_pump.h"

namespace tavlo::shell {

void MainWindow::displayProgressBar(bool display, int32_t value, const std::string& message,
                                    int16_t min, int16_t max) {
  // One progress window, owned by the main window, made at its first use.
  if (!progressWindow_) progressWindow_ = new ProgressWindow(this);
  ProgressWindow& window = *progressWindow_;
  QLabel& progressMessage = *statusPanel(*window.statusBar(), "progressMessage");
  if (!display) {
    progressMessage.clear();
    window.hide();
    displayMessage(message, std::nullopt, false);
    return;
  }
  if (min != korrin::NO_VALUE && max != korrin::NO_VALUE) window.progressBar()->setRange(min, max);
  // As wide as the main window's message panel and twice as high as its status bar, placed
  // under the status bar below the message panel.
  const QStatusBar& bar = *controls_->statusBar;
  const QLabel& messagePanel = *statusPanel(bar, "message");
  window.resize(messagePanel.width(), 2 * bar.height());
  window.move(messagePanel.mapToGlobal(QPoint(0, 0)).x(), frameGeometry().bottom() + 1);
  window.show();
  window.progressBar()->setValue(value);
  if (!message.empty()) progressMessage.setText(qtText(message));
  tavlo::processPendingEvents();
  // The caller's work waits while the user reads it; events keep flowing.
  const auto wait = shellState().progressWait;
  required(required(shellState().serviceLocator).utils()).wait(wait.count() / 1000.0);
}

}  // namespace tavlo::shell
