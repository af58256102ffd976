// Exact Currency arithmetic on scaled amounts.
#include "basic/currency.h"

#include "basic/value_ops.h"
#include "platform/automation_error.h"

namespace tavlo::basic {

namespace {

// Divides by a positive divisor, rounding the quotient half to even.
__int128 divideHalfEven(__int128 value, __int128 divisor) {
  __int128 quotient = value / divisor;
  __int128 remainder = value % divisor;
  // C++ division truncates toward zero, so a negative remainder is turned into a floored quotient
  // with a remainder from 0 to divisor - 1. For -5 / 2, quotient -2 and remainder -1 become -3 and
  // 1: a tie, and the odd -3 goes up to -2.
  if (remainder < 0) {
    remainder += divisor;
    --quotient;
  }
  const __int128 twice = remainder * 2;
  if (twice > divisor || (twice == divisor && (quotient & 1) != 0)) ++quotient;
  return quotient;
}

int64_t checkedAmount(__int128 scaled) {
  if (scaled > INT64_MAX || scaled < INT64_MIN) raiseError(ErrorNumber::Overflow);
  return static_cast<int64_t>(scaled);
}

}  // namespace

bool parseCurrencyText(std::string_view text, int64_t& scaled) {
  size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
      ++i;
  };
  skipBlanks();
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  __int128 amount = 0;  // scaled by 10^(fraction digits read, at most 5)
  int digits = 0;
  int fractionDigits = 0;
  bool sticky = false;  // non-zero digits beyond the fifth decimal
  bool tooLarge = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (!tooLarge) amount = amount * 10 + (text[i] - '0');
    // Stops the growth well before 128 bits run out, leaving room for the five decimals still to
    // come. Later digits are still consumed so the form check sees the whole text.
    if (amount > (__int128{1} << 100)) tooLarge = true;
    ++digits;
    ++i;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      if (fractionDigits < 5) {
        if (!tooLarge) amount = amount * 10 + (text[i] - '0');
        ++fractionDigits;
      } else if (text[i] != '0') {
        sticky = true;
      }
      ++digits;
      ++i;
    }
  }
  skipBlanks();
  if (digits == 0 || i != text.size()) return false;
  // Raised only after the form check, so long malformed text returns false instead of overflowing.
  if (tooLarge) raiseError(ErrorNumber::Overflow);
  // Scale to five decimals, then round the fifth away.
  for (int k = fractionDigits; k < 5; ++k)
    amount *= 10;
  // "1.23445" arrives as 123445: result 12344 and last 5, a tie that stays at the even 12344.
  // "1.234450001" sets sticky and gives 12345.
  __int128 result = amount / 10;
  const int last = static_cast<int>(amount % 10);
  if (last > 5 || (last == 5 && (sticky || (result & 1) != 0))) ++result;
  scaled = checkedAmount(negative ? -result : result);
  return true;
}

int64_t currencyMultiply(int64_t a, int64_t b) {
  return checkedAmount(divideHalfEven(static_cast<__int128>(a) * b, kCurrencyScale));
}

int64_t currencyWholePart(int64_t scaled, bool floorIt) {
  int64_t whole = scaled / kCurrencyScale;  // toward zero
  // -1.5 is -15000, which truncates to -1 and is floored to -2. Close to the lowest amount this
  // step can leave the range, hence the check below.
  if (floorIt && scaled < 0 && scaled % kCurrencyScale != 0) --whole;
  return checkedAmount(static_cast<__int128>(whole) * kCurrencyScale);
}

int64_t currencyRound(int64_t scaled, int digits) {
  if (digits >= 4) return scaled;
  __int128 unit = 1;
  for (int k = digits; k < 4; ++k)
    unit *= 10;
  // Two digits make unit 100: 123450 (12.345) divides to the tie 1234.5, goes to the even 1234 and
  // comes back as 123400.
  return checkedAmount(divideHalfEven(scaled, unit) * unit);
}

}  // namespace tavlo::basic
