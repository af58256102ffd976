// The bits of a motor's status word (the decimal reply to "RW") with their texts, the three
// values that only select letters of a reset, and the names of the eight servo gains.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace korrin {

namespace MotorStatusWordBits {
inline constexpr int16_t Bt = 0;   // trajectory in progress
inline constexpr int16_t Br = 1;   // historical right limit
inline constexpr int16_t Bl = 2;   // historical left limit
inline constexpr int16_t Bi = 3;   // index report available
inline constexpr int16_t Bw = 4;   // wraparound
inline constexpr int16_t Be = 5;   // excessive position error
inline constexpr int16_t Bh = 6;   // excessive temperature
inline constexpr int16_t Bo = 7;   // motor off
inline constexpr int16_t Bx = 8;   // hardware index input
inline constexpr int16_t Bp = 9;   // right limit
inline constexpr int16_t Bm = 10;  // left limit
inline constexpr int16_t Bd = 11;  // user math overflow
inline constexpr int16_t Bu = 12;  // user array index range error
inline constexpr int16_t Bs = 13;  // syntax error
inline constexpr int16_t Ba = 14;  // over current state
inline constexpr int16_t Bk = 15;
// No bits of the word: they only select letters of Reset.
inline constexpr int16_t Bb = 101;
inline constexpr int16_t Bc = 102;
inline constexpr int16_t BF = 103;
}  // namespace MotorStatusWordBits

// The texts of bits 0 to 15, in bit order (bits 14 and 15 share one text).
inline constexpr std::array<std::string_view, 16> kStatusBitTexts = {
    "Bt - Trajectory in progress",
    "Br - Historical right limit",
    "Bl - Historical left limit",
    "Bi - Index report available",
    "Bw - Wraparound",
    "Be - Excessive position error",
    "Bh - Excessive temperature",
    "Bo - Motor off",
    "Bx - Hardware index input",
    "Bp - Right limit",
    "Bm - Left limit",
    "Bd - User math overflow",
    "Bu - User array index range error",
    "Bs - Syntax error",
    "Ba - Over current state",
    "Bk - Over current state",
};

// The names of the gains KP (1) to KG (8); entry 0 names none.
inline constexpr std::array<std::string_view, 9> kGainNames = {"",   "KP", "KI", "KD", "KL",
                                                               "KS", "KV", "KA", "KG"};

}  // namespace korrin
