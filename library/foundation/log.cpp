// The log: level and role gate, listeners, the folding of peer lines, the log file with its
// turn-over at the start and during a run, and the last line at the end.
#include "library/foundation/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "library/foundation/automation_values.h"
#include "library/foundation/date_time.h"
#include "library/foundation/file_errors.h"
#include "library/foundation/peer_lines.h"
#include "library/foundation/turned_over_logs_limit.h"
#include "library/foundation/unused_file_name.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/turned_over_logs.h"
#include "platform/ui_services.h"

namespace korrin {
namespace {

// Passes each message through a gate by level and role, hands it to the listeners and, for the
// levels that are kept, appends it to the log file. Peer lines, fold summaries and the log's own
// notices all end in LogMessage, which calls appendLine for the file. fd_ is the shared switch: at
// -1 file lines are dropped while listeners are still served. appendLine checks size_ against
// turnOverAt_ and calls turnOver, which itself writes a line, so both values must describe the new
// file before that write.
std::string turnedOverStem(const std::string& logsFolder, const QDateTime& now) {
  const QDate d = now.date();
  const QTime t = now.time();
  // The parts carry no leading zeros: 5 March 2009, 07:04 gives "logs_2009_3_5_7_4", so order by
  // name is not order by time.
  return logsFolder + "/logs_" + std::to_string(d.year()) + "_" + std::to_string(d.month()) + "_" +
         std::to_string(d.day()) + "_" + std::to_string(t.hour()) + "_" +
         std::to_string(t.minute());
}

}  // namespace

Log::Log(std::shared_ptr<Utils> utils, std::shared_ptr<const User> user, std::string logsFolder,
         Clock clock, LogOptions options)
    : utils_(std::move(utils)),
      user_(std::move(user)),
      clock_(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); })),
      sourceNames_{"User", "Database", "Motor", "DLL", "Application", ""},
      levelNames_{"Temporary", "Info", "Warning", "Error"},
      timeNames_{"Last 5 minutes", "Last 1 hour", "Today", "This week"},
      logsFolder_(std::move(logsFolder)),
      keptBytes_(turnedOverLogsLimit()),
      unattended_(options.unattended),
      folding_(std::make_unique<PeerLineFolding>(options.peerLineInterval)),
      foldTimer_(std::make_unique<QTimer>()) {
  foldTimer_->setSingleShot(true);
  // The timer is also the context object, so the connection ends with it. folding_ is declared
  // before foldTimer_ and therefore outlives it.
  QObject::connect(foldTimer_.get(), &QTimer::timeout, foldTimer_.get(),
                   [this] { writeFoldSummaries(); });
  filePath_ = logsFolder_ + "/logs.txt";
  try {
    openFile();
  } catch (const std::exception& e) {
    // The failure may have come after the descriptor was opened; when it came before, fd_ is -1
    // and this does nothing.
    closeFile();
    openFailure_ = "the log file " + filePath_ + " cannot be opened: " + tavlo::descriptionOf(e);
    // A run without a user reports it itself; no box waits for an answer there.
    if (!unattended_)
      tavlo::uiServices()->messageBox("Error creating log file " + filePath_ + "." + "\r\n" +
                                          "Check permissions and close any other application or "
                                          "another instance accessing it.",
                                      "Tavlo", tavlo::MessageButtons::Ok,
                                      tavlo::MessageIcon::Exclamation);
  }
}

Log::~Log() {
  // What was folded and not yet told is told now.
  for (const PeerLineFolding::Summary& summary : folding_->takeAll())
    write(summary.level, summary.text);
  // Comes after the summaries so that it stays the last line, and before closeFile, which would
  // drop it. Its level lets it through only for a developer or debug role.
  write(LogLevel::DEVELOPER, "Last Log Message before log terminates.");
  closeFile();
}

void Log::openFile() {
  if (!utils_->isDirPresent(logsFolder_)) {
    // Makes only the last folder of the path; a missing parent is an error. A false result without
    // an error code is reported as ENOTDIR.
    std::error_code error;
    if (!std::filesystem::create_directory(logsFolder_, error))
      throw fileError(error ? error.value() : ENOTDIR);
  }
  std::string movedTo;
  // The comparison is strict: a file of exactly 1048576 bytes stays in use, one byte more moves it
  // aside.
  if (utils_->isFilePresent(filePath_) && std::filesystem::file_size(filePath_) > kTurnOverSize)
    movedTo = moveAside();
  tavlo::pruneTurnedOverLogs(filePath_, keptBytes_);
  fd_ = ::open(filePath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw fileError(errno);
  struct stat info {};
  // A smaller file from an earlier run is continued, so counting starts at its present size, or at
  // 0 when the size cannot be read.
  size_ = ::fstat(fd_, &info) == 0 ? static_cast<uintmax_t>(info.st_size) : 0;
  turnOverAt_ = kTurnOverSize;
  if (!movedTo.empty()) write(LogLevel::info, "Previous log file is " + movedTo + "\r\n\r\n");
}

std::string Log::moveAside() {
  // An older turned-over file of the same minute keeps its name; this one gets a number.
  const std::string movedTo = unusedFileName(turnedOverStem(logsFolder_, clock_()), ".txt");
  utils_->renameFile(filePath_, movedTo);
  return movedTo;
}

void Log::turnOver() {
  // The file is closed before it is renamed, so no line can follow it to its new name through the
  // old descriptor.
  closeFile();
  std::string movedTo;
  try {
    // movedTo is set only once the rename has succeeded. If pruning then throws, the notice below
    // still names the moved file.
    movedTo = moveAside();
    tavlo::pruneTurnedOverLogs(filePath_, keptBytes_);
  } catch (const std::exception&) {
    // The file stays in use; the next try comes when it has grown by as much again.
  }
  fd_ = ::open(filePath_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // The log stays without a file from here on; appendLine checks fd_ again after this call.
  if (fd_ < 0) return;
  struct stat info {};
  size_ = ::fstat(fd_, &info) == 0 ? static_cast<uintmax_t>(info.st_size) : 0;
  // After a move size_ is 0 and the limit is 1048576 again. If the move failed at 1100000 bytes,
  // the next try comes above 2148576, not at every line. Either way size_ is below the limit, so
  // the notice does not turn the file over again.
  turnOverAt_ = size_ + kTurnOverSize;
  if (!movedTo.empty()) write(LogLevel::info, "Previous log file is " + movedTo + "\r\n\r\n");
}

bool Log::doLogMessage(int16_t level) const {
  if (level == LogLevel::UNDEFINED) return false;
  if (level == LogLevel::DEVELOPER) {
    // The role is read at each call, so a change of role counts from the next message. Without a
    // user, NOTSET is used.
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

void Log::writeFromPeer(int16_t level, std::string_view kind, std::string_view peer,
                        std::string_view message) {
  // The gate comes before the folding, so a message that does not pass neither opens a fold nor is
  // counted.
  if (!doLogMessage(level)) return;
  // Ended intervals are settled first: their summaries come before this line, and folds that ended
  // without counted lines are gone before admit looks for one.
  writeFoldSummaries();
  if (folding_->admit(kind, peer, level, PeerLineFolding::Clock::now())) {
    write(level, message);
    return;
  }
  if (!foldTimer_->isActive()) writeFoldSummaries();
}

// Runs from the timer and from writeFromPeer. It starts and stops a QTimer, so both must be in the
// thread the timer lives in.
void Log::writeFoldSummaries() {
  const auto now = PeerLineFolding::Clock::now();
  for (const PeerLineFolding::Summary& summary : folding_->takeEnded(now))
    write(summary.level, summary.text);
  const std::optional<PeerLineFolding::Clock::time_point> next = folding_->nextSummary();
  if (!next) {
    foldTimer_->stop();
    return;
  }
  // Rounded up because the timer counts whole milliseconds: 1500.2 ms becomes 1501, where 1500
  // would fire before the interval has ended.
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
  foldTimer_->start(std::max(wait, std::chrono::milliseconds(0)));
}

void Log::appendLine(std::string_view message) {
  // A file that failed once stays closed for the rest of the run; its lines are lost.
  if (fd_ < 0) return;
  // A file over its size turns over before the line, as at the start.
  if (size_ > turnOverAt_) {
    turnOver();
    if (fd_ < 0) return;
  }
  std::string line;
  line.reserve(message.size() + 32);
  line += '[';
  line += dateTimeText(clock_());
  line += "] ";
  line += message;
  line += "\r\n";
  size_t done = 0;
  // write may take only part of the line, so the rest is sent again from done. An interrupted call
  // is repeated; any other failure, or a result of 0, closes the file.
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      closeFile();
      return;
    }
    done += static_cast<size_t>(n);
  }
  size_ += line.size();
}

void Log::closeFile() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second call harmless and tells appendLine and fileOpen that there is no file.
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
  // Built once, at the first call. A late-bound caller may give the message alone; it is then
  // logged at level info and kept in the file.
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
