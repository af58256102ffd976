// errorNumber: runs a call that should fail as the automation layer fails, and gives the error
// number it raised (0 when it returned) and, when asked, its description.
#pragma once

#include <functional>
#include <string>

#include "platform/automation_error.h"

namespace tavlo::testing {

inline int errorNumber(const std::function<void()>& action, std::string* description = nullptr) {
  try {
    action();
  } catch (const tavlo::AutomationError& e) {
    if (description) *description = e.description();
    return e.number();
  }
  return 0;
}

}  // namespace tavlo::testing
