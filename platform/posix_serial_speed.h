// Line rates off the standard list of termios, set through Linux's arbitrary-rate interface
// (termios2 with BOTHER). Kept in a unit of its own: the kernel's termios2 header and the C
// library's termios.h cannot be included together.
#pragma once

#include <cstdint>
#include <optional>

namespace tavlo {

// Sets both directions of the terminal to the rate, leaving every other setting as it is; false
// when the device refuses the call.
bool setArbitraryLineRate(int fd, int32_t rate);
// The output rate the terminal holds now, in bits per second; nullopt when it cannot be read.
std::optional<int32_t> lineOutputRate(int fd);

}  // namespace tavlo
