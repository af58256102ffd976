// A settings file that grants rights, of the test's own: it lies in a folder that only the test's
// user may write, and that user is the trusted owner, so the logins read it without root.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "library/login/rights_settings.h"
#include "library/login/rights_settings_seam.h"
#include "testsupport/temp_folder.h"

namespace tavlo::testing {

class TestRightsFile {
 public:
  // The folder the checks start from, and the file below it where the system keeps its own.
  const std::string& folder() const { return folder_; }
  std::string path() const { return korrin::rightsSettingsFile(); }

 private:
  static std::string makeFolder(const TempFolder& temp) {
    const std::string folder = temp.file("rights");
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0755);
    return folder;
  }

  TempFolder temp_;
  std::string folder_ = makeFolder(temp_);
  korrin::testing::ScopedRightsSettings seam_{folder_ + "/Marrek/korrinLogins.ini",
                                              tavlo::TrustRule{::geteuid(), folder_}};
};

}  // namespace tavlo::testing
