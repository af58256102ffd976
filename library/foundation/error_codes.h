// The library's error codes and the one way its routines raise them.
#pragma once

#include <cstdint>
#include <string>

namespace korrin {

// The numbers that the library's raised errors carry, as callers test them.
namespace ErrorCodes {
inline constexpr int32_t OPEN_PORT_FAILED = 1;
inline constexpr int32_t FILE_IO_FAILED = 2;
inline constexpr int32_t NO_MOTORS_DETECTED = 3;
inline constexpr int32_t SET_BAUDRATE_FAILED = 4;
inline constexpr int32_t CLOSE_PORT_FAILED = 5;
inline constexpr int32_t NO_LIMIT_SWITCH = 6;
inline constexpr int32_t NO_INDEX_PULSE = 7;
inline constexpr int32_t MOTION_INTERRUPTED = 8;
inline constexpr int32_t DATABASE_ERROR = 9;
inline constexpr int32_t MOTOR_SERVO_OFF = 10;
inline constexpr int32_t INVALID_ARGUMENTS = 11;
inline constexpr int32_t HMI_ERROR = 12;
inline constexpr int32_t USER_INTERRUPTION = 14;
inline constexpr int32_t OPEN_CONNECTION_FAILED = 101;
}  // namespace ErrorCodes

// The source text of the errors that the library raises.
inline constexpr const char* kErrorSource = "korrin";

// Raises a library error: a tavlo::AutomationError with the code itself as its number, the
// description, the library as its source, and no help file or help context.
[[noreturn]] void raiseError(int32_t code, std::string description);

}  // namespace korrin
