// The one log of the system: every message passes a gate by level (and, for developer
// messages, by the user's role), reaches the listeners of messagedLogged and, for the levels
// that are kept, becomes a time-stamped line of "logs.txt" in the logs folder.
#pragma once

#include <QDateTime>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundation/event.h"
#include "platform/dispatch.h"

class QTimer;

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

class PeerLineFolding;

// How the log treats what the program's surroundings make of it.
struct LogOptions {
  // Lines that peers cause are folded per this interval (Log::writeFromPeer).
  std::chrono::milliseconds peerLineInterval = std::chrono::seconds(60);
  // No one is there to read a message box (a batch run): a file that cannot be opened is only
  // kept as openFailure(), for the caller to report.
  bool unattended = false;
};

class Log : public tavlo::Dispatch {
 public:
  using Clock = std::function<QDateTime()>;
  // A file grows to this size before it is turned over (at the start and during a run).
  static constexpr uintmax_t kTurnOverSize = 1048576;

  // The file is "logs.txt" in logsFolder; a file above kTurnOverSize is first moved aside under
  // a name made from the clock's local time (numbered when a file of that name exists). The
  // turned-over files are kept to turnedOverLogsLimit() together, read now: the oldest beyond it
  // are removed at the start and whenever the file turns over. A failure is shown in a message
  // box (unattended: kept as openFailure()); the log then reaches its listeners only.
  Log(std::shared_ptr<Utils> utils, std::shared_ptr<const User> user, std::string logsFolder,
      Clock clock = {}, LogOptions options = {});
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
  // A line that a peer caused (a network client, a stray datagram, a device's data): the first
  // line of a kind from a peer is written as write() does; later ones within the fold interval
  // become one summary line at its end (PeerLineFolding). Text of the peer in the message must
  // be escaped (escapedPeerText). kind names the lines in the summary ("stray datagrams").
  void writeFromPeer(int16_t level, std::string_view kind, std::string_view peer,
                     std::string_view message);

  // Raised with the message text and level for every message that passes the gate.
  Event<const std::string&, int16_t> messagedLogged;

  const std::string& filePath() const { return filePath_; }
  bool fileOpen() const { return fd_ >= 0; }
  // Why the file could not be opened at the start; empty when it was.
  const std::string& openFailure() const { return openFailure_; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  void openFile();
  // Moves the file aside (closed) under a free name made from the clock; the name.
  std::string moveAside();
  // During a run: the file over its size is moved aside and a new one started.
  void turnOver();
  void appendLine(std::string_view message);
  void closeFile();
  // Writes the summaries of the ended fold intervals and sets the timer for the next one.
  void writeFoldSummaries();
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
  std::string logsFolder_;
  std::string filePath_;
  std::string openFailure_;
  int fd_ = -1;
  // The file's size as written, and the size at which it turns over next.
  uintmax_t size_ = 0;
  uintmax_t turnOverAt_ = kTurnOverSize;
  // How many bytes the turned-over files may take together.
  uint64_t keptBytes_ = 0;
  bool unattended_ = false;
  std::unique_ptr<PeerLineFolding> folding_;
  std::unique_ptr<QTimer> foldTimer_;
};

}  // namespace korrin
