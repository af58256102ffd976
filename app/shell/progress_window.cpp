// The progress window.
#include "app/shell/progress_window.h"

#include <QProgressBar>
#include <QResizeEvent>
#include <QStatusBar>

#include "app/shell/shell_state.h"
#include "app/shell/status_panels.h"
#include "library/foundation/log.h"

namespace tavlo::shell {

// Builds a tool window from two child widgets, which Qt deletes with it, and places them by hand
// on each resize. No layout is involved, so the geometry comes from resizeEvent alone.
ProgressWindow::ProgressWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool), bar_(new QProgressBar(this)), status_(new QStatusBar(this)) {
  setObjectName("frmProgressBar");
  addLoadedForm(this);
  bar_->setObjectName("prgBar");
  status_->setObjectName("progressStatusBar");
  status_->setSizeGripEnabled(false);
  addStatusPanel(*status_, "progressMessage", 1);
  resize(320, 48);
}

void ProgressWindow::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  try {
    if (isMinimized()) return;
    // The bar takes the window's height; the status bar lies over its lower edge.
    bar_->setGeometry(0, 0, width(), height());
    const int statusHeight = status_->sizeHint().height();
    // With a height of 48 and a hint of 20, the status bar starts at y = 28 and ends at the lower
    // edge.
    status_->setGeometry(0, height() - statusHeight, width(), statusHeight);
    status_->raise();
  } catch (...) {
    // Caught here because an exception must not pass through Qt's event dispatch.
    windowLog(korrin::LogLevel::WARNING, "Can't resize the window.");
  }
}

}  // namespace tavlo::shell
