// The line of a trapped database failure.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"

namespace korrin {

// The operation's fixed sentence, "-->" and the failure's description (source DATABASE_SOURCE,
// code "Unknown", level Error).
inline void logDatabaseFailure(std::string_view sentence, const std::exception& failure) {
  logMessage(std::string(sentence) + "-->" + tavlo::descriptionOf(failure),
             LogSource::DATABASE_SOURCE, kUnknownCode, LogLevel::Error);
}

}  // namespace korrin
