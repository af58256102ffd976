// Reading numbers from reply lines.
#include "engine/reply_numbers.h"

#include <limits>

#include "platform/number_text.h"

namespace dri {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int32_t replyInteger(std::string_view reply) {
  size_t i = 0;
  while (i < reply.size() && isBlank(reply[i]))
    ++i;
  bool negative = false;
  // At most one sign is taken, and a space after it is not skipped, so "+-5" and "- 5" both give
  // 0.
  if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) negative = reply[i++] == '-';
  int64_t value = 0;
  for (; i < reply.size() && isDigit(reply[i]); ++i) {
    value = value * 10 + (reply[i] - '0');
    // The bound is 2147483648, one past the maximum, so that -2147483648 is still read in full.
    // Longer runs stop here, well before int64_t could overflow: "99999999999" leaves the loop at
    // 9999999999 and is clamped to 2147483647 below.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) break;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

double leadingDecimal(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isBlank(text[i]))
    ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  for (; i < text.size() && isDigit(text[i]); ++i)
    ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    for (; i < text.size() && isDigit(text[i]); ++i)
      ++digits;
  }
  // Digits on both sides of the point are counted together, so "5." and ".5" are numbers while "."
  // and "-" give 0.
  if (digits == 0) return 0.0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    // The exponent is looked at through j, and i moves only once a digit is found. "2e+" therefore
    // reads as 2 instead of failing as a whole.
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j]))
        ++j;
      i = j;
    }
  }
  // Only the validated decimal prefix is read, so no hexadecimal, "inf" or "nan".
  return tavlo::parseDecimal(text.substr(start, i - start)).value_or(0.0);
}

}  // namespace dri
