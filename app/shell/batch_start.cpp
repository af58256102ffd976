// The batch start: the administrator's permission, the batch session, the program files and the
// batch database.
#include "app/shell/batch_start.h"

#include <pwd.h>
#include <unistd.h>

#include <QTime>
#include <algorithm>
#include <filesystem>

#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "library/foundation/date_time.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/login/batch_permission.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/user_namespace.h"
#include "platform/variant.h"

namespace tavlo::shell {
namespace {
std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words)
    text += (text.empty() ? "" : " ") + word;
  return text;
}

constexpr const char* kExiting = ". Exiting the application...";

// A batch run drives the real motors: a settings file that names virtual motors (after an
// interactive run in virtual mode) is said so, as its external I/O is the real one all the same.
void warnOfVirtualMotors(korrin::Configuration& configuration) {
  // The setting is only reported, not changed. "0" passes silently, "3" gives the warning, and
  // text that cannot be converted counts as 1 so that it is reported too.
  const std::string stored = configuration.getConfigValue("softwareMotors", "");
  int16_t motors = 0;
  try {
    motors = tavlo::Variant(stored).toInteger();
  } catch (const std::exception&) {
    motors = 1;  // not a number: said as it stands
  }
  if (motors == 0) return;
  shellLog(korrin::LogLevel::WARNING,
           "The batch database holds \"softwareMotors\" = \"" + stored +
               "\" (virtual motors of an interactive run); the batch run drives the real motors "
               "with the real external I/O.");
}

}  // namespace

// Checks the text only; whether the file exists is tested by prepareBatchRun. With the folder
// "/p", "sub/a.prg" gives "/p/sub/a.prg".
std::optional<std::string> batchProgramPath(const std::string& programsFolderPath,
                                            const std::string& name) {
  // The empty name must be refused before relative.front() below, which is undefined on an empty
  // string.
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return std::nullopt;
  std::string relative = name;
  // Only the copy used for the checks is changed: "..\a.prg" is examined as "../a.prg" and
  // refused, while an accepted name goes into the result as written.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  const std::filesystem::path path(relative);
  if (path.is_absolute() || relative.front() == '/') return std::nullopt;
  // Whole path parts are compared, so "a..b.prg" is accepted although it contains two dots.
  for (const std::filesystem::path& part : path)
    if (part == "..") return std::nullopt;
  return programsFolderPath + "/" + name;
}

std::string operatingSystemUser() {
  // The real user id, not the effective one, so a set-user-id program file would not change who is
  // named.
  const uid_t uid = ::getuid();
  std::string name;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r returns 0 with a null result when the user has no entry, so both are tested.
  // Without a name the text is just "uid 1000"; with one it is "operator (uid 1000)". The name
  // points into buffer and is copied while that still exists.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found)
    name = found->pw_name;
  const std::string id = "uid " + std::to_string(uid);
  std::string user = name.empty() ? id : name + " (" + id + ")";
  // In a user namespace that maps user ids, the name and id seen here may be anyone's: the
  // system's own id of the user is said as well.
  const std::optional<std::string> map = tavlo::processUserIdMap();
  if (tavlo::userNamespaceProblem(map, uid)) {
    // The outside id is added only when the map yields one. For example, user 0 inside mapped to
    // 1000 outside adds "uid 1000 of the system".
    const std::optional<uint32_t> outside = map ? tavlo::userIdOutside(*map, uid) : std::nullopt;
    user += outside ? " in a user namespace, uid " + std::to_string(*outside) + " of the system"
                    : " in a user namespace";
  }
  return user;
}

// All names are checked before the database is loaded, so one bad name among several stops the
// start before any program is handed on. The session has already been changed to Batch User by
// then.
std::shared_ptr<tavlo::Collection> prepareBatchRun(const std::vector<std::string>& words) {
  ShellState& state = shellState();
  const std::string user = operatingSystemUser();
  const std::string programs = joined(words);

  // The administrator's permission, before the session, the database or any motor.
  const korrin::BatchPermission permission = korrin::readBatchPermission();
  if (!permission.enabled) {
    shellLog(korrin::LogLevel::Error,
             "Batch mode is not allowed on this machine, so the programs " + programs +
                 " started by operating-system user " + user +
                 " are not run: an administrator allows batch runs with \"tavlo-accounts batch "
                 "on\", which sets " +
                 korrin::batchPermissionSettingName() + ", and " + permission.problem + kExiting);
    return nullptr;
  }
  shellLog(korrin::LogLevel::info, "Batch mode: operating-system user " + user +
                                       " runs the programs " + programs + " as Batch User.");

  korrin::User& session = required(state.serviceLocator->user());
  session.setUserName("Batch User");
  session.setUserRole(korrin::UserRoles::EXPERT);
  session.setConnectTime(korrin::timeText(QTime::currentTime()));

  const std::string programsFolder = state.path(state.programsFolder);
  korrin::Utils& utils = required(state.serviceLocator->utils());
  auto fileNames = tavlo::Collection::create();
  for (size_t i = 0; i < words.size(); ++i) {
    const std::optional<std::string> path = batchProgramPath(programsFolder, words[i]);
    if (!path) {
      shellLog(korrin::LogLevel::Error, "Program " + words[i] +
                                            " is not the name of a file of the programs folder " +
                                            programsFolder + kExiting);
      return nullptr;
    }
    if (!utils.isFilePresent(*path)) {
      shellLog(korrin::LogLevel::Error, "Program " + *path + " is not found" + kExiting);
      return nullptr;
    }
    // The collection holds the name as typed, not the path checked above. The key is the position,
    // so a program named twice gets two entries with different keys.
    fileNames->add(tavlo::Variant(words[i]), std::to_string(i));
  }

  korrin::LinearSlides& slides = required(state.linearSlides);
  // The user's "BatchDatabase" value chooses the database, with the default database passed as the
  // fallback.
  slides.databaseRelatedInit(getState("BatchDatabase", state.defaultDatabase),
                             korrin::ExternalIOChoice::Real);
  // Must follow databaseRelatedInit, because the warning speaks of the value held by the batch
  // database.
  warnOfVirtualMotors(required(state.serviceLocator->configuration()));

  return fileNames;
}

}  // namespace tavlo::shell
