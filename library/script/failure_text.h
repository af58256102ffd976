// The description that a trapped failure adds to its log line: an automation error's own
// description, else what the exception says.
#pragma once

#include <exception>
#include <string>

#include "platform/automation_error.h"

namespace korrin {

inline std::string failureDescription(const std::exception& failure) {
  if (const auto* automation = dynamic_cast<const tavlo::AutomationError*>(&failure))
    return automation->description();
  return failure.what();
}

}  // namespace korrin
