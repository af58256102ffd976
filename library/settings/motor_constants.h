// Constants of the motors and slides: motor type bits, the indices of the servo gains, the chain's
// size, the defaults of jogging and homing moves, input and output counts and the results of a
// Tamble actuator's own calibration.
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
// The index that addresses every motor at once, and the most motors a chain holds.
inline constexpr int16_t MOTOR_ALL = 0;
inline constexpr int16_t MAX_MOTORS = 8;
// Encoder counts per motor revolution.
inline constexpr int16_t MOTOR_ENCODER_COUNT = 4000;
// Native speed and acceleration of a move that names none, and of the slow homing search.
inline constexpr int32_t DEFAULT_JOG_SPEED = 500000;
inline constexpr int32_t DEFAULT_JOG_ACCELERATION = 100;
inline constexpr int32_t DEFAULT_HOME_SPEED = 10000;
inline constexpr int32_t DEFAULT_HOME_ACCELERATION = 100;
// How far away (counts) an emulated velocity move heads: the motors stay in position mode.
inline constexpr int32_t VELOCITY_MODE_TARGET = 10000000;
// Outputs of a Drivon motor and of a Tamble actuator; inputs of either.
inline constexpr int16_t TYPE_DV_OUTPUTS = 6;
inline constexpr int16_t TYPE_TB_OUTPUTS = 10;
inline constexpr int16_t MAX_INPUTS = 12;
// Results of a Tamble actuator's calibration ("RCALIBRATE").
inline constexpr int16_t TYPE_TB_CALIBRATION_VD_OK = 0;
inline constexpr int16_t TYPE_TB_CALIBRATION_VD_NONE = 1;
inline constexpr int16_t TYPE_TB_CALIBRATION_VD_FAIL_SENSOR = 2;
inline constexpr int16_t TYPE_TB_CALIBRATION_VD_FAIL_MOTION = 3;
inline constexpr int16_t TYPE_TB_CALIBRATION_VD_FAIL_NVWRITE = 4;
}  // namespace MotorConstants

}  // namespace korrin
