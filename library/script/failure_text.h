// The description that a trapped failure adds to its log line: an automation error's own
// description, else what the exception says; and the line of a trapped database failure.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"

namespace korrin {

inline std::string failureDescription(const std::exception& failure) {
  if (const auto* automation = dynamic_cast<const tavlo::AutomationError*>(&failure))
    return automation->description();
  return failure.what();
}

// The operation's fixed sentence, "-->" and the failure's description (source DATABASE_SOURCE,
// code "Unknown", level Error).
inline void logDatabaseFailure(std::string_view sentence, const std::exception& failure) {
  logMessage(std::string(sentence) + "-->" + failureDescription(failure),
             LogSource::DATABASE_SOURCE, kUnknownCode, LogLevel::Error);
}

}  // namespace korrin
