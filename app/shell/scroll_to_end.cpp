// The deferred scroll to the end of an item view.
#include "app/shell/scroll_to_end.h"

#include <QAbstractItemView>
#include <QTimer>

namespace tavlo::shell {

void scrollToEndSoon(QAbstractItemView& view) {
  static constexpr const char* kTimerName = "scrollToEndSoon";
  auto* timer = view.findChild<QTimer*>(kTimerName, Qt::FindDirectChildrenOnly);
  if (!timer) {
    timer = new QTimer(&view);
    timer->setObjectName(kTimerName);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, &view, &QAbstractItemView::scrollToBottom);
  }
  if (!timer->isActive()) timer->start();
}

}  // namespace tavlo::shell
