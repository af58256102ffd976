// FixedRemainder: the remainder of a 32-bit whole number by a divisor fixed when a program is
// compiled (x Mod 1000), worked out by two multiplications instead of a division.
#pragma once

#include <cstdint>

namespace tavlo::basic {

// Exactly a % divisor for every 32-bit a: the sign of a, the size of |a| mod |divisor|. The
// reciprocal of |divisor| is scaled to 64 bits once; the low 64 bits of reciprocal * |a| are
// then the fraction of |a| / |divisor|, and the fraction times |divisor| is the remainder.
// Divisor 0 is not taken (the caller raises division by zero first).
class FixedRemainder {
 public:
  FixedRemainder() = default;
  explicit FixedRemainder(int32_t divisor)
      : divisor_(magnitude(divisor)), reciprocal_(UINT64_MAX / divisor_ + 1) {}

  int32_t of(int32_t a) const {
    const uint64_t fraction = reciprocal_ * magnitude(a);
    const auto remainder =
        static_cast<uint32_t>((static_cast<unsigned __int128>(fraction) * divisor_) >> 64);
    return a < 0 ? -static_cast<int32_t>(remainder) : static_cast<int32_t>(remainder);
  }

 private:
  static uint32_t magnitude(int32_t v) {
    return v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  }

  uint32_t divisor_ = 1;
  uint64_t reciprocal_ = 0;
};

}  // namespace tavlo::basic
