// The watch on the library's failure lines of its silent dataset members.
#include "app/teach/store_failure_watch.h"

#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/foundation/log.h"

namespace tavlo::teach {

// Catches a refused store by listening to the library's log while the store runs: storeSucceeded
// builds the watch first, calls the store, then reads the flag the listener may have set.
StoreFailureWatch::StoreFailureWatch(std::string failureText)
    : failureText_(std::move(failureText)) {
  const auto& locator = shell::shellState().serviceLocator;
  const auto log = locator ? locator->log() : nullptr;
  // With no locator or no log nothing is heard, so failed() stays false and storeSucceeded answers
  // true.
  if (!log) return;
  listener_ = log->messagedLogged.connect([this](const std::string& message, int16_t level) {
    if (level == korrin::LogLevel::Error && message.starts_with(failureText_)) failed_ = true;
  });
}

bool storeSucceeded(std::string failureText, const std::function<void()>& store) {
  const StoreFailureWatch watch(std::move(failureText));
  store();
  return !watch.failed();
}

}  // namespace tavlo::teach
