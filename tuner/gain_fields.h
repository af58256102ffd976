// The eight servo gains as the main dialog shows them: their order, labels and the range each
// must lie in when the dialog's fields are taken over.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tuner {

struct GainField {
  // The motor's name of the gain.
  const char* name;
  const char* label;
  int32_t minimum;
  int32_t maximum;
};

// In the dialog's order.
inline constexpr std::array<GainField, 8> kGainFields = {{
    {"KP", "(Proportional coefficient) K&P:", 0, 32767},
    {"KI", "(Integral coefficient)  K&I:", 0, 32767},
    {"KD", "(Differential coefficient) K&D:", 0, 32767},
    {"KL", "(Integral limit) K&L:", 0, 32767},
    {"KS", "(Differential sample rate) K&S:", 1, 255},
    {"KV", "(Velocity feed forward) K&V:", 0, 65535},
    {"KA", "(Acceleration feed forward) K&A:", 0, 65535},
    {"KG", "(Gravitational coefficient) K&G:", -8388608, 8388607},
}};

// The gains in the order of kGainFields.
using Gains = std::array<int32_t, kGainFields.size()>;
// Before any gain was read: all 0, but KS, which is 1.
inline constexpr Gains kInitialGains = {0, 0, 0, 0, 1, 0, 0, 0};

// The decimal value at the start of a text, as a motor's reply or a sample holds it (blanks and
// a sign allowed before the digits, a value beyond 32 bits taken at its end); 0 when the text
// starts with no number.
int32_t numberAtStart(std::string_view reply);

}  // namespace tuner
