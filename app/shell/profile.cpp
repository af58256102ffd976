// The profile names and the profile in force.
#include "app/shell/profile.h"

#include "app/shell/main_window.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "library/foundation/log.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace tavlo::shell {

// Offers two named profiles and settles the one in force from the configuration when it is first
// needed. morph() takes that value, or one passed in, to shape the thread's main window.
// currentProfile_ starts at kProfileNotGiven and, once settled, spares later calls the
// configuration.
Profile::Profile() {
  profileNames_->add(tavlo::Variant("Complete Tavlo OS"), "0");
  profileNames_->add(tavlo::Variant("Vandry/Oskel Programming"), "1");
}

int16_t Profile::currentProfile() {
  if (currentProfile_ == kProfileNotGiven) {
    const auto& locator = shellState().serviceLocator;
    const auto configuration = locator ? locator->configuration() : nullptr;
    // Throws before currentProfile_ is written, so a later call looks for the configuration again.
    if (!configuration) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    const std::string stored = configuration->getConfigValue("profile", "0");
    try {
      currentProfile_ = tavlo::Variant(stored).toInteger();
    } catch (const tavlo::AutomationError&) {
      windowLog(korrin::LogLevel::WARNING, "The stored profile \"" + stored +
                                               "\" is not a whole number; the complete profile "
                                               "is used.");
      // The fallback is kept like a value that was read, so the warning isn't repeated on the next
      // call.
      currentProfile_ = ProfileConstants::TAVLO_PROFILE;
    }
  }
  return currentProfile_;
}

void Profile::morph(const std::string& /*formName*/, int16_t& tmpProfile) {
  // Resolved before the window is looked up, so the caller gets the current profile back even when
  // there is no main window to shape.
  if (tmpProfile == kProfileNotGiven) tmpProfile = currentProfile();
  auto* main = dynamic_cast<MainWindow*>(loadedMainWindow());
  if (!main) return;
  switch (tmpProfile) {
    case ProfileConstants::TAVLO_PROFILE:
    case ProfileConstants::TB_PROFILE:
      main->shapeForProfile(tmpProfile);
      break;
    case ProfileConstants::NOMOTORS_PROFILE:
      main->buildMotorPanels(false);
      break;
    case ProfileConstants::YESMOTORS_PROFILE:
      main->buildMotorPanels(true);
      break;
    default:
      break;
  }
}

const tavlo::ClassInfo& Profile::classInfo() const {
  // Built on the first call and shared by all Profile objects.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Profile>("Profile")
          .get("profileNames", &Profile::profileNames)
          .get("currentProfile", &Profile::currentProfile)
          .method("morph", &Profile::morph, {{"formName"}, {"tmpProfile"}})
          .build();
  return info;
}

}  // namespace tavlo::shell
