// Fuzz target of the library's side of the sheet reader process: the decoder of the reader's
// answer, which comes from a process that parses outside files and so may say anything. Any bytes
// must decode or be refused with tavlo::AutomationError. A failure that decodes is exactly the
// encoded failure of its description. A table that decodes keeps the limits it was decoded with,
// its cells in rising columns within the headings; it holds memory of no more than a small
// multiple of the bytes; it is exactly what encoding it gives, and that decodes to the same table.
// The bytes are decoded under the format's limits and under smaller ones, and a table that
// decodes also under limits of exactly its size and is refused under one record or one column
// fewer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/import/fuzz/sheet_table_checks.h"
#include "library/import/sheet_table_codec.h"
#include "library/import/xls_reader.h"
#include "platform/automation_error.h"

namespace {

using korrin::SheetCell;
using korrin::SheetLimits;
using korrin::SheetTable;

const std::string kBadAnswer = "bad answer";
// Limits below the format's, as a caller that keeps fewer records sets them.
constexpr SheetLimits kSmallLimits{1000, 64};
// The memory a decoded table may hold per byte of its encoded form, and beyond it: each cell,
// record and heading takes at least four bytes there, and a vector grown one element at a time
// holds up to twice its elements.
constexpr size_t kMemoryPerByte = 32;
constexpr size_t kMemoryBeyond = 4096;

// What decoding gives: a table, a failure's description, or a refusal as a bad answer.
struct Decoded {
  std::optional<SheetTable> table;
  std::optional<std::string> failure;
  bool refused() const { return !table && !failure; }
};

Decoded decode(std::string_view bytes, const SheetLimits& limits) {
  Decoded decoded;
  try {
    decoded.table = korrin::decodeSheetResult(bytes, kBadAnswer, limits);
  } catch (const tavlo::AutomationError& e) {
    if (e.description() != kBadAnswer) decoded.failure = e.description();
  }
  return decoded;
}

// The heap memory of a text beyond the string object itself.
size_t textMemory(const std::string& text) {
  return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

// The memory that the table holds, counting what its vectors and texts have taken.
size_t tableMemory(const SheetTable& table) {
  size_t total = table.headings.capacity() * sizeof(std::string) +
                 table.records.capacity() * sizeof(std::vector<SheetCell>);
  for (const std::string& heading : table.headings)
    total += textMemory(heading);
  for (const std::vector<SheetCell>& record : table.records) {
    total += record.capacity() * sizeof(SheetCell);
    for (const SheetCell& cell : record) {
      if (cell.value.isString()) total += textMemory(cell.value.stringRef());
    }
  }
  return total;
}

void checkTable(std::string_view bytes, const SheetTable& table, const SheetLimits& limits) {
  if (!korrin::fuzz::keepsShape(table, limits)) std::abort();
  if (tableMemory(table) > kMemoryPerByte * bytes.size() + kMemoryBeyond) std::abort();
  const std::string again = korrin::encodeSheetTable(table);
  if (again != bytes) std::abort();
  const Decoded redecoded = decode(again, limits);
  if (!redecoded.table || !korrin::fuzz::sameTable(*redecoded.table, table)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Decoded full = decode(bytes, korrin::kXlsSheetLimits);
  const Decoded small = decode(bytes, kSmallLimits);

  if (full.failure) {
    // The reader's own description, whatever limits the library set.
    if (korrin::encodeSheetFailure(*full.failure) != bytes) std::abort();
    if (small.failure != full.failure) std::abort();
    return 0;
  }
  if (full.refused()) {
    // Smaller limits refuse no less.
    if (!small.refused()) std::abort();
    return 0;
  }

  const SheetTable& table = *full.table;
  checkTable(bytes, table, korrin::kXlsSheetLimits);
  const bool fitsSmall =
      table.records.size() <= kSmallLimits.records && table.columnCount() <= kSmallLimits.columns;
  if (fitsSmall != small.table.has_value() || small.failure) std::abort();
  if (small.table && !korrin::fuzz::sameTable(*small.table, table)) std::abort();

  // Limits of exactly the table's size are enough; one record or one column fewer is not.
  const SheetLimits exact{table.records.size(), table.columnCount()};
  const Decoded atExact = decode(bytes, exact);
  if (!atExact.table || !korrin::fuzz::sameTable(*atExact.table, table)) std::abort();
  if (exact.records > 0 && !decode(bytes, {exact.records - 1, exact.columns}).refused())
    std::abort();
  if (exact.columns > 0 && !decode(bytes, {exact.records, exact.columns - 1}).refused())
    std::abort();
  return 0;
}
