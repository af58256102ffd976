// Conversion of a double to a 32-bit whole number by the run time's rules, inline for the loops
// that convert millions of values (the path geometry rounds every point); toInt32
// (value_rules.h) is this function.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/automation_error.h"

namespace tavlo {

// The doubles that round into the 32-bit range: from kLowestToInt32 up to, not including,
// kBeyondInt32.
inline constexpr double kLowestToInt32 = -2147483648.5;
inline constexpr double kBeyondInt32 = 2147483647.5;
// Adding 1.5 x 2^52 carries a double of that range to where the doubles are the whole numbers,
// so the sum is the value rounded to a whole number, halves to even, as IEEE arithmetic rounds
// (the program never changes the rounding mode); taking the constant off again is exact. Two
// additions in place of a floor and a comparison of the fraction: the path geometry rounds every
// point.
inline constexpr double kToWhole = 0x1.8p52;
static_assert(std::numeric_limits<double>::is_iec559);

inline bool roundsIntoInt32(double value) {
  return (value >= kLowestToInt32) & (value < kBeyondInt32);
}

// The rounding of roundToInt32 for a value known to round into the range.
[[gnu::always_inline]] inline int32_t roundIntoInt32(double value) {
  return static_cast<int32_t>((value + kToWhole) - kToWhole);
}

// Halves to the even neighbour, then the range check: a rounded value outside the 32-bit range,
// and NaN, fail with overflow (6).
[[gnu::always_inline]] inline int32_t roundToInt32(double value) {
  if (!roundsIntoInt32(value)) throwAutomationError(ErrorNumber::Overflow);
  return roundIntoInt32(value);
}

}  // namespace tavlo
