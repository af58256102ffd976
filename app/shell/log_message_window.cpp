// The message pop-up of LOGWINDOW messages.
#include "app/shell/log_message_window.h"

#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

#include "app/shell/bgr_color.h"
#include "app/shell/qt_text.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/status_panels.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// Shows one message in a label that fills a small window on top of the others. The constructor
// takes over the main window's current status text and then restores the stored place; later texts
// come in through setMessage. The place is stored once, by unload, at the first close or at
// destruction, whichever comes first.
constexpr const char* kWindowName = "LOGMESSAGE";
constexpr uint32_t kLabelBackground = 0xC0FFFF;

// The status bar's panel "message" of the loaded main window, or null.
const QLabel* mainStatusMessage() {
  // The main window is found by its object name among the top-level widgets, so this file needs no
  // pointer to it; the caller must accept null.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() != "frmMain") continue;
    if (const auto* bar = window->findChild<QStatusBar*>("statusBar"))
      return statusPanel(*bar, "message");
  }
  return nullptr;
}

}  // namespace

LogMessageWindow::LogMessageWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), lblMessage_(new QLabel) {
  setObjectName("frmLogMessage");
  setWindowTitle("Log Message");
  resize(320, 90);
  lblMessage_->setObjectName("lblMessage");
  lblMessage_->setText("No message.");
  lblMessage_->setWordWrap(true);
  lblMessage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblMessage_->setMargin(4);
  lblMessage_->setAutoFillBackground(true);
  QPalette palette = lblMessage_->palette();
  palette.setColor(QPalette::Window, bgrColor(kLabelBackground));
  palette.setColor(QPalette::WindowText, Qt::black);
  lblMessage_->setPalette(palette);
  // The label fills the window at every size.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(lblMessage_);

  // Without a main window or its panel the label keeps "No message."
  if (const QLabel* status = mainStatusMessage()) setMessage(status->text(), status->toolTip());
  try {
    restoreWindowState(kWindowName, *this);
  } catch (const std::exception& e) {
    // The pop-up still shows its messages at its design place.
    windowLog(korrin::LogLevel::DEVELOPER,
              "Can't restore the place of frmLogMessage -> " + tavlo::descriptionOf(e));
  }
}

LogMessageWindow::~LogMessageWindow() {
  // The widget still exists at this point, so its place can be read; after a close this call does
  // nothing.
  unload();
}

void LogMessageWindow::setMessage(const QString& message, const QString& tip) {
  lblMessage_->setText(message);
  lblMessage_->setToolTip(tip);
}

void LogMessageWindow::closeEvent(QCloseEvent* event) {
  unload();
  QWidget::closeEvent(event);
}

void LogMessageWindow::unload() {
  if (unloaded_) return;
  // Set before saving, so a save that throws is not tried again by the destructor.
  unloaded_ = true;
  saveWindowState(kWindowName, *this);
}

}  // namespace tavlo::shell
