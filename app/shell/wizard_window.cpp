// The wizard window: nothing happens when it is resized.
#include "app/shell/wizard_window.h"

#include "app/shell/shell_state.h"

namespace tavlo::shell {

WizardWindow::WizardWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("frmWizard");
  addLoadedForm(this);
  setWindowTitle("Tavlo Wizard");
  resize(480, 360);
}

}  // namespace tavlo::shell
