// The exceptions of the tuner's motor link: CSerialException, a signed error code whose message
// comes from a fixed table (GetErrorMessage), and EndlessAnswerError, a line that does not stop
// talking.
#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

namespace tuner {

class CSerialException : public std::exception {
 public:
  explicit CSerialException(int32_t code);

  int32_t code() const { return code_; }
  // The message of the code: the text of a code from 0 to 6, the text of -1 to -49 with the
  // line "Error code: " and the code, or the text for any other code.
  std::string GetErrorMessage() const { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  int32_t code_;
  std::string message_;
};

// The message of a code, as CSerialException::GetErrorMessage gives it.
std::string serialErrorMessage(int32_t code);

inline constexpr const char* kEndlessAnswer =
    "The motor answers without end: check the port and the baud rate.";

// The line talks without end: a drain found no silence, or a reply line had no end, within the
// link's limits (a wrong baud rate, or another device on the port). It is no CSerialException, so
// the probe (which takes those for "no echo") lets it through and the command ends at once.
class EndlessAnswerError : public std::runtime_error {
 public:
  EndlessAnswerError() : std::runtime_error(kEndlessAnswer) {}
};

}  // namespace tuner
