// Test builds only: points the settings that grant rights at a file of the test's own, with the
// test's user as the trusted owner, so that tests of the trust checks and of the logins run
// without root. The system's file and rule cannot be changed any other way (no environment, no
// setting).
#pragma once

#include <string>

#include "platform/trusted_file.h"

namespace korrin::testing {

class ScopedRightsSettings {
 public:
  ScopedRightsSettings(std::string file, tavlo::TrustRule rule);
  ~ScopedRightsSettings();
  ScopedRightsSettings(const ScopedRightsSettings&) = delete;
  ScopedRightsSettings& operator=(const ScopedRightsSettings&) = delete;
};

}  // namespace korrin::testing
