// Currency arithmetic done on the scaled 64-bit amount (the value times 10,000), so decimal
// amounts stay exact: reading decimal text, products, whole parts and rounding. Results that
// leave the range raise overflow (6).
#pragma once

#include <cstdint>
#include <string_view>

namespace tavlo::basic {

inline constexpr int64_t kCurrencyScale = 10000;

// Reads plain decimal text ("-12.3456", " 0.1 ") exactly, digits past the fourth decimal
// rounded half to even. False when the text is not of that form (exponents, "&H", words);
// overflow (6) when the amount is out of range.
bool parseCurrencyText(std::string_view text, int64_t& scaled);

// The product of two amounts, rounded half to even at the fourth decimal.
int64_t currencyMultiply(int64_t a, int64_t b);

// Int (toward minus infinity) and Fix (toward zero) of an amount.
int64_t currencyWholePart(int64_t scaled, bool floorIt);

// Round(amount, digits) for 0..4 digits, halves to even.
int64_t currencyRound(int64_t scaled, int digits);

}  // namespace tavlo::basic
