// Constants of the motors and slides: motor type bits, the indices of the servo gains and the
// largest chain.
#pragma once

#include <cstdint>

namespace korrin {

namespace MotorConstants {
// Motor type bits of a slide.
inline constexpr int16_t TYPE_DV = 1;  // integrated servo motor
inline constexpr int16_t TYPE_VD = 2;  // electric cylinder
inline constexpr int16_t TYPE_OZ = 4;  // electric rotary actuator
inline constexpr int16_t TYPE_TB = 6;  // mask of the Tamble family (VD and OZ)
// Indices of the servo gains in a motor record.
inline constexpr int16_t KP = 1;
inline constexpr int16_t KI = 2;
inline constexpr int16_t KD = 3;
inline constexpr int16_t KL = 4;
inline constexpr int16_t KS = 5;
inline constexpr int16_t KV = 6;
inline constexpr int16_t KA = 7;
inline constexpr int16_t KG = 8;
// The most motors a chain holds.
inline constexpr int16_t MAX_MOTORS = 8;
}  // namespace MotorConstants

}  // namespace korrin
