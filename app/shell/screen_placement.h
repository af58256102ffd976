// Placing a window in the middle of its screen, as the splash and the login dialog appear.
#pragma once

#include <QWidget>

namespace tavlo::shell {

// Moves the window so that its frame sits in the middle of its screen's available area.
void centerOnScreen(QWidget& window);

}  // namespace tavlo::shell
