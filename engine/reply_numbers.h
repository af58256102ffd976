// Numbers read from the start of a motor's reply line.
#pragma once

#include <cstdint>
#include <string_view>

namespace dri {

// Leading white space skipped, an optional sign, the digits up to the first other character;
// no digits give 0. Values beyond 32 bits are held at the nearest limit.
int32_t replyInteger(std::string_view reply);

// The decimal number (digits, an optional fraction and exponent) at the start of the text after
// white space and an optional sign; 0 when there is none.
double leadingDecimal(std::string_view text);

}  // namespace dri
