// The engine's code table and exception.
#include "engine/dri_exception.h"

#include <array>
#include <string_view>

namespace dri {
namespace {

// Turns engine codes into message texts and builds the exception that carries them. The code
// itself is the index into this table, so the order of the strings must follow the EngineCode
// constants: inserting one in the middle shifts every later message. The constructor goes through
// tableMessage only when its caller supplies no text.
constexpr std::array<std::string_view, EngineCode::Count> kMessages = {
    "No Error!",
    "An unexpected exception occurred in the Engine!",
    "Cannot open serial port!",
    "Cannot set timeout for serial port!",
    "Cannot establish a link to Motors!",
    "No response received!",
    "No echo response received!",
    "Invalid echo response received!",
    "The serial port in not open!",
    "A character-buffer overrun was detected!",
    "An input buffer overflow has occurred!",
    "The hardware detected a parity error!",
    "The hardware detected a framing error!",
    "The hardware detected a break condition!",
    "An I/O error occurred!",
    "Output buffer overflowed!",
    "An unknown communication Error occurred!",
    "Error reading from serial port!",
    "Error(%d) writing to serial port!",
    "Invalid Data!",
    "Invalid Time Delta!",
    "Motor(%d):Invalid Time Delta!",
    "Motor(%d):Invalid Pos. Delta!",
    "Motor(%d):Invalid data space!",
    "Motor(%d):Buffer overflow!",
    "Motor(%d):Buffer underflow!",
    "Motor(%d):Host Mode failed!",
    "Motor(%d):Cannot get status!",
    "The motors have different sample rates!",
    "Motor(%d):Host Mode not supported!",
    "Host Mode not initialized!",
    "Out of memory!",
    "Cannot get data from more than one motor!",
    "No more errors/warnings!",
    "Can not open the file specified!",
    "Can not open the file to write!",
    "The motor has no EEPROM!",
    "Invalid operation Mode!",
};

}  // namespace

std::string CDRIException::tableMessage(int32_t code, int32_t motor) {
  // Count itself is refused too, so 37 is the last code that reaches the table.
  if (code < 0 || code >= EngineCode::Count) return {};
  std::string text(kMessages[static_cast<size_t>(code)]);
  const size_t placeholder = text.find("%d");
  // Only the first placeholder is filled: code 18 with motor 5 gives "Error(5) writing to serial
  // port!". A text without one ignores the motor.
  if (placeholder != std::string::npos) text.replace(placeholder, 2, std::to_string(motor));
  return text;
}

// A supplied message is kept as it is, even when empty, and gets no placeholder filling.
CDRIException::CDRIException(int32_t code, std::optional<std::string> message, int32_t motor)
    : message_(message ? std::move(*message) : tableMessage(code, motor)),
      code_(code),
      motor_(motor) {}

}  // namespace dri
