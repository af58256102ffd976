// A table read from a spreadsheet or a comma-separated text file: the headings of its first row
// and the records below them, one cell value per column.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/variant.h"

namespace korrin {

struct SheetTable {
  // One heading per column (the empty text where the heading cell is empty).
  std::vector<std::string> headings;
  // The records in order. A record may hold fewer cells than there are columns: the cells it
  // lacks are empty (stored that way so that a sheet whose declared size is large but whose
  // cells are few stays small in memory).
  std::vector<std::vector<tavlo::Variant>> records;

  size_t columnCount() const { return headings.size(); }
  // The cell of a record at a column counted from 0: Null for an empty cell.
  tavlo::Variant cell(size_t record, size_t column) const {
    const auto& cells = records[record];
    return column < cells.size() ? cells[column] : tavlo::Variant::null();
  }
};

}  // namespace korrin
