// The error codes of the link and their message texts.
#include "tuner/serial_exception.h"

#include <array>
#include <string_view>

namespace tuner {
namespace {

// Turns a signed code into a message through two tables, one for 0 and above and one for the
// negative codes, and stores the text in the exception when it is built. An entry's position is
// its code, so inserting one in the middle shifts the text of those after it. The array sizes are
// fixed: a missing entry would still compile and leave an empty text at the end.
constexpr std::array<std::string_view, 7> kPositiveTexts = {
    "Serial exception occurred.",    "Communications timeout.",
    "Invalid echo received.",        "Failed to initialize daisy chain.",
    "Failed to open serial port.",   "Failed to create compound file storage.",
    "Failed to set timer accuracy.",
};

// Codes -1 to -49, in order.
constexpr std::array<std::string_view, 49> kNegativeTexts = {
    "Communications error.",
    "Port not active.",
    "Transmit buffer full.",
    "Receive buffer empty.",
    "Syntax error.",
    "Invalid buffer size.",
    "Invalid port.",
    "Handler changed.",
    "Invalid baud rate.",
    "Invalid parity.",
    "Invalid data length.",
    "Invalid number of stopbits.",
    "Invalid protocol.",
    "IRQ changed.",
    "Port changed.",
    "Invalid threshhold.",
    "Invalid IRQ.",
    "Interrupts not enabled.",
    "Invalid break syntax.",
    "Fatal error.",
    "CTS error.",
    "Invalid RS232 address. This usually means that a serial chip is not at the specified "
    "address.",
    "Environment variable not set.",
    "Error issuing IOCTL call.",
    "Error issuing atexit cleanup.",
    "Error mapping device for direct calls.",
    "Error opening device.",
    "Error allocating memory.",
    "Error on external micro card.",
    "Card changed error.",
    "Card type error.",
    "Not supported.",
    "Card command buffer full.",
    "Invalid parent PCB.",
    "No device for this port.",
    "Unknown error.",
    "External card busy.",
    "No more timers available.",
    "INT 14H vector changed.",
    "INT 08H timer vector changed.",
    "DPMI error.",
    "TSR buffer too small or non-existent.",
    "No asynchronous resources left.",
    "Out of other resources.",
    "No timer resources left.",
    "File I/O error.",
    "Hardware memory exceeded 64K.",
    "VxD not loaded.",
    "Could not start a thread.",
};

}  // namespace

std::string serialErrorMessage(int32_t code) {
  if (code >= 0 && code < static_cast<int32_t>(kPositiveTexts.size()))
    return std::string(kPositiveTexts[static_cast<size_t>(code)]);
  // Code -1 takes index 0 and -49 index 48. The size is made signed before it is negated, since
  // the negative of an unsigned size would be a huge number. The range test also keeps -code from
  // overflowing on the smallest int32_t.
  if (code < 0 && code >= -static_cast<int32_t>(kNegativeTexts.size()))
    return std::string(kNegativeTexts[static_cast<size_t>(-code - 1)]) +
           "\nError code: " + std::to_string(code);
  // Codes such as 7 and -50 end here, and the text does not carry the number.
  return "Unknown RS232 error occurred.";
}

// The text is stored, so the pointer that what() returns stays valid as long as the exception
// lives.
CSerialException::CSerialException(int32_t code)
    : code_(code), message_(serialErrorMessage(code)) {}

}  // namespace tuner
