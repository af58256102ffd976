// The lines of a Tamble table program: an assignment name "[" index "]=" value to one of the
// actuator's tables "al" (positions), "VEL", "ACC" and "MODE" (names compared case-sensitively),
// with a 16-bit index and a 32-bit value, read as the library reads any array assignment
// (Utils.getTokensFromArrayAssignment: blanks around the numbers allowed, numbers rounded).
// The table download and the table program build check every line with it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korrin {

struct TableLine {
  std::string name;
  int16_t index = 0;
  int32_t value = 0;

  // The normalised line: name "[" index "]=" value.
  std::string text() const;
};

// The assignment a line makes, or nullopt for a line that is none of the four.
std::optional<TableLine> parseTableLine(std::string_view line);

}  // namespace korrin
