// File-system failures as the automation errors that callers of the file utilities receive.
#pragma once

#include <string>

#include "platform/automation_error.h"

namespace korrin {

// The run-time error that matches an errno value: file not found (53), path not found (76),
// permission denied (70), file already exists (58), disk full (61), device I/O error (57),
// too many files (67), otherwise path/file access error (75); each with its standard text.
tavlo::AutomationError fileError(int errnoValue);

// The standard description of the failure an errno value stands for.
std::string fileErrorDescription(int errnoValue);

}  // namespace korrin
