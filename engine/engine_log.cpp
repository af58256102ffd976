// The engine log file: lazy opening, flush after every line, closing on request, turn-over
// at a size.
#include "engine/engine_log.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <ctime>

#include "platform/turned_over_logs.h"

namespace dri {

EngineLog& EngineLog::instance() {
  static EngineLog log;
  return log;
}

EngineLog::~EngineLog() {
  closeLocked();
}

std::string EngineLog::fileName() const {
  std::lock_guard lock(mutex_);
  return fileName_;
}

void EngineLog::setFileName(std::string name, bool closeOpenFile) {
  std::lock_guard lock(mutex_);
  fileName_ = std::move(name);
  if (closeOpenFile) closeLocked();
}

uint32_t EngineLog::flags() const {
  std::lock_guard lock(mutex_);
  return flags_;
}

void EngineLog::setFlags(uint32_t flags) {
  std::lock_guard lock(mutex_);
  flags_ = flags;
}

uint64_t EngineLog::keptBytes() const {
  std::lock_guard lock(mutex_);
  return keptBytes_;
}

void EngineLog::setKeptBytes(uint64_t bytes) {
  std::lock_guard lock(mutex_);
  keptBytes_ = bytes;
}

void EngineLog::closeLocked() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

namespace {

std::tm localNow(int& milliseconds) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  milliseconds = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&seconds, &local);
  return local;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// The name a turned-over file gets: "_" and the date and time to the minute before the
// extension, with "_2", "_3" ... when a file of that name exists.
std::string turnedOverName(const std::string& fileName) {
  const size_t slash = fileName.rfind('/');
  const size_t dot = fileName.rfind('.');
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  const std::string stem = hasExtension ? fileName.substr(0, dot) : fileName;
  const std::string extension = hasExtension ? fileName.substr(dot) : std::string();
  int milliseconds = 0;
  const std::tm t = localNow(milliseconds);
  const std::string stamped = stem + "_" + std::to_string(t.tm_year + 1900) + "_" +
                              std::to_string(t.tm_mon + 1) + "_" + std::to_string(t.tm_mday) + "_" +
                              std::to_string(t.tm_hour) + "_" + std::to_string(t.tm_min);
  std::string name = stamped + extension;
  for (int n = 2; exists(name); ++n)
    name = stamped + "_" + std::to_string(n) + extension;
  return name;
}

}  // namespace

// The log is opened close-on-exec ("e"): no program this process starts gets a descriptor to it.
bool EngineLog::openLocked() {
  if (fileName_.empty()) return false;
  file_ = std::fopen(fileName_.c_str(), (flags_ & LogSource::AppendBit) ? "ae" : "we");
  if (!file_) return false;
  struct stat info {};
  size_ = ::fstat(::fileno(file_), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  turnOverAt_ = kEngineLogTurnOverSize;
  return true;
}

void EngineLog::turnOverLocked() {
  closeLocked();
  const std::string movedTo = turnedOverName(fileName_);
  const bool moved = std::rename(fileName_.c_str(), movedTo.c_str()) == 0;
  file_ = std::fopen(fileName_.c_str(), "ae");
  if (!file_) return;
  struct stat info {};
  size_ = ::fstat(::fileno(file_), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  // A file that could not be moved aside stays in use; the next try comes when it has grown by
  // as much again.
  turnOverAt_ = size_ + kEngineLogTurnOverSize;
  if (moved) writeLineLocked("Previous log file is " + movedTo);
}

void EngineLog::writeLineLocked(std::string_view text) {
  int milliseconds = 0;
  const std::tm local = localNow(milliseconds);
  const int written =
      std::fprintf(file_, "%02d:%02d:%02d.%03d %.*s\n", local.tm_hour, local.tm_min, local.tm_sec,
                   milliseconds, static_cast<int>(text.size()), text.data());
  std::fflush(file_);
  if (written > 0) size_ += static_cast<uint64_t>(written);
}

void EngineLog::write(uint32_t source, std::string_view text) {
  // Set when the file was opened or turned over: the log whose old files are pruned.
  std::string prunedLog;
  uint64_t keptBytes = 0;
  {
    std::lock_guard lock(mutex_);
    if (source == LogSource::CloseRequest) {
      closeLocked();
      return;
    }
    if ((flags_ & source) == 0) return;
    if (!file_) {
      if (!openLocked()) return;
      prunedLog = fileName_;
    }
    if (size_ > turnOverAt_) {
      turnOverLocked();
      prunedLog = fileName_;
    }
    if (file_) writeLineLocked(text);
    keptBytes = keptBytes_;
  }
  if (!prunedLog.empty()) tavlo::pruneTurnedOverLogs(prunedLog, keptBytes);
}

}  // namespace dri
