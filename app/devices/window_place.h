// The saved place of a device window (its position and size under a name of its own in the
// per-user settings), restored at load and stored at unload. A failure is logged at WARNING and
// leaves the window as it is: a place that cannot be read or written never stops a window.
#pragma once

#include <QWidget>
#include <string>

namespace tavlo::devices {

void restoreWindowPlace(const std::string& name, QWidget& window);
void saveWindowPlace(const std::string& name, QWidget& window);

}  // namespace tavlo::devices
