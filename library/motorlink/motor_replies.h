// The conversions of motor replies by the platform's value rules: a reply that is no number
// fails with type mismatch (13), a whole number beyond its range with overflow (6), and halves
// round to the even neighbour ("2.5" gives 2, "3.5" gives 4).
#pragma once

#include <cstdint>
#include <string_view>

namespace korrin {

double replyToDouble(std::string_view reply);
int32_t replyToInt32(std::string_view reply);
int16_t replyToInt16(std::string_view reply);

}  // namespace korrin
