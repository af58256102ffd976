// Error: the record of one program-build diagnostic (code, line, column, message) and, on the
// library's one instance, the argument checks that raise INVALID_ARGUMENTS with a fixed sentence.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/foundation/error_codes.h"
#include "platform/dispatch.h"
#include "platform/variant.h"

namespace korrin {

class Error : public tavlo::Dispatch {
 public:
  // What the checks read of the library: the motor count of the chain at the moment of the
  // call and the programs folder. Empty members read the running library (no motors and the
  // default programs folder when none runs).
  struct Surroundings {
    std::function<int32_t()> motorCount;
    std::string programsFolder;
  };

  Error() = default;
  explicit Error(Surroundings surroundings) : surroundings_(std::move(surroundings)) {}

  // The record.
  int32_t code() const { return code_; }
  void setCode(int32_t value) { code_ = value; }
  int32_t line() const { return line_; }
  void setLine(int32_t value) { line_ = value; }
  int32_t column() const { return column_; }
  void setColumn(int32_t value) { column_ = value; }
  std::string message() const { return message_; }
  void setMessage(std::string value) { message_ = std::move(value); }

  // The checks: each returns normally or raises INVALID_ARGUMENTS.
  void validateObject(const std::shared_ptr<tavlo::Dispatch>& obj) const;
  void validateLogLevels(int16_t level) const;
  void validateDisallowedWord(const std::string& fromString,
                              const std::string& disallowedWord) const;
  // 1..n, or 0..n when allowAllIndex (0 addresses all motors), n the chain's motor count now.
  void validateAxis(int16_t motorIndex, bool allowAllIndex) const;
  void validateCoordinateSystem(const std::string& systemName) const;
  void validateProgram(const std::string& programName) const;
  void validateMaxPositionError(int16_t MaxPositionError) const;
  void validateMaxCurrent(int16_t MaxCurrent) const;
  void validateAcceleration(double acceleration) const;
  void validateSpeed(double speed) const;
  void validateBaudRate(int32_t baudRate) const;
  void validateCornerRadius(double radius) const;
  void validatePercentage(double percentage) const;
  void validateDirection(int16_t direction) const;
  void validateBinary(int16_t bit) const;
  // The array checks take an array of their element type (else type mismatch, 13) and test
  // the index against the declared bounds of its first dimension.
  void validateIntegerArrayBounds(const tavlo::Variant& testArray, int16_t Index) const;
  void validateLongArrayBounds(const tavlo::Variant& testArray, int16_t Index) const;
  void validateDoubleArrayBounds(const tavlo::Variant& testArray, int16_t Index) const;
  void validateSingleArrayBounds(const tavlo::Variant& testArray, int16_t Index) const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  void checkArrayBounds(const tavlo::Variant& testArray, tavlo::VarType elementType,
                        int16_t index) const;
  int32_t motorCount() const;
  std::string programsFolder() const;

  Surroundings surroundings_;
  int32_t code_ = 0;
  int32_t line_ = 0;
  int32_t column_ = 0;
  std::string message_;
};

}  // namespace korrin
