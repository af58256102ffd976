// The engine's one exception type: an engine code from the fixed table of 38 codes, a message
// and the motor address the failure concerns. Every layer of the engine throws it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dri {

// Engine codes, as callers see them in the low 16 bits of an error's help context.
namespace EngineCode {
inline constexpr int32_t NoError = 0;
inline constexpr int32_t Unexpected = 1;
inline constexpr int32_t CannotOpenPort = 2;
inline constexpr int32_t CannotSetTimeout = 3;
inline constexpr int32_t CannotEstablishLink = 4;
inline constexpr int32_t NoResponse = 5;
inline constexpr int32_t NoEcho = 6;
inline constexpr int32_t InvalidEcho = 7;
inline constexpr int32_t PortNotOpen = 8;
inline constexpr int32_t CharacterOverrun = 9;
inline constexpr int32_t InputOverflow = 10;
inline constexpr int32_t ParityError = 11;
inline constexpr int32_t FramingError = 12;
inline constexpr int32_t BreakCondition = 13;
inline constexpr int32_t IoError = 14;
inline constexpr int32_t OutputOverflow = 15;
inline constexpr int32_t UnknownCommError = 16;
inline constexpr int32_t ReadError = 17;
inline constexpr int32_t WriteError = 18;
inline constexpr int32_t InvalidData = 19;
inline constexpr int32_t InvalidTimeDelta = 20;
inline constexpr int32_t MotorInvalidTimeDelta = 21;
inline constexpr int32_t MotorInvalidPosDelta = 22;
inline constexpr int32_t MotorInvalidDataSpace = 23;
inline constexpr int32_t MotorBufferOverflow = 24;
inline constexpr int32_t MotorBufferUnderflow = 25;
inline constexpr int32_t MotorHostModeFailed = 26;
inline constexpr int32_t MotorCannotGetStatus = 27;
inline constexpr int32_t DifferentSampleRates = 28;
inline constexpr int32_t MotorHostModeNotSupported = 29;
inline constexpr int32_t HostModeNotInitialized = 30;
inline constexpr int32_t OutOfMemory = 31;
inline constexpr int32_t MoreThanOneMotor = 32;
inline constexpr int32_t NoMoreErrors = 33;
inline constexpr int32_t CannotOpenFile = 34;
inline constexpr int32_t CannotWriteFile = 35;
inline constexpr int32_t NoEeprom = 36;
inline constexpr int32_t InvalidOperationMode = 37;
inline constexpr int32_t Count = 38;
}  // namespace EngineCode

class CDRIException {
 public:
  // Without a message the text comes from the code table, with "%d" filled from the motor
  // field; a code outside the table has an empty message.
  explicit CDRIException(int32_t code, std::optional<std::string> message = std::nullopt,
                         int32_t motor = 0);
  CDRIException(int32_t code, int32_t motor) : CDRIException(code, std::nullopt, motor) {}

  const std::string& message() const { return message_; }
  int32_t code() const { return code_; }
  // The motor address, 0 when none; for code 18 the system error number of the failed write.
  int32_t motor() const { return motor_; }

  // The table text of a code with "%d" filled in; empty outside 0..37.
  static std::string tableMessage(int32_t code, int32_t motor);

 private:
  std::string message_;
  int32_t code_;
  int32_t motor_;
};

}  // namespace dri
