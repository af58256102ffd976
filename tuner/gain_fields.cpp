// Reading a gain out of a motor's reply.
#include "tuner/gain_fields.h"

#include <cctype>

namespace tuner {

// Reads the whole number at the start of a reply, after spaces and one sign, ignoring what
// follows; without digits it gives 0.
int32_t numberAtStart(std::string_view reply) {
  size_t i = 0;
  while (i < reply.size() && std::isspace(static_cast<unsigned char>(reply[i])))
    ++i;
  bool negative = false;
  if (i < reply.size() && (reply[i] == '+' || reply[i] == '-')) negative = reply[i++] == '-';
  int64_t value = 0;
  for (; i < reply.size() && std::isdigit(static_cast<unsigned char>(reply[i])); ++i) {
    value = value * 10 + (reply[i] - '0');
    // Held at 2147483648, so long digit runs cannot overflow and -2147483648 still comes out
    // exactly.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<int32_t>(value);
}

}  // namespace tuner
