// IDRIErrors: the findings of the last compile of a DRIScan object, walked with a cursor. Errors
// have codes below 100, warnings 100 and above; lines and columns count from 0, and the entries
// 21 "Too many Errors." and 22 "Too many Warnings." have line and column -1. Reading past the
// last entry fails with engine code 33, a limit below 1 with 19.
#pragma once

#include <cstdint>
#include <string>

namespace dri {

class IDRIErrors {
 public:
  virtual ~IDRIErrors() = default;

  virtual int32_t noOfWarnings() = 0;
  // The error count, the entries 21 and 22 included.
  virtual int32_t noOfErrors() = 0;
  // The limits (default 50) apply from the next compile; the compile stops at the next error
  // once either is reached.
  virtual int32_t maxErrors() = 0;
  virtual void setMaxErrors(int32_t limit) = 0;
  virtual int32_t maxWarnings() = 0;
  virtual void setMaxWarnings(int32_t limit) = 0;
  // The cursor to the first entry; goNext moves it on and fails with 33 at the end of the list.
  virtual void goFirst() = 0;
  virtual void goNext() = 0;
  // The current entry.
  virtual std::string description() = 0;
  virtual int32_t code() = 0;
  virtual int32_t line() = 0;
  virtual int32_t column() = 0;
  // 1 for a warning, 0 for an error.
  virtual int32_t isWarning() = 0;
};

}  // namespace dri
