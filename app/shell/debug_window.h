// frmDebug: a small test window whose buttons open the Spanish about box ("Spanish About") and the
// wizard ("Launch Wizard"). Nothing in the system opens it.
#pragma once

#include <QWidget>

namespace tavlo::shell {

class DebugWindow : public QWidget {
  Q_OBJECT

 public:
  explicit DebugWindow(QWidget* parent = nullptr);
};

}  // namespace tavlo::shell
