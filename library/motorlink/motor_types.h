// The motor families by the type bits of a motor's slide: a Drivon motor has bit 1, a Tamble
// actuator bit 2 or bit 4; a type of 0 (none could be read) is neither.
#pragma once

#include <cstdint>

#include "library/settings/motor_constants.h"

namespace korrin {

inline bool isDrivonType(int16_t type) {
  return (type & MotorConstants::TYPE_DV) != 0;
}

inline bool isTambleType(int16_t type) {
  return (type & MotorConstants::TYPE_TB) != 0;
}

}  // namespace korrin
