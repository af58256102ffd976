// Conversion of a double to a 32-bit whole number by the run time's rules, inline for the loops
// that convert millions of values (the path geometry rounds every point); toInt32
// (value_rules.h) is this function.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/automation_error.h"

namespace tavlo {

// Halves to the even neighbour, then the range check: a rounded value outside the 32-bit range,
// and NaN, fail with overflow (6).
[[gnu::always_inline]] inline int32_t roundToInt32(double value) {
  if (!(value >= -2147483648.5 && value < 2147483647.5))
    throwAutomationError(ErrorNumber::Overflow);
  // Adding 1.5 x 2^52 carries the value to where the doubles are the whole numbers, so the sum is
  // the value rounded to a whole number, halves to even, as IEEE arithmetic rounds (the program
  // never changes the rounding mode); taking the constant off again is exact. Two additions in
  // place of a floor and a comparison of the fraction: the path geometry rounds every point.
  static_assert(std::numeric_limits<double>::is_iec559);
  constexpr double kToWhole = 0x1.8p52;
  return static_cast<int32_t>((value + kToWhole) - kToWhole);
}

}  // namespace tavlo
