// A table read from a spreadsheet or a comma-separated text file: the headings of its first row
// and the records below them, each holding the cells that have a value.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "platform/variant.h"

namespace korrin {

// A cell of a record that has a value, and its column counted from 0.
struct SheetCell {
  size_t column = 0;
  tavlo::Variant value;
};

// The most records and columns a table may have.
struct SheetLimits {
  size_t records = 0;
  size_t columns = 0;
};

struct SheetTable {
  // One heading per column (the empty text where the heading cell is empty).
  std::vector<std::string> headings;
  // The records in order, each holding its cells that have a value by rising column; every
  // other cell is empty. A record takes the memory of the cells it has, whatever columns they
  // stand in: a sheet whose declared size is large, or whose few cells stand far to the right,
  // stays as small as its cells.
  std::vector<std::vector<SheetCell>> records;

  size_t columnCount() const { return headings.size(); }
  // The cell of a record at a column counted from 0: Null for an empty cell.
  tavlo::Variant cell(size_t record, size_t column) const {
    const std::vector<SheetCell>& cells = records[record];
    const auto found =
        std::lower_bound(cells.begin(), cells.end(), column,
                         [](const SheetCell& cell, size_t wanted) { return cell.column < wanted; });
    return found != cells.end() && found->column == column ? found->value : tavlo::Variant::null();
  }
};

}  // namespace korrin
