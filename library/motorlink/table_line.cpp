// Tamble table lines.
#include "library/motorlink/table_line.h"

#include "library/foundation/library_links.h"
#include "library/foundation/utils.h"
#include "platform/collection.h"

namespace korrin {

std::string TableLine::text() const {
  return name + "[" + std::to_string(index) + "]=" + std::to_string(value);
}

std::optional<TableLine> parseTableLine(std::string_view line) {
  const Utils& utils = libraryUtils();
  for (const char* table : {"al", "VEL", "ACC", "MODE"}) {
    const std::shared_ptr<tavlo::Collection> tokens =
        utils.getTokensFromArrayAssignment(std::string(line), table);
    if (!tokens || tokens->count() != 3) continue;
    return TableLine{tokens->item(1).toString(),
                     static_cast<int16_t>(std::stoi(tokens->item(2).toString())),
                     std::stoi(tokens->item(3).toString())};
  }
  return std::nullopt;
}

}  // namespace korrin
