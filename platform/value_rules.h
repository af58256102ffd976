// The value rules of the Basic run time that the system relies on: rounding to whole numbers,
// Val, Trim, number-to-text and the Like operator.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlo {

// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double roundHalfEven(double value);

// Conversion to a 16-bit whole number: halves to even first, then the range check: a rounded
// value outside the range fails with overflow (6), so -32768.5 gives -32768 and 32767.5
// overflows. NaN fails with overflow too.
int16_t toInt16(double value);
// Conversion to a 32-bit whole number, as toInt16.
int32_t toInt32(double value);
// Conversion to a 64-bit whole number, halves to even; nullopt when the rounded value (or NaN)
// lies outside the range, for callers whose bad values fail with an error of their own.
std::optional<int64_t> toInt64(double value);

// Val: the number at the start of the text. Blanks, tabs and line feeds are skipped anywhere;
// "&H" and "&O" prefixes read hexadecimal and octal; reading stops at the first character that
// cannot continue the number ("12abc" -> 12, "" -> 0).
double val(std::string_view text);

// Parses text that must be a number as a whole (blanks around it allowed, "&H"/"&O" prefixes,
// exponent "E" or "D"). Returns false when it is not a number; used by the type conversions.
bool parseNumber(std::string_view text, double& out);

// Trim, LTrim, RTrim: remove blanks (spaces only, as Basic does) from the ends.
std::string_view trimBlanks(std::string_view text);
std::string_view trimLeadingBlanks(std::string_view text);
std::string_view trimTrailingBlanks(std::string_view text);

// Number-to-text as Basic writes a Double (15 significant digits) or a Single (7): no trailing
// zeros, "0.5" with its leading zero, exponent form "1E+15", "1.5E-05" beyond the fixed range.
std::string doubleToText(double value);
std::string singleToText(float value);

// The Like operator: "?" any one character, "*" any run, "#" one digit, "[list]" one character of
// the list (ranges "a-z"), "[!list]" one character not in the list. Characters are Unicode code
// points of UTF-8 text. A malformed pattern fails with invalid pattern string (93). The last
// patterns of each thread stay compiled (platform/like_pattern.h holds one for a caller).
bool like(std::string_view text, std::string_view pattern, bool ignoreCase = false);

}  // namespace tavlo
