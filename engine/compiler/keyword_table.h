// The motor language's keywords: one row per keyword with its form, flags, argument count and
// range codes, and the look-ups the tokenizer and the statement checks make in it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace dri {

// How a keyword's statement is written; exactly one bit per row.
enum class KeywordForm : uint32_t {
  Call = 0x1,                // NAME(arg, ...)
  Comma = 0x2,               // NAME,arg,...
  Numbered = 0x4,            // NAME followed by a number
  NumberedWithValues = 0x8,  // NAME followed by a number, then ,arg,...
  Command = 0x10,            // NAME alone
  Print = 0x20,              // NAME(item, ...) with strings, #codes and expressions
  Register = 0x100,          // NAME, optionally assigned or reported
};

namespace KeywordFlag {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t Assignable = 0x1;  // NAME=expression is a statement
inline constexpr uint32_t Reportable = 0x2;  // "R" + NAME is a statement
inline constexpr uint32_t Readable = 0x4;    // NAME may stand as a term in an expression
}  // namespace KeywordFlag

// A range code with this bit also takes an expression; without it only a constant number.
inline constexpr uint8_t kExpressionAllowed = 0x40;

struct KeywordRow {
  std::string_view name;  // empty for the three variable rows
  KeywordForm form;
  uint32_t flags;
  int32_t argumentCount;  // for the numbered forms the number counts as the first argument
  // Byte i below the argument count is argument i's code, the byte at the argument count the
  // value code; the variable rows keep their index code in byte 1.
  std::array<uint8_t, 12> codes;

  bool has(uint32_t flag) const { return (flags & flag) != 0; }
  uint8_t valueCode() const {
    return argumentCount >= 0 && argumentCount < 12 ? codes[static_cast<size_t>(argumentCount)] : 0;
  }
};

// Rows 0, 1 and 2 stand for the user variables with the array "al", the array "aw" and the
// array "ab".
inline constexpr int16_t kVariableRow = 0;
inline constexpr int16_t kWordArrayRow = 1;
inline constexpr int16_t kByteArrayRow = 2;
inline constexpr int16_t kNoRow = -1;
inline constexpr size_t kKeywordCount = 331;

std::span<const KeywordRow, kKeywordCount> keywordTable();
const KeywordRow& keywordRow(int16_t row);

// The row whose name is exactly the word (case-sensitive), or kNoRow; never one of the three
// rows without a name.
int16_t findKeyword(std::string_view word);

// The rows that the checks and the file writer treat by name (control flow and labels).
struct ControlRows {
  int16_t ifRow = findKeyword("IF");
  int16_t endifRow = findKeyword("ENDIF");
  int16_t elseifRow = findKeyword("ELSEIF");
  int16_t elseRow = findKeyword("ELSE");
  int16_t switchRow = findKeyword("SWITCH");
  int16_t caseRow = findKeyword("CASE");
  int16_t defaultRow = findKeyword("DEFAULT");
  int16_t breakRow = findKeyword("BREAK");
  int16_t endsRow = findKeyword("ENDS");
  int16_t whileRow = findKeyword("WHILE");
  int16_t loopRow = findKeyword("LOOP");
  int16_t endRow = findKeyword("END");
  int16_t gotoRow = findKeyword("GOTO");
  int16_t gosubRow = findKeyword("GOSUB");
  int16_t labelRow = findKeyword("C");
};
const ControlRows& controlRows();

// The inclusive range of a numeric range code (the expression bit ignored), or none for the
// codes that are not ranges (string, "#" number, word lists, unused codes).
struct ValueRange {
  int32_t min;
  int32_t max;
  bool operator==(const ValueRange&) const = default;
};
std::optional<ValueRange> rangeOfCode(uint8_t code);

// The words a word-list code (25, 26, 27) accepts.
std::span<const std::string_view> wordsOfCode(uint8_t code);

}  // namespace dri
