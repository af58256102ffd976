// Profile: the two profiles of the main program (the complete operating software, and the
// reduced Vandry/Oskel programming window), the profile in force, read once from the
// configuration value "profile", and the shaping of the thread's main window by profile and role
// (morph).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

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
  // and kept: a change of the stored value counts for a new Profile only. A stored value that is
  // not a whole number counts as the complete profile (with a WARNING naming it); a missing
  // configuration reaches the caller.
  int16_t currentProfile();
  // Shapes the main window of the thread (formName is the caller's type name, "frmMain"):
  // kProfileNotGiven stands for the current profile, which is written into tmpProfile; then
  // TAVLO_PROFILE or TB_PROFILE shape the window for that profile and the user's role,
  // NOMOTORS_PROFILE takes the motor-dependent parts down and YESMOTORS_PROFILE builds them; any
  // other value does nothing, as does a thread without a main window.
  void morph(const std::string& formName, int16_t& tmpProfile);

  const tavlo::ClassInfo& classInfo() const override;

 private:
  std::shared_ptr<tavlo::Collection> profileNames_ = tavlo::Collection::create();
  int16_t currentProfile_ = kProfileNotGiven;
};

}  // namespace tavlo::shell
