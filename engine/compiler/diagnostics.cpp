// The diagnostic messages and the diagnostic list with its limits and capacity.
#include "engine/compiler/diagnostics.h"

#include <array>
#include <string_view>

namespace dri {
namespace {

// Turns diagnostic codes into messages and collects the findings of a compile within limits.
// CError::make takes the text from a fixed table through diagnosticMessage when the caller gives
// none, and DiagnosticList::add stores the entry, counts it and adds a limit entry once a limit is
// reached. reset has to run before each compile, since it alone clears the entries, the counters
// and the full mark.
struct Message {
  int32_t code;
  std::string_view text;
};

// Codes 103 to 121, 123, 124 and 129 are range codes of keyword_table.cpp plus 100, so a range
// changed there needs its text changed here: range code 7 is 0 to 50, message 107.
constexpr Message kMessages[] = {
    {1, "New Line in constant string."},
    {2, "'(' expected."},
    {3, "')' expected."},
    {4, "Number expected."},
    {5, "'\"' expected."},
    {6, "',' expected."},
    {7, "End of program."},
    {8, "String expected."},
    {9, "'#' expected."},
    {10, "Communication type expected.(RS2,RS4,IIC)."},
    {11, "Parity expected (I,N,O,E)."},
    {12, "Communication spec. expected (C,D,M)."},
    {13, "User variable expected."},
    {14, "Invalid number of parameters."},
    {15, "Invalid expression term."},
    {16, "'[' expected."},
    {17, "']' expected."},
    {18, "Invalid index."},
    {19, "Invalid expression."},
    {20, "Syntax error."},
    {21, "Too many Errors."},
    {22, "Too many Warnings."},
    {23, "Lvalue required."},
    {24, "'END' expected."},
    {25, "Destination label not found."},
    {26, "Illegal 'IF' without matching 'ENDIF'."},
    {27, "Illegal 'ELSEIF' without matching 'IF'."},
    {28, "Illegal 'ELSE' without matching 'IF'."},
    {29, "More than one 'ELSE'."},
    {30, "Illegal 'ELSEIF' after 'ELSE'."},
    {31, "Illegal 'ENDIF' without matching 'IF'."},
    {32, "Illegal 'WHILE' without matching 'LOOP'."},
    {33, "Illegal 'LOOP' without matching 'WHILE'."},
    {34, "Illegal 'SWITCH' without matching 'ENDS'."},
    {35, "'CASE' expected."},
    {36, "Illegal 'CASE' without matching 'SWITCH'."},
    {37, "Illegal 'DEFAULT' without matching 'SWITCH'."},
    {38, "Illegal 'CASE' after 'DEFAULT'."},
    {39, "More than one 'DEFAULT'."},
    {40, "Illegal 'ENDS' without matching 'SWITCH'."},
    {41, "Illegal 'BREAK' without 'WHILE' or 'SWITCH'."},
    {70, "Too many nested keywords. Cannot continue!"},
    {103, "Constant out of range. (0 or 1)."},
    {104, "Constant out of range. (0 .. 2)."},
    {105, "Constant out of range. (1 .. 4)."},
    {106, "Constant out of range. (0 .. 15)."},
    {107, "Constant out of range. (0 .. 50)."},
    {108, "Constant out of range. (0 .. 63)."},
    {109, "Constant out of range. (0 .. 101)."},
    {110, "Constant out of range. (2 .. 100)."},
    {111, "Constant out of range. (0 .. 120)."},
    {112, "Constant out of range. (0 .. 127)."},
    {113, "Constant out of range. (0 .. 203)."},
    {114, "Constant out of range. (-128 .. 127)."},
    {115, "Constant out of range. (0 .. 255)."},
    {116, "Constant out of range. (0 .. 999)."},
    {117, "Constant out of range. (0 .. 1023)."},
    {118, "Constant out of range. (0 .. 32767)."},
    {119, "Constant out of range. (-32768 .. 32767)."},
    {120, "Constant out of range. (0 .. 65535)."},
    {121, "Constant out of range. (0 .. 2147483647)."},
    {123, "A bitrate value expected."},
    {124, "Constant out of range. (Only 8)."},
    {129, "Constant out of range. (0 .. 16777215)."},
    {200, "Possible loss of data/Range mismatch."},
};

}  // namespace

std::string diagnosticMessage(int32_t code) {
  for (const Message& m : kMessages)
    if (m.code == code) return std::string(m.text);
  // Codes in the table's gaps end here: 42 gives "Unknown Error! (Code:42)", 122 gives "Unknown
  // Warning! (Code:122)".
  return std::string("Unknown ") + (code < DiagnosticCode::FirstWarning ? "Error" : "Warning") +
         "! (Code:" + std::to_string(code) + ")";
}

CError CError::make(int32_t code, int32_t line, int32_t column, std::optional<std::string> text) {
  // A given text that is empty stays empty; only an absent one is replaced.
  return CError{code, text ? std::move(*text) : diagnosticMessage(code), line, column};
}

void DiagnosticList::reset() {
  entries_.clear();
  // Two places beyond the limits leave room for entries 21 and 22: 50 and 50 give 102. Adding in
  // 64 bits keeps large limits from overflowing.
  capacity_ = int64_t{maxErrors_} + maxWarnings_ + 2;
  errors_ = 0;
  warnings_ = 0;
  full_ = false;
}

bool DiagnosticList::append(CError entry) {
  if (static_cast<int64_t>(entries_.size()) >= capacity_) {
    full_ = true;
    return false;
  }
  entries_.push_back(std::move(entry));
  return true;
}

void DiagnosticList::add(CError entry) {
  const bool warning = entry.isWarning();
  // A dropped entry is not counted, so the two counters together match the number of stored
  // entries.
  if (!append(std::move(entry))) return;
  if (!warning) {
    ++errors_;
    // Entry 21 raises the count too: with a limit of 50, the 50th error takes errors_ to 51.
    if (errors_ >= maxErrors_ && append(CError::make(DiagnosticCode::TooManyErrors, -1, -1)))
      ++errors_;
  } else {
    ++warnings_;
    // Entry 22 has a code below 100, so it adds to errors_, not to warnings_.
    if (warnings_ >= maxWarnings_ && append(CError::make(DiagnosticCode::TooManyWarnings, -1, -1)))
      ++errors_;
  }
}

}  // namespace dri
