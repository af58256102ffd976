// The dataset window's part of the main window's graphics menu: "Grid...", "Snap to grid",
// "Switch X-Y Axes" and "Clear All" act on this window's view while it is loaded.
#include <QAction>
#include <QMenu>

#include "app/shell/main_window_operations.h"
#include "app/shell/window_registry.h"
#include "app/teach/dataset_view.h"
#include "app/teach/datasets_window.h"

namespace tavlo::teach {

// Can be called again at any time: the old connections are dropped first, so one click never runs
// a handler twice. Without a main window or its menu nothing is connected.
void DatasetsWindow::connectGraphicsMenu() {
  disconnectGraphicsMenu();
  shell::MainWindowOperations* main = shell::loadedMainWindow();
  QMenu* menu = main ? main->graphicsMenu() : nullptr;
  if (!menu) return;
  // Entries are recognised by object name, not by their visible text; others are passed over.
  for (QAction* entry : menu->actions()) {
    const QString name = entry->objectName();
    if (name == QLatin1String("mnuGraphicsGrid")) {
      graphicsMenuConnections_.push_back(connect(entry, &QAction::triggered, this, [this] {
        handle("Can't show the grid options",
               [this] { shell::showModal(shell::kGridOptionsWindow, this); });
      }));
    } else if (name == QLatin1String("mnuSnapToGrid")) {
      graphicsMenuConnections_.push_back(
          connect(entry, &QAction::triggered, this, [this](bool checked) {
            // The action's own checked state is passed on, so view and menu entry cannot get out
            // of step through counting clicks.
            handle("Can't change the snapping", [this, checked] { view_->SnaptoGrid(checked); });
          }));
    } else if (name == QLatin1String("mnuSwitchAxes")) {
      graphicsMenuConnections_.push_back(
          connect(entry, &QAction::triggered, this, [this](bool checked) {
            handle("Can't switch the axes", [this, checked] {
              // The refresh follows the switch so that the drawing uses the new axes.
              view_->switchAxes(checked);
              view_->refreshGraphics();
            });
          }));
    } else if (name == QLatin1String("mnuGraphicsClearAll")) {
      graphicsMenuConnections_.push_back(connect(entry, &QAction::triggered, this, [this] {
        // Only redraws the view; no dataset, path or point is deleted here.
        handle("Can't redraw the view", [this] { view_->refreshGraphics(); });
      }));
    }
  }
}

void DatasetsWindow::disconnectGraphicsMenu() {
  for (const QMetaObject::Connection& connection : graphicsMenuConnections_)
    disconnect(connection);
  // Emptied so that a later connectGraphicsMenu starts with no old handles.
  graphicsMenuConnections_.clear();
}

}  // namespace tavlo::teach
