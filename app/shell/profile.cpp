// The profile names and the profile in force.
#include "app/shell/profile.h"

#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace tavlo::shell {

Profile::Profile() {
  profileNames_->add(tavlo::Variant("Complete Tavlo OS"), "0");
  profileNames_->add(tavlo::Variant("Vandry/Oskel Programming"), "1");
}

int16_t Profile::currentProfile() {
  if (currentProfile_ == kProfileNotGiven) {
    const auto& locator = shellState().serviceLocator;
    const auto configuration = locator ? locator->configuration() : nullptr;
    if (!configuration) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    currentProfile_ = tavlo::Variant(configuration->getConfigValue("profile", "0")).toInteger();
  }
  return currentProfile_;
}

const tavlo::ClassInfo& Profile::classInfo() const {
  static const tavlo::ClassInfo info = tavlo::ClassBuilder<Profile>("Profile")
                                           .get("profileNames", &Profile::profileNames)
                                           .get("currentProfile", &Profile::currentProfile)
                                           .build();
  return info;
}

}  // namespace tavlo::shell
