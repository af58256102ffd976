// The parity setting of the motor link, as callers pass it.
#pragma once

#include <cstdint>

namespace dri {

enum enum_parity : uint8_t { dri_none = 0, dri_odd = 1, dri_even = 2, dri_mark = 3, dri_space = 4 };

}  // namespace dri
