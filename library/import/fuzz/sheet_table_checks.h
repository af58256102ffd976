// What the fuzz targets of the sheet reader and of its answer check on every table they get: the
// shape that the library relies on, and sameness after a pass through the encoded form.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "library/import/sheet_table.h"

namespace korrin::fuzz {

// Whether the table keeps within the limits and each record's cells stand in rising columns
// within the headings.
inline bool keepsShape(const SheetTable& table, const SheetLimits& limits) {
  if (table.records.size() > limits.records || table.columnCount() > limits.columns) return false;
  for (const std::vector<SheetCell>& record : table.records) {
    for (size_t c = 0; c < record.size(); ++c) {
      if (record[c].column >= table.columnCount()) return false;
      if (c > 0 && record[c].column <= record[c - 1].column) return false;
    }
  }
  return true;
}

// Whether two cell values are the same: the same type and, for numbers and dates, the same bits
// (a NaN is the same as itself, 0 is not -0).
inline bool sameValue(const tavlo::Variant& a, const tavlo::Variant& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case tavlo::VarType::Null:
    case tavlo::VarType::Empty:
      return true;
    case tavlo::VarType::Double:
      return std::bit_cast<uint64_t>(a.toDouble()) == std::bit_cast<uint64_t>(b.toDouble());
    case tavlo::VarType::Date:
      return std::bit_cast<uint64_t>(a.toDate().serial) ==
             std::bit_cast<uint64_t>(b.toDate().serial);
    case tavlo::VarType::String:
      return a.stringRef() == b.stringRef();
    default:
      // The encoded form carries no other kind of cell.
      return false;
  }
}

inline bool sameTable(const SheetTable& a, const SheetTable& b) {
  if (a.headings != b.headings || a.records.size() != b.records.size()) return false;
  for (size_t r = 0; r < a.records.size(); ++r) {
    const std::vector<SheetCell>& x = a.records[r];
    const std::vector<SheetCell>& y = b.records[r];
    if (x.size() != y.size()) return false;
    for (size_t c = 0; c < x.size(); ++c) {
      if (x[c].column != y[c].column || !sameValue(x[c].value, y[c].value)) return false;
    }
  }
  return true;
}

}  // namespace korrin::fuzz
