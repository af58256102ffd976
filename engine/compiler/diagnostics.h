// The compiler's findings: one CError per finding (errors below code 100, warnings from 100 up)
// collected in a DiagnosticList with its error and warning limits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dri {

namespace DiagnosticCode {
inline constexpr int32_t NewLineInString = 1;
inline constexpr int32_t OpenParenExpected = 2;
inline constexpr int32_t CloseParenExpected = 3;
inline constexpr int32_t NumberExpected = 4;
inline constexpr int32_t QuoteExpected = 5;
inline constexpr int32_t CommaExpected = 6;
inline constexpr int32_t StringExpected = 8;
inline constexpr int32_t HashExpected = 9;
inline constexpr int32_t CommunicationTypeExpected = 10;
inline constexpr int32_t ParityExpected = 11;
inline constexpr int32_t CommunicationSpecExpected = 12;
inline constexpr int32_t UserVariableExpected = 13;
inline constexpr int32_t InvalidParameterCount = 14;
inline constexpr int32_t InvalidTerm = 15;
inline constexpr int32_t OpenBracketExpected = 16;
inline constexpr int32_t CloseBracketExpected = 17;
inline constexpr int32_t InvalidExpression = 19;
inline constexpr int32_t SyntaxError = 20;
inline constexpr int32_t TooManyErrors = 21;
inline constexpr int32_t TooManyWarnings = 22;
inline constexpr int32_t LvalueRequired = 23;
inline constexpr int32_t EndExpected = 24;
inline constexpr int32_t LabelNotFound = 25;
inline constexpr int32_t IfWithoutEndif = 26;
inline constexpr int32_t ElseifWithoutIf = 27;
inline constexpr int32_t ElseWithoutIf = 28;
inline constexpr int32_t SecondElse = 29;
inline constexpr int32_t ElseifAfterElse = 30;
inline constexpr int32_t EndifWithoutIf = 31;
inline constexpr int32_t WhileWithoutLoop = 32;
inline constexpr int32_t LoopWithoutWhile = 33;
inline constexpr int32_t SwitchWithoutEnds = 34;
inline constexpr int32_t CaseExpected = 35;
inline constexpr int32_t CaseWithoutSwitch = 36;
inline constexpr int32_t DefaultWithoutSwitch = 37;
inline constexpr int32_t CaseAfterDefault = 38;
inline constexpr int32_t SecondDefault = 39;
inline constexpr int32_t EndsWithoutSwitch = 40;
inline constexpr int32_t BreakOutsideBlock = 41;
inline constexpr int32_t TooDeeplyNested = 70;
inline constexpr int32_t FirstWarning = 100;
inline constexpr int32_t BitRateExpected = 123;
inline constexpr int32_t RangeMismatch = 200;
}  // namespace DiagnosticCode

struct CError {
  int32_t code = 0;
  std::string text;
  int32_t line = -1;    // from 0; -1 for the limit entries 21 and 22
  int32_t column = -1;  // from 0; -1 for the limit entries 21 and 22

  // An entry with the table's message for the code unless a text is given.
  static CError make(int32_t code, int32_t line, int32_t column,
                     std::optional<std::string> text = std::nullopt);
  bool isWarning() const { return code >= DiagnosticCode::FirstWarning; }
};

// The table message of a code, or "Unknown Error! (Code:n)" / "Unknown Warning! (Code:n)".
std::string diagnosticMessage(int32_t code);

class DiagnosticList {
 public:
  static constexpr int32_t kDefaultLimit = 50;

  int32_t maxErrors() const { return maxErrors_; }
  int32_t maxWarnings() const { return maxWarnings_; }
  // The limits keep their values across compiles and apply from the next reset.
  void setMaxErrors(int32_t limit) { maxErrors_ = limit; }
  void setMaxWarnings(int32_t limit) { maxWarnings_ = limit; }

  // Empties the list at the start of a compile and fixes its capacity from the limits.
  void reset();

  // Appends an entry and counts it; an error at or beyond the error limit is followed by the
  // entry 21, a warning at or beyond the warning limit by the entry 22 (each counted as an
  // error). An entry that would not fit in the capacity is dropped and marks the list full,
  // which ends the compile.
  void add(CError entry);

  const std::vector<CError>& entries() const { return entries_; }
  int32_t errors() const { return errors_; }
  int32_t warnings() const { return warnings_; }
  int64_t capacity() const { return capacity_; }
  bool full() const { return full_; }
  bool limitReached() const { return errors_ >= maxErrors_ || warnings_ >= maxWarnings_; }

 private:
  bool append(CError entry);

  int32_t maxErrors_ = kDefaultLimit;
  int32_t maxWarnings_ = kDefaultLimit;
  std::vector<CError> entries_;
  int64_t capacity_ = 2 * int64_t{kDefaultLimit} + 2;
  int32_t errors_ = 0;
  int32_t warnings_ = 0;
  bool full_ = false;
};

}  // namespace dri
