// Number texts of the EBC control: decimal with a leading blank when not negative, and
// upper-case hexadecimal without leading zeros.
#pragma once

#include <cstdint>
#include <string>

namespace vrel {

// 5 gives " 5", -5 gives "-5".
std::string num(int64_t value);
// 0 gives "0", 10 gives "A"; a negative 32-bit value gives its 8-digit two's complement.
std::string hex(int32_t value);

}  // namespace vrel
