// The engine's own communication log: one process-wide text file, written one time-stamped line
// per event when the event's source bit is set in the log flags.
#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace dri {

namespace LogSource {
inline constexpr uint32_t Link = 1;      // serial link and IDRIComm
inline constexpr uint32_t HostMode = 2;  // IDRICMotion
inline constexpr uint32_t Path = 4;      // IDRIPath
inline constexpr uint32_t Compiler = 8;  // IDRIScan and IDRIErrors
inline constexpr uint32_t Motor = 16;    // IDRIMotor
inline constexpr uint32_t AppendBit = 0x10000;
inline constexpr uint32_t CloseRequest = 0x20000;
}  // namespace LogSource

// A log file grown past this size is moved aside under a name with the date and time, as the
// library's log is, and a new file is started.
inline constexpr uint64_t kEngineLogTurnOverSize = uint64_t{1} << 20;
// The turned-over files of the log are kept to this many bytes together unless the host's owner
// sets another limit (the library sets its own).
inline constexpr uint64_t kEngineLogKeptBytes = uint64_t{64} << 20;

class EngineLog {
 public:
  static EngineLog& instance();

  std::string fileName() const;
  // A new name closes the open file; the next line opens the new one. Without closeOpenFile the
  // open file stays open and the name applies from the next opening (how a new host object's
  // settings take effect).
  void setFileName(std::string name, bool closeOpenFile = true);
  uint32_t flags() const;
  // The append bit takes effect at the next opening; the open file stays open.
  void setFlags(uint32_t flags);
  // How many bytes the turned-over files of the log take at most together; older ones beyond it
  // are removed when the log file is opened and when it turns over (pruneTurnedOverLogs).
  uint64_t keptBytes() const;
  void setKeptBytes(uint64_t bytes);

  // Writes "hh:mm:ss.mmm text" when the source bit is set in the flags; the close request
  // (LogSource::CloseRequest) closes the open file instead. Never fails its caller: a file that
  // cannot be opened drops the line. A file over kEngineLogTurnOverSize, when it is opened or
  // before a line, is renamed to its name with "_" and the local date and time to the minute
  // before the extension ("mlogs_2024_3_7_9_5.txt", "_2" ... when that name exists) and a new
  // file is started whose first line names the previous one. After an opening or a turn-over the
  // oldest turned-over files beyond keptBytes() are removed, outside the lock, so that other
  // writers do not wait for the folder to be read.
  void write(uint32_t source, std::string_view text);

  ~EngineLog();

 private:
  EngineLog() = default;
  void closeLocked();
  bool openLocked();
  void turnOverLocked();
  void writeLineLocked(std::string_view text);

  mutable std::mutex mutex_;
  std::string fileName_;
  uint32_t flags_ = 0;
  std::FILE* file_ = nullptr;
  uint64_t size_ = 0;
  // The size past which the open file turns over next (later when a turn-over failed).
  uint64_t turnOverAt_ = kEngineLogTurnOverSize;
  uint64_t keptBytes_ = kEngineLogKeptBytes;
};

}  // namespace dri
