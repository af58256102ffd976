// Fuzz target of the comma-separated text reader: any bytes must parse or fail cleanly, and
// every record must fit the heading line: its cells in rising columns within the headings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/import/csv_reader.h"
#include "platform/automation_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const korrin::SheetTable table =
        korrin::parseCsv(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& record : table.records) {
      for (size_t c = 0; c < record.size(); ++c) {
        if (record[c].column >= table.columnCount()) std::abort();
        if (c > 0 && record[c].column <= record[c - 1].column) std::abort();
      }
    }
  } catch (const tavlo::AutomationError&) {
  }
  return 0;
}
