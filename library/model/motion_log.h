// Log lines of the path and geometry classes: source All (-1), code "Unknown", through the
// library's log, with the developer level's gate asked before a line is built.
#pragma once

#include <string_view>

namespace korrin::motion_log {

// True when lines of the developer level pass the log's gate (the logged-in user's role).
bool developerEnabled();

void developer(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);

}  // namespace korrin::motion_log
