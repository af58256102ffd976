// What the dataset window sets on the main window: the graphics menu's "Switch X-Y Axes" and
// "Snap to grid" marks, the "Visual Trace" box and the graphics menu its view pops up.
#include <QAction>
#include <QCheckBox>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"

namespace tavlo::shell {

void MainWindow::setSwitchAxesChecked(bool checked) {
  if (QAction* mark = controls_->mnuSwitchAxes) mark->setChecked(checked);
}

void MainWindow::setSnapToGridChecked(bool checked) {
  if (QAction* mark = controls_->mnuSnapToGrid) mark->setChecked(checked);
}

void MainWindow::clearVisualTrace() {
  if (QCheckBox* box = controls_->chkVisualTrace) box->setChecked(false);
}

QMenu* MainWindow::graphicsMenu() {
  return controls_->mnuInvisibleGraphics;
}

}  // namespace tavlo::shell
