// The file of the settings that grant rights: its fixed path, the trust check before every read,
// and (in test builds) the seam that points it elsewhere.
#include "library/login/rights_settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"
#include "platform/file_descriptor.h"
#include "platform/trusted_file.h"
#include "platform/user_namespace.h"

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

// Why the owners of files prove nothing to this process (a user namespace that maps user ids),
// logged as a WARNING the first time; nothing when they are the system's own. A test's own rule,
// which trusts the test's user, compares ids within one namespace and needs no check.
std::optional<std::string> foreignUserIds(const RightsFile& where) {
  if (where.rule.owner != 0) return std::nullopt;
  std::optional<std::string> problem =
      tavlo::userNamespaceProblem(tavlo::processUserIdMap(), ::getuid());
  static std::atomic<bool> reported{false};
  if (problem && !reported.exchange(true)) {
    logMessage(LogLevel::WARNING, "Every right that the settings file " + where.path +
                                      " grants is refused: " + *problem + ".");
  }
  return problem;
}

// The text of the file is not clean INI: why, naming the file.
std::string uncleanFile(const std::string& path, const std::string& problem) {
  return "the file " + path + " is no clean settings file: " + problem;
}

std::string systemMessage(int error) {
  return std::system_category().message(error);
}

// Why root cannot write the file: the first of its folder and the file that refuses writing.
std::string whyNotWritable(const std::string& file) {
  const std::string folder = std::filesystem::path(file).parent_path().string();
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0)
    return "its folder " + folder + " cannot be reached (" + systemMessage(errno) + ")";
  if (!S_ISDIR(info.st_mode)) return "its folder " + folder + " is no folder";
  if (::access(folder.c_str(), W_OK) != 0)
    return "its folder " + folder + " cannot be written (" + systemMessage(errno) + ")";
  if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
    return systemMessage(errno);
  return "the file system refused the change";
}

// The text of the file at the path before it is rewritten; nothing when there is none. Throws
// when a file is there but cannot be read (a link, no regular file, no permission).
std::optional<std::string> existingText(const std::string& path) {
  const tavlo::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.get() < 0 && (errno == ENOENT || errno == ENOTDIR)) return std::nullopt;
  std::optional<std::string> text = file.get() < 0 ? std::nullopt : tavlo::readWhole(file.get());
  if (!text) {
    throw tavlo::AutomationError(tavlo::ErrorNumber::PermissionDenied,
                                 "The settings file " + path + " cannot be read (" +
                                     systemMessage(errno) + "), so it is not rewritten");
  }
  return text;
}

}  // namespace

std::string rightsSettingsFile() {
  return rightsFile().path;
}

std::optional<std::string> readRightsSettings(
    std::string_view section, const std::function<void(const tavlo::SettingsKey&)>& read) {
  const RightsFile& where = rightsFile();
  if (std::optional<std::string> foreign = foreignUserIds(where)) return foreign;
  const tavlo::TrustedFile file = tavlo::TrustedFile::open(where.path, where.rule);
  if (!file.trusted()) return file.problem();
  // Read as QSettings never would: a bare CR or a stray line makes the whole file count for
  // nothing, so text that some other program wrote into it cannot grant a right.
  const std::optional<std::string> text = file.contents();
  if (!text) return "the file " + where.path + " cannot be read";
  if (const std::optional<std::string> problem = tavlo::settingsTextProblem(*text))
    return uncleanFile(where.path, *problem);
  read(tavlo::SettingsKey(where.path, std::string(section)));
  // Only the trusted owner could have replaced the file meanwhile; the check is cheap.
  if (!file.stillAtItsPath()) return "the file " + where.path + " was replaced while it was read";
  return std::nullopt;
}

tavlo::SettingsKey rightsSettingsForWriting(std::string_view section) {
  const std::string& path = rightsFile().path;
  // A file that is there already is rewritten only when it is clean: whatever else it holds was
  // not written by this command, and rewriting would lose it.
  if (const std::optional<std::string> text = existingText(path)) {
    if (const std::optional<std::string> problem = tavlo::settingsTextProblem(*text)) {
      throw tavlo::AutomationError(
          tavlo::ErrorNumber::PermissionDenied,
          "The settings file " + path + " is not rewritten: it is no clean settings file (" +
              *problem + "). Look at what it holds, then mend or remove it");
    }
  }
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
  if (key.sync() && ::chmod(file.c_str(), 0644) == 0) return;
  if (::geteuid() != 0) {
    throw tavlo::AutomationError(tavlo::ErrorNumber::PermissionDenied,
                                 "The settings file " + file +
                                     " cannot be written; run the command as an administrator "
                                     "(root)");
  }
  throw tavlo::AutomationError(
      tavlo::ErrorNumber::PermissionDenied,
      "The settings file " + file + " cannot be written: " + whyNotWritable(file));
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
