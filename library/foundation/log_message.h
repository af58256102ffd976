// The record of one log entry, published beside the log for callers that keep entries.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

// Holds the values of one log entry and checks none of them: a setter stores what it is given, and
// a getter returns it as a copy. Late-bound callers reach the same accessors through classInfo.
class LogMessage : public tavlo::Dispatch {
 public:
  int32_t key() const { return key_; }
  void setKey(int32_t value) { key_ = value; }
  int16_t source() const { return source_; }
  void setSource(int16_t value) { source_ = value; }
  std::string code() const { return code_; }
  void setCode(std::string value) { code_ = std::move(value); }
  int16_t level() const { return level_; }
  void setLevel(int16_t value) { level_ = value; }
  std::string description() const { return description_; }
  void setDescription(std::string value) { description_ = std::move(value); }
  tavlo::Date time() const { return time_; }
  void setTime(tavlo::Date value) { time_ = value; }
  int16_t status() const { return status_; }
  void setStatus(int16_t value) { status_ = value; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  int32_t key_ = 0;
  // An untouched record is not marked as unset: source 0 and level 0 equal USER_SOURCE and
  // TEMPORARY in log.h.
  int16_t source_ = 0;
  std::string code_;
  int16_t level_ = 0;
  std::string description_;
  tavlo::Date time_;
  int16_t status_ = 0;
};

}  // namespace korrin
