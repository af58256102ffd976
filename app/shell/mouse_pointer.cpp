// The mouse pointer through Qt's override cursor.
#include "app/shell/mouse_pointer.h"

#include <QCursor>
#include <QGuiApplication>

namespace tavlo::shell {

// Qt keeps override cursors on a stack, so the loop empties it before at most one wait cursor goes
// on; mousePointer() then only asks whether an override exists.
void setMousePointer(MousePointer pointer) {
  while (QGuiApplication::overrideCursor())
    QGuiApplication::restoreOverrideCursor();
  if (pointer == MousePointer::Hourglass) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

MousePointer mousePointer() {
  return QGuiApplication::overrideCursor() ? MousePointer::Hourglass : MousePointer::Default;
}

}  // namespace tavlo::shell
