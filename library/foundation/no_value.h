// The library's marker for an argument that was not given.
#pragma once

#include <cstdint>

namespace korrin {

// Stands for "not given" wherever the library takes a 16-bit unit, index or flag.
inline constexpr int16_t NO_VALUE = -31913;

}  // namespace korrin
