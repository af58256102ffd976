// Centring a window on its screen.
#include "app/shell/screen_placement.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavlo::shell {

// Falls back to the primary screen, and leaves the window unmoved when there is none.
void centerOnScreen(QWidget& window) {
  const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = window.frameGeometry().size();
  // Half the frame is subtracted because move() sets the frame's top left corner.
  window.move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

}  // namespace tavlo::shell
