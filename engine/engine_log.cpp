// The engine log file: lazy opening, flush after every line, closing on request.
#include "engine/engine_log.h"

#include <chrono>
#include <ctime>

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

void EngineLog::closeLocked() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
}

void EngineLog::write(uint32_t source, std::string_view text) {
  std::lock_guard lock(mutex_);
  if (source == LogSource::CloseRequest) {
    closeLocked();
    return;
  }
  if ((flags_ & source) == 0) return;
  if (!file_) {
    if (fileName_.empty()) return;
    file_ = std::fopen(fileName_.c_str(), (flags_ & LogSource::AppendBit) ? "a" : "w");
    if (!file_) return;
  }
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  std::fprintf(file_, "%02d:%02d:%02d.%03d %.*s\n", local.tm_hour, local.tm_min, local.tm_sec,
               static_cast<int>(ms), static_cast<int>(text.size()), text.data());
  std::fflush(file_);
}

}  // namespace dri
