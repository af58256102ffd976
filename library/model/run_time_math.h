// Arithmetic with the run time's fault rules: 32-bit sums and differences that overflow, divisions
// by zero and doubles that leave the finite range raise the errors scripts expect.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/automation_error.h"

namespace korrin {

// a - b as a 32-bit signed integer; overflow (6) outside its range.
inline int32_t checkedDifference(int32_t a, int32_t b) {
  const int64_t d = static_cast<int64_t>(a) - b;
  if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
    tavlo::throwAutomationError(tavlo::ErrorNumber::Overflow);
  return static_cast<int32_t>(d);
}

// a + b as a 32-bit signed integer; overflow (6) outside its range.
inline int32_t checkedSum(int32_t a, int32_t b) {
  const int64_t s = static_cast<int64_t>(a) + b;
  if (s < std::numeric_limits<int32_t>::min() || s > std::numeric_limits<int32_t>::max())
    tavlo::throwAutomationError(tavlo::ErrorNumber::Overflow);
  return static_cast<int32_t>(s);
}

// A double result that is not finite is the run time's overflow (6).
inline double checkedFinite(double value) {
  if (!std::isfinite(value)) tavlo::throwAutomationError(tavlo::ErrorNumber::Overflow);
  return value;
}

// a / b: division by zero (11) for a zero divisor, overflow (6) when the dividend is zero too or
// the quotient is not finite.
inline double checkedDivide(double a, double b) {
  if (b == 0.0) {
    tavlo::throwAutomationError(a == 0.0 ? tavlo::ErrorNumber::Overflow
                                         : tavlo::ErrorNumber::DivisionByZero);
  }
  return checkedFinite(a / b);
}

}  // namespace korrin
