// The servo gains' ranges and the checks of a stored set.
#include "library/motorlink/servo_gains.h"

#include <algorithm>

namespace korrin {

bool servoGainsNeverSet(std::span<const int32_t, 8> gains) {
  return std::ranges::all_of(gains, [](int32_t gain) { return gain == 0; });
}

std::optional<int16_t> firstServoGainOutOfRange(std::span<const int32_t, 8> gains) {
  for (size_t i = 0; i < gains.size(); ++i)
    if (gains[i] < kServoGainRanges[i].lowest || gains[i] > kServoGainRanges[i].highest)
      return static_cast<int16_t>(i + 1);
  return std::nullopt;
}

}  // namespace korrin
