// The lines a running library logs while a test runs (text and level), with the developer role
// set so that developer lines pass the gate.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "library/context/library.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"

namespace korrin::testing {

struct LoggedLine {
  std::string text;
  int16_t level = 0;
  friend bool operator==(const LoggedLine&, const LoggedLine&) = default;
};

class LogRecorder {
 public:
  explicit LogRecorder(Library& library) { listenTo(library); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  // Records the lines of that library from now on (after a restart, of the new one).
  void listenTo(Library& library) {
    library.user()->setUserRole(UserRoles::DEVELOPER);
    connection_ =
        library.log()->messagedLogged.connect([this](const std::string& text, int16_t level) {
          lines_.push_back({text, level});
        });
  }

  const std::vector<LoggedLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  // Whether a line of exactly that text and level was logged.
  bool has(const std::string& text, int16_t level) const {
    return std::find(lines_.begin(), lines_.end(), LoggedLine{text, level}) != lines_.end();
  }
  // How many lines of that text were logged, at any level.
  size_t count(const std::string& text) const {
    return static_cast<size_t>(std::count_if(lines_.begin(), lines_.end(),
                                             [&](const LoggedLine& l) { return l.text == text; }));
  }
  // The lines of that level, in order.
  std::vector<std::string> at(int16_t level) const {
    std::vector<std::string> texts;
    for (const LoggedLine& l : lines_)
      if (l.level == level) texts.push_back(l.text);
    return texts;
  }

 private:
  std::vector<LoggedLine> lines_;
  Event<const std::string&, int16_t>::Connection connection_;
};

}  // namespace korrin::testing
