// The file of the settings that grant rights: its fixed path, the trust check before every read,
// and (in test builds) the seam that points it elsewhere.
#include "library/login/rights_settings.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "platform/automation_error.h"
#include "platform/trusted_file.h"

#ifdef TAVLO_TEST_SEAMS
#include "library/login/rights_settings_seam.h"
#endif

#ifndef TAVLO_RIGHTS_FILE
#define TAVLO_RIGHTS_FILE "/etc/xdg/Marrek/korrinLogins.ini"
#endif

namespace korrin {

namespace {

struct RightsFile {
  std::string path;
  tavlo::TrustRule rule;
};

// The system's file: root owns it, checked from the root folder down.
RightsFile& rightsFile() {
  static RightsFile file{TAVLO_RIGHTS_FILE, tavlo::TrustRule{}};
  return file;
}

}  // namespace

std::string rightsSettingsFile() {
  return rightsFile().path;
}

std::optional<std::string> readRightsSettings(
    std::string_view section, const std::function<void(const tavlo::SettingsKey&)>& read) {
  const RightsFile& where = rightsFile();
  const tavlo::TrustedFile file = tavlo::TrustedFile::open(where.path, where.rule);
  if (!file.trusted()) return file.problem();
  read(tavlo::SettingsKey(where.path, std::string(section)));
  // Only the trusted owner could have replaced the file meanwhile; the check is cheap.
  if (!file.stillAtItsPath()) return "the file " + where.path + " was replaced while it was read";
  return std::nullopt;
}

tavlo::SettingsKey rightsSettingsForWriting(std::string_view section) {
  const std::string& path = rightsFile().path;
  // Folders made here are readable by all (every user logs in) and writable by their owner
  // only, whatever the umask.
  std::vector<std::filesystem::path> missing;
  for (auto folder = std::filesystem::path(path).parent_path();
       !folder.empty() && !std::filesystem::exists(folder) && folder != folder.parent_path();
       folder = folder.parent_path())
    missing.push_back(folder);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0755) == 0) ::chmod(it->c_str(), 0755);
  }
  return tavlo::SettingsKey(path, std::string(section));
}

void commitRightsSettings(tavlo::SettingsKey& key) {
  const std::string file = key.filePath();
  // Readable by everyone (every user logs in), writable by the administrator only.
  if (!key.sync() || ::chmod(file.c_str(), 0644) != 0)
    throw tavlo::AutomationError(tavlo::ErrorNumber::PermissionDenied,
                                 "The settings file " + file +
                                     " cannot be written; run the command as an administrator "
                                     "(root)");
}

#ifdef TAVLO_TEST_SEAMS
namespace testing {

namespace {
RightsFile systemFile = rightsFile();
}  // namespace

ScopedRightsSettings::ScopedRightsSettings(std::string file, tavlo::TrustRule rule) {
  rightsFile() = {std::move(file), std::move(rule)};
}

ScopedRightsSettings::~ScopedRightsSettings() {
  rightsFile() = systemFile;
}

}  // namespace testing
#endif

}  // namespace korrin
