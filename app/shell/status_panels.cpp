// Keyed status-bar panels.
#include "app/shell/status_panels.h"

namespace tavlo::shell {

QLabel* addStatusPanel(QStatusBar& bar, const QString& key, int stretch) {
  auto* panel = new QLabel(&bar);
  panel->setObjectName(key);
  panel->setTextFormat(Qt::PlainText);
  panel->setMinimumWidth(40);
  panel->setFrameShape(QFrame::StyledPanel);
  panel->setFrameShadow(QFrame::Sunken);
  bar.addPermanentWidget(panel, stretch);
  return panel;
}

QLabel* statusPanel(const QStatusBar& bar, const QString& key) {
  return bar.findChild<QLabel*>(key, Qt::FindDirectChildrenOnly);
}

}  // namespace tavlo::shell
