// Number texts of the EBC control.
#include "ebcio/ebc_text.h"

#include <cstdio>

namespace vrel {

std::string num(int64_t value) {
  return (value >= 0 ? " " : "") + std::to_string(value);
}

std::string hex(int32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%X", static_cast<uint32_t>(value));
  return text;
}

}  // namespace vrel
