// Motor replies converted to numbers.
#include "library/motorlink/motor_replies.h"

#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace korrin {

// Replies are parsed as double first, and both integer conversions build on that, so text that is
// no number fails before rounding or any range check.
double replyToDouble(std::string_view reply) {
  double value = 0;
  if (!tavlo::parseNumber(reply, value))
    throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
  return value;
}

int32_t replyToInt32(std::string_view reply) {
  return tavlo::toInt32(replyToDouble(reply));
}

// A reply of "40000" passes replyToInt32 but overflows here, above 32767.
int16_t replyToInt16(std::string_view reply) {
  return tavlo::toInt16(replyToDouble(reply));
}

}  // namespace korrin
