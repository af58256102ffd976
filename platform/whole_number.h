// Conversion of a double to a 32-bit whole number by the run time's rules, inline for the loops
// that convert millions of values (the path geometry rounds every point); toInt32
// (value_rules.h) is this function.
#pragma once

#include <cstdint>

#include "platform/automation_error.h"

namespace tavlo {

// Halves to the even neighbour, then the range check: a rounded value outside the 32-bit range,
// and NaN, fail with overflow (6).
inline int32_t roundToInt32(double value) {
  if (!(value >= -2147483648.5 && value < 2147483647.5))
    throw AutomationError(ErrorNumber::Overflow);
  // In this range the whole part converts exactly and the fraction is exact.
  int64_t whole = static_cast<int64_t>(value);
  if (static_cast<double>(whole) > value) --whole;
  const double fraction = value - static_cast<double>(whole);
  if (fraction > 0.5 || (fraction == 0.5 && (whole & 1) != 0)) ++whole;
  return static_cast<int32_t>(whole);
}

}  // namespace tavlo
