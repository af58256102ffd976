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

// While one lasts, the calling thread's path and geometry work logs nothing (the developer gate
// answers false, warnings and errors are dropped): for work that only shows a path, such as a
// drawing, which is redone at every redraw. Scopes nest.
class QuietScope {
 public:
  QuietScope();
  ~QuietScope();
  QuietScope(const QuietScope&) = delete;
  QuietScope& operator=(const QuietScope&) = delete;
};

}  // namespace korrin::motion_log
