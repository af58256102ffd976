// The administrator's permission for batch runs: a batch start runs programs as an expert without
// any login, so it runs only where the settings that grant rights (rights_settings.h) turn it on.
// Off when the file, the section or the value is missing, or when the file is not trusted.
#pragma once

#include <optional>
#include <string>

namespace korrin {

// Where the permission is kept: the value "enabled" ("true" or "false") of this section of the
// settings that grant rights.
inline constexpr const char* kBatchModeSection = "BatchMode";
inline constexpr const char* kBatchModeEnabledValue = "enabled";

struct BatchPermission {
  bool enabled = false;
  // Why batch runs are off, as a clause ("the file ... does not exist", "the value is not
  // set"); empty when enabled.
  std::string problem;
};

// Reads the permission; only "true" (any letter case, blanks at both ends ignored) turns it on.
BatchPermission readBatchPermission();

// Turns batch runs on or off for the machine (the account command, run by root). The file is
// written readable by all, writable by its owner only. Throws tavlo::AutomationError, its
// description saying what to do, when the file cannot be written.
void writeBatchPermission(bool enabled);

// The setting as an administrator reads it: the value, its section and the file.
std::string batchPermissionSettingName();

}  // namespace korrin
