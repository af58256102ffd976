// The eight servo gains as the motors' servo loop takes them: the range of each, and the checks
// that decide whether a set of stored gains may be sent to a motor.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace korrin {

struct ServoGainRange {
  int32_t lowest;
  int32_t highest;
};

// The range of each gain, KP (1) to KG (8) at index which - 1. A motor given a gain outside its
// range (a sample rate KS of 0, above all) no longer holds its position.
inline constexpr std::array<ServoGainRange, 8> kServoGainRanges = {{
    {0, 32767},           // KP
    {0, 32767},           // KI
    {0, 32767},           // KD
    {0, 32767},           // KL
    {1, 255},             // KS
    {0, 65535},           // KV
    {0, 65535},           // KA
    {-8388608, 8388607},  // KG
}};

// Gains KP to KG in the order of the motor records.
using ServoGains = std::array<int32_t, 8>;

// A motor record whose gains were never set holds 0 for every gain (a fresh settings file's
// records do): such a set is no gains at all, and the motor keeps its own.
bool servoGainsNeverSet(std::span<const int32_t, 8> gains);

// The number (KP 1 to KG 8) of the first gain outside its range, if any.
std::optional<int16_t> firstServoGainOutOfRange(std::span<const int32_t, 8> gains);

}  // namespace korrin
