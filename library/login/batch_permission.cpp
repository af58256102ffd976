// Reading and writing the batch-mode permission in the settings that grant rights.
#include "library/login/batch_permission.h"

#include "library/login/rights_settings.h"
#include "platform/settings_store.h"
#include "platform/text_case.h"
#include "platform/value_rules.h"

namespace korrin {

// Keeps one on-or-off setting in the rights settings and explains why it is off. Reading starts
// from off and turns on at a single point, after the settings, the presence of the value and its
// text have each passed; any other outcome fills in problem. Writing sets the value and then
// commits it.
BatchPermission readBatchPermission() {
  BatchPermission permission;
  std::optional<std::string> value;
  const std::optional<std::string> problem = readRightsSettings(
      kBatchModeSection,
      [&](const tavlo::SettingsKey& key) { value = key.text(kBatchModeEnabledValue); });
  // Tested first, because the callback may have stored a value before the problem was found.
  if (problem) {
    permission.problem = *problem;
  } else if (!value) {
    permission.problem = "the value is not set";
  } else if (!tavlo::equalsNoCase(tavlo::trimBlanks(*value), "true")) {
    permission.problem = "the value is \"" + *value + "\", not \"true\"";
  } else {
    permission.enabled = true;
  }
  return permission;
}

void writeBatchPermission(bool enabled) {
  tavlo::SettingsKey key = rightsSettingsForWriting(kBatchModeSection);
  key.setText(kBatchModeEnabledValue, enabled ? "true" : "false");
  commitRightsSettings(key);
}

std::string batchPermissionSettingName() {
  return std::string("the value \"") + kBatchModeEnabledValue + "\" of section [" +
         kBatchModeSection + "] in " + rightsSettingsFile();
}

}  // namespace korrin
