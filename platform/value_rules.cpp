// Rounding, numeric parsing and number formatting of the Basic run time.
#include "platform/value_rules.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/automation_error.h"
#include "platform/number_text.h"
#include "platform/whole_number.h"

namespace tavlo {

double roundHalfEven(double value) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even by default;
  // compute explicitly so a caller that changed the mode cannot change our results.
  const double floorValue = std::floor(value);
  const double diff = value - floorValue;
  if (diff < 0.5) return floorValue;
  if (diff > 0.5) return floorValue + 1.0;
  return std::fmod(floorValue, 2.0) == 0.0 ? floorValue : floorValue + 1.0;
}

int16_t toInt16(double value) {
  // Rounded first, then checked: -32768.5 rounds to -32768 and fits, 32767.5 rounds to 32768
  // and overflows. The comparison runs before the cast so NaN and huge values never reach it.
  if (!(value >= -32768.5 && value < 32767.5)) throw AutomationError(ErrorNumber::Overflow);
  return static_cast<int16_t>(roundHalfEven(value));
}

int32_t toInt32(double value) {
  return roundToInt32(value);
}

std::optional<int64_t> toInt64(double value) {
  // 2^63 is the first double beyond the range; every double below it converts exactly.
  const double rounded = roundHalfEven(value);
  if (!(rounded >= -0x1p63 && rounded < 0x1p63)) return std::nullopt;
  return static_cast<int64_t>(rounded);
}

namespace {

bool isBlankForVal(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}

int digitValue(char c, int base) {
  int d = -1;
  if (c >= '0' && c <= '9')
    d = c - '0';
  else if (c >= 'a' && c <= 'f')
    d = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F')
    d = c - 'A' + 10;
  return d < base ? d : -1;
}

// Reads "&H..." or "&O..." (or "&..." octal) at the start of text; the value is typed as Basic
// types such literals: 16-bit when the digits fit in 16 bits, else 32-bit, two's complement.
size_t readRadixLiteral(std::string_view text, double& out) {
  if (text.size() < 2 || text[0] != '&') return 0;
  int base = 8;
  size_t pos = 1;
  if (text[1] == 'h' || text[1] == 'H') {
    base = 16;
    pos = 2;
  } else if (text[1] == 'o' || text[1] == 'O') {
    pos = 2;
  }
  uint64_t value = 0;
  size_t digits = 0;
  while (pos < text.size()) {
    const int d = digitValue(text[pos], base);
    if (d < 0) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
    if (value > 0xFFFFFFFFull) throw AutomationError(ErrorNumber::Overflow);
    ++pos;
    ++digits;
  }
  if (digits == 0) {
    out = 0;
    return pos;
  }
  if (value <= 0xFFFF)
    out = static_cast<int16_t>(static_cast<uint16_t>(value));
  else
    out = static_cast<int32_t>(static_cast<uint32_t>(value));
  return pos;
}

// Reads a decimal number at the start of text (sign, digits, fraction, exponent E or D).
// Returns the count of characters used; 0 when no digit was read.
size_t readDecimal(std::string_view text, double& out) {
  std::string buffer;
  size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) buffer += text[pos++];
  size_t mantissaDigits = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
    buffer += text[pos++];
    ++mantissaDigits;
  }
  if (pos < text.size() && text[pos] == '.') {
    buffer += text[pos++];
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      buffer += text[pos++];
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) {
    out = 0;
    return 0;
  }
  if (pos < text.size() &&
      (text[pos] == 'e' || text[pos] == 'E' || text[pos] == 'd' || text[pos] == 'D')) {
    size_t expPos = pos + 1;
    std::string exponent = "e";
    if (expPos < text.size() && (text[expPos] == '+' || text[expPos] == '-')) {
      exponent += text[expPos++];
    }
    size_t expDigits = 0;
    while (expPos < text.size() && text[expPos] >= '0' && text[expPos] <= '9') {
      exponent += text[expPos++];
      ++expDigits;
    }
    if (expDigits > 0) {
      buffer += exponent;
      pos = expPos;
    }
  }
  // With ".", whatever locale the process runs under (Qt takes the user's, where the point may
  // be a comma). The scan above took a decimal form only, so it always reads.
  out = parseDecimal(buffer).value();
  return pos;
}

}  // namespace

double val(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (!isBlankForVal(c)) compact += c;
  }
  double result = 0;
  if (!compact.empty() && compact[0] == '&') {
    readRadixLiteral(compact, result);
  } else {
    readDecimal(compact, result);
  }
  return result;
}

bool parseNumber(std::string_view text, double& out) {
  text = trimBlanks(text);
  while (!text.empty() && (text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() && (text.back() == '\t'))
    text.remove_suffix(1);
  if (text.empty()) return false;
  size_t used = 0;
  try {
    used = text[0] == '&' ? readRadixLiteral(text, out) : readDecimal(text, out);
  } catch (const AutomationError&) {
    return false;
  }
  return used > 0 && used == text.size() && std::isfinite(out);
}

std::string_view trimLeadingBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  return text;
}

std::string_view trimTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

std::string_view trimBlanks(std::string_view text) {
  return trimTrailingBlanks(trimLeadingBlanks(text));
}

namespace {

// Formats with the given count of significant digits in Basic's style.
std::string numberToText(double value, int digitCount) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return "0";
  const SignificantDigits decimal = significantDigits(value, digitCount);
  const int exponent = decimal.exponent;
  const bool negative = value < 0;
  std::string digits = decimal.digits;
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();

  std::string out = negative ? "-" : "";
  if (exponent >= digitCount || exponent < -4) {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += exp;
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exponent - 1), '0');
    out += digits;
  } else {
    const size_t intDigits = static_cast<size_t>(exponent) + 1;
    if (digits.size() <= intDigits) {
      out += digits;
      out.append(intDigits - digits.size(), '0');
    } else {
      out.append(digits, 0, intDigits);
      out += '.';
      out.append(digits, intDigits, std::string::npos);
    }
  }
  return out;
}

}  // namespace

std::string doubleToText(double value) {
  return numberToText(value, 15);
}

std::string singleToText(float value) {
  return numberToText(static_cast<double>(value), 7);
}

}  // namespace tavlo
