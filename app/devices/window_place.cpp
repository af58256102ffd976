// Restoring and storing the saved place of a device window, failures logged.
#include "app/devices/window_place.h"

#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"

namespace tavlo::devices {

// Passes a window's state to the shell's restore or save and turns a failure into a WARNING that
// names the window, so the caller gets no result and simply carries on.
void restoreWindowPlace(const std::string& name, QWidget& window) {
  try {
    shell::restoreWindowState(name, window);
  } catch (const std::exception& failure) {
    // Only exceptions derived from std::exception end here; anything else that is thrown goes on
    // to the caller.
    shell::windowLog(korrin::LogLevel::WARNING, "Can't restore the window state of " + name +
                                                    " -> " + tavlo::descriptionOf(failure));
  }
}

void saveWindowPlace(const std::string& name, QWidget& window) {
  try {
    shell::saveWindowState(name, window);
  } catch (const std::exception& failure) {
    shell::windowLog(korrin::LogLevel::WARNING, "Can't save the window state of " + name + " -> " +
                                                    tavlo::descriptionOf(failure));
  }
}

}  // namespace tavlo::devices
