// Profile: the two profiles of the main program (the complete operating software, and the
// reduced Vandry/Oskel programming window) and the profile in force, read once from the
// configuration value "profile". The shaping of the main window by profile (morph) joins with
// the main-window menus.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/collection.h"
#include "platform/dispatch.h"

namespace tavlo::shell {

namespace ProfileConstants {
inline constexpr int16_t TAVLO_PROFILE = 0;
inline constexpr int16_t TB_PROFILE = 1;
// Shaping requests: the motors are gone, the motors are present.
inline constexpr int16_t NOMOTORS_PROFILE = 2;
inline constexpr int16_t YESMOTORS_PROFILE = 3;
}  // namespace ProfileConstants

// The value that stands for "not read yet" and, in shaping requests, for the current profile.
inline constexpr int16_t kProfileNotGiven = -31913;

class Profile : public tavlo::Dispatch {
 public:
  Profile();

  // "Complete Tavlo OS" under the key "0", then "Vandry/Oskel Programming" under "1".
  std::shared_ptr<tavlo::Collection> profileNames() const { return profileNames_; }
  // The configuration value "profile" (default "0") as a whole number, read on the first call
  // and kept: a change of the stored value counts for a new Profile only. Conversion errors and
  // a missing configuration reach the caller.
  int16_t currentProfile();

  const tavlo::ClassInfo& classInfo() const override;

 private:
  std::shared_ptr<tavlo::Collection> profileNames_ = tavlo::Collection::create();
  int16_t currentProfile_ = kProfileNotGiven;
};

}  // namespace tavlo::shell
