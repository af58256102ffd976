// How a motor object learns its type bits, shared by the real and the simulated motor: the type
// of the slide fitted to the motor record at the motor's chain index, read once and kept, and
// the family name shown for it.
#pragma once

#include <cstdint>
#include <string>

namespace korrin {

// The kept type, or, while cache holds NO_VALUE, the type of the slide of the record at the
// motor's index, then kept in cache. A failure (no configuration, no such record, a record
// without a slide) is logged as "Failed to get type for motor <name> -><description>" at Error
// level and gives 0; the cache stays NO_VALUE, so the next use reads again.
int16_t cachedMotorType(int16_t& cache, int32_t index, const std::string& name);

// "Drivon" for 1, "Vandry" for 2, "Oskel" for 4, otherwise "Motor".
std::string motorTypeName(int16_t type);

}  // namespace korrin
