// Running the selected point or path and teaching a path by hand: the toolbar's "runSelected"
// and "teachPath" buttons come here. They are not built yet; each says so.
#include <QAction>

#include "app/teach/datasets_window.h"
#include "platform/automation_error.h"

namespace tavlo::teach {

void DatasetsWindow::runSelected() {
  throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectDoesntSupportAction,
                               "Running a point or a path is not available in this version.");
}

void DatasetsWindow::teachPathToggled(bool pressed) {
  // The button stays up while teaching is not available.
  if (QAction* button = toolbarButton("teachPath"); button && pressed) button->setChecked(false);
  throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectDoesntSupportAction,
                               "Teaching a path is not available in this version.");
}

}  // namespace tavlo::teach
