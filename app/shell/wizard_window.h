// frmWizard: an empty window captioned "Tavlo Wizard", opened from a test window of the device
// screens.
#pragma once

#include <QWidget>

namespace tavlo::shell {

class WizardWindow : public QWidget {
  Q_OBJECT

 public:
  explicit WizardWindow(QWidget* parent = nullptr);
};

}  // namespace tavlo::shell
