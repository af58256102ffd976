// Raising the library's errors.
#include "library/foundation/error_codes.h"

#include "platform/automation_error.h"

namespace korrin {

void raiseError(int32_t code, std::string description) {
  throw tavlo::AutomationError(code, std::move(description), kErrorSource);
}

}  // namespace korrin
