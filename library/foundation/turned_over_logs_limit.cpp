// The limit of the turned-over logs from the settings.
#include "library/foundation/turned_over_logs_limit.h"

#include "library/foundation/file_size_limits.h"
#include "platform/settings_store.h"

namespace korrin {

uint64_t turnedOverLogsLimit() {
  if (const auto key = tavlo::SettingsStore::openUserThenMachine(kFileSettingsKey)) {
    if (const auto mebibytes = key->number(kTurnedOverLogsSetting); mebibytes && *mebibytes >= 1)
      return static_cast<uint64_t>(*mebibytes) << 20;
  }
  return kDefaultTurnedOverLogsLimit;
}

}  // namespace korrin
