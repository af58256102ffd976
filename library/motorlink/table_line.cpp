// Tamble table lines.
#include "library/motorlink/table_line.h"

#include "library/foundation/utils.h"

namespace korrin {

std::string TableLine::text() const {
  // With name "VEL", index 3 and value 500 this gives "VEL[3]=500".
  return name + "[" + std::to_string(index) + "]=" + std::to_string(value);
}

// Parses first and compares the name afterwards, so a well-formed assignment to another name, such
// as "vel[1]=5", gives nullopt just as a malformed line does.
std::optional<TableLine> parseTableLine(std::string_view line) {
  std::optional<ArrayAssignment> assignment = parseArrayAssignment(line, "*");
  if (!assignment) return std::nullopt;
  for (const std::string_view table : {"al", "VEL", "ACC", "MODE"}) {
    if (assignment->name == table)
      return TableLine{std::move(assignment->name), assignment->index, assignment->value};
  }
  return std::nullopt;
}

}  // namespace korrin
