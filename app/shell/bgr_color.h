// Colours as the windows' stored values write them: &HBBGGRR, red in the low byte, so &HFF0000 is
// blue and &HFF is red.
#pragma once

#include <QColor>
#include <cstdint>

namespace tavlo::shell {

// The colour of a &HBBGGRR value (bits above the 24 colour bits are ignored).
constexpr QColor bgrColor(uint32_t value) {
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

// The &HBBGGRR value of a colour.
inline uint32_t bgrValue(const QColor& color) {
  return static_cast<uint32_t>(color.red()) | (static_cast<uint32_t>(color.green()) << 8) |
         (static_cast<uint32_t>(color.blue()) << 16);
}

}  // namespace tavlo::shell
