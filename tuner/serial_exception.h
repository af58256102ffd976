// The one exception of the tuner's motor link: a signed error code whose message comes from a
// fixed table (GetErrorMessage).
#pragma once

#include <cstdint>
#include <exception>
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

}  // namespace tuner
