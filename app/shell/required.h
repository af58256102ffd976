// The object behind a pointer that the shell's windows must have.
#pragma once

#include <memory>

#include "platform/automation_error.h"

namespace tavlo::shell {

// The object; error 91 (object variable not set) when the pointer is empty.
template <class T>
T& required(const std::shared_ptr<T>& object) {
  if (!object) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return *object;
}

}  // namespace tavlo::shell
