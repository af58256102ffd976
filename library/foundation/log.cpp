// The log: level and role gate, listeners, the log file with its turn-over at start, and the
// last line at the end.
#include "library/foundation/log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "library/foundation/automation_values.h"
#include "library/foundation/date_time.h"
#include "library/foundation/file_errors.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "platform/member_table.h"
#include "platform/ui_services.h"

namespace korrin {
namespace {

constexpr uintmax_t kTurnOverSize = 1048576;  // a file of exactly 1 MiB stays in use

std::string turnedOverName(const std::string& logsFolder, const QDateTime& now) {
  const QDate d = now.date();
  const QTime t = now.time();
  return logsFolder + "/logs_" + std::to_string(d.year()) + "_" + std::to_string(d.month()) + "_" +
         std::to_string(d.day()) + "_" + std::to_string(t.hour()) + "_" +
         std::to_string(t.minute()) + ".txt";
}

}  // namespace

Log::Log(std::shared_ptr<Utils> utils, std::shared_ptr<const User> user, std::string logsFolder,
         Clock clock)
    : utils_(std::move(utils)),
      user_(std::move(user)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      sourceNames_{"User", "Database", "Motor", "DLL", "Application", ""},
      levelNames_{"Temporary", "Info", "Warning", "Error"},
      timeNames_{"Last 5 minutes", "Last 1 hour", "Today", "This week"} {
  filePath_ = logsFolder + "/logs.txt";
  try {
    openFile(logsFolder);
  } catch (const std::exception&) {
    closeFile();
    tavlo::uiServices()->messageBox(
        "Error creating log file " + filePath_ + "." + "\r\n" +
            "Check permissions and close any other application or another instance accessing it.",
        "Tavlo", tavlo::MessageButtons::Ok, tavlo::MessageIcon::Exclamation);
  }
}

Log::~Log() {
  write(LogLevel::DEVELOPER, "Last Log Message before log terminates.");
  closeFile();
}

void Log::openFile(const std::string& logsFolder) {
  if (!utils_->isDirPresent(logsFolder)) {
    std::error_code error;
    if (!std::filesystem::create_directory(logsFolder, error))
      throw fileError(error ? error.value() : ENOTDIR);
  }
  std::string movedTo;
  if (utils_->isFilePresent(filePath_) && std::filesystem::file_size(filePath_) > kTurnOverSize) {
    movedTo = turnedOverName(logsFolder, clock_());
    // Fails rather than replace an older turned-over file of the same minute.
    utils_->renameFile(filePath_, movedTo);
  }
  fd_ = ::open(filePath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw fileError(errno);
  if (!movedTo.empty()) write(LogLevel::info, "Previous log file is " + movedTo + "\r\n\r\n");
}

bool Log::doLogMessage(int16_t level) const {
  if (level == LogLevel::UNDEFINED) return false;
  if (level == LogLevel::DEVELOPER) {
    const int16_t role = user_ ? user_->userRole() : UserRoles::NOTSET;
    return role == UserRoles::DEVELOPER || role == UserRoles::DEBUGONLY;
  }
  return true;
}

void Log::LogMessage(const std::string& message, int16_t /*source*/, const std::string& /*code*/,
                     int16_t level) {
  if (!doLogMessage(level)) return;
  messagedLogged.raise(message, level);
  if (level == LogLevel::TEMPORARY || level == LogLevel::LOGWINDOW ||
      level == LogLevel::DISPLAYONLY)
    return;
  appendLine(message);
}

void Log::appendLine(std::string_view message) {
  // A file that failed once stays closed for the rest of the run; its lines are lost.
  if (fd_ < 0) return;
  std::string line;
  line.reserve(message.size() + 32);
  line += '[';
  line += dateTimeText(clock_());
  line += "] ";
  line += message;
  line += "\r\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closeFile();
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void Log::closeFile() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

tavlo::Variant Log::scriptSourceNames() const {
  return textArray(sourceNames_);
}
tavlo::Variant Log::scriptLevelNames() const {
  return textArray(levelNames_);
}
tavlo::Variant Log::scriptTimeNames() const {
  return textArray(timeNames_);
}

const tavlo::ClassInfo& Log::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Log>("Log")
          .get("logSourceNames", &Log::scriptSourceNames)
          .get("logLevelNames", &Log::scriptLevelNames)
          .get("logTimeNames", &Log::scriptTimeNames)
          .method("doLogMessage", &Log::doLogMessage, {{"level"}})
          .method("LogMessage", &Log::LogMessage,
                  {{"message"},
                   tavlo::optionalParam("source", tavlo::Variant(LogSource::All)),
                   tavlo::optionalParam("code", tavlo::Variant(kUnknownCode)),
                   tavlo::optionalParam("level", tavlo::Variant(LogLevel::info))})
          .build();
  return info;
}

}  // namespace korrin
