// The one log of the system: every message passes a gate by level (and, for developer
// messages, by the user's role), reaches the listeners of messagedLogged and, for the levels
// that are kept, becomes a time-stamped line of "logs.txt" in the logs folder.
#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundation/event.h"
#include "platform/dispatch.h"

namespace korrin {

class User;
class Utils;

namespace LogLevel {
inline constexpr int16_t UNDEFINED = -1;
inline constexpr int16_t All = 0;
inline constexpr int16_t TEMPORARY = 0;
inline constexpr int16_t info = 1;
inline constexpr int16_t WARNING = 2;
inline constexpr int16_t Error = 3;
inline constexpr int16_t LOGWINDOW = 4;
inline constexpr int16_t DISPLAYONLY = 5;
inline constexpr int16_t DEVELOPER = 6;
inline constexpr int16_t ALWAYS = 7;
}  // namespace LogLevel

namespace LogSource {
inline constexpr int16_t All = -1;
inline constexpr int16_t USER_SOURCE = 0;
inline constexpr int16_t DATABASE_SOURCE = 1;
inline constexpr int16_t MOTOR_SOURCE = 2;
inline constexpr int16_t DLL_SOURCE = 3;
inline constexpr int16_t APPLICATION_SOURCE = 4;
}  // namespace LogSource

namespace LogTime {
inline constexpr int16_t All = -1;
inline constexpr int16_t LAST_FIVE_MINUTES = 0;
inline constexpr int16_t LAST_ONE_HOUR = 1;
inline constexpr int16_t TODAY = 2;
inline constexpr int16_t THIS_WEEK = 3;
}  // namespace LogTime

namespace LogStatus {
inline constexpr int16_t ok = 0;
inline constexpr int16_t ATTENTION_NEEDED = 1;
}  // namespace LogStatus

// The code that the library's own messages carry.
inline constexpr const char* kUnknownCode = "Unknown";

class Log : public tavlo::Dispatch {
 public:
  using Clock = std::function<QDateTime()>;

  // The file is "logs.txt" in logsFolder; a file above 1 MiB is first moved aside under a name
  // made from the clock's local time. A failure is shown in a message box; the log then
  // reaches its listeners only.
  Log(std::shared_ptr<Utils> utils, std::shared_ptr<const User> user, std::string logsFolder,
      Clock clock = {});
  ~Log() override;
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  std::vector<std::string> logSourceNames() const { return sourceNames_; }
  std::vector<std::string> logLevelNames() const { return levelNames_; }
  std::vector<std::string> logTimeNames() const { return timeNames_; }

  // Whether a message of this level passes: never UNDEFINED; DEVELOPER only while the user's
  // role is DEVELOPER or DEBUGONLY; every other level.
  bool doLogMessage(int16_t level) const;
  // Logs one message: listeners first, then the file line for the levels that are kept. The
  // source and code are accepted for callers' sake and change nothing.
  void LogMessage(const std::string& message, int16_t source, const std::string& code,
                  int16_t level);
  // The common form of the library's own messages: source All, code "Unknown".
  void write(int16_t level, std::string_view message) {
    LogMessage(std::string(message), LogSource::All, kUnknownCode, level);
  }

  // Raised with the message text and level for every message that passes the gate.
  Event<const std::string&, int16_t> messagedLogged;

  const std::string& filePath() const { return filePath_; }
  bool fileOpen() const { return fd_ >= 0; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  void openFile(const std::string& logsFolder);
  void appendLine(std::string_view message);
  void closeFile();
  // Members as late-bound callers reach them.
  tavlo::Variant scriptSourceNames() const;
  tavlo::Variant scriptLevelNames() const;
  tavlo::Variant scriptTimeNames() const;

  std::shared_ptr<Utils> utils_;
  std::shared_ptr<const User> user_;
  Clock clock_;
  std::vector<std::string> sourceNames_;
  std::vector<std::string> levelNames_;
  std::vector<std::string> timeNames_;
  std::string filePath_;
  int fd_ = -1;
};

}  // namespace korrin
