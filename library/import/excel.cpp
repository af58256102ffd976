// The worksheet reader of scripts and its member table.
#include "library/import/excel.h"

#include <limits>

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

// The row counter is a 16-bit number: it overflows at this record, so no sheet gives more.
constexpr size_t kMostRecords = std::numeric_limits<int16_t>::max();

}  // namespace

bool Excel::ReadFile(const std::string& fileName, const std::string& sheetName) {
  logMessage(LogLevel::info, "Reading data from Microsoft Excel (XLS) file " + fileName);
  // Replaced before the read starts, so a read that fails at once leaves an empty collection and
  // no columns instead of the former sheet.
  rows_ = tavlo::Collection::create();
  columns_ = 0;
  try {
    const SheetTable sheet = readXlsSheet(fileName, sheetName, readDeadline_, kMostRecords);
    // Set before the rows are stored: when the loop below ends in Overflow, GetValue can still
    // check columns against the rows kept so far.
    columns_ = sheet.columnCount();
    int16_t rowNumber = 1;
    for (const std::vector<SheetCell>& cells : sheet.records) {
      auto row = tavlo::Collection::create();
      // The row is stored before it is filled; the collection is shared, so the cells added below
      // appear in the stored row.
      rows_->add(tavlo::Variant(row), std::to_string(rowNumber));
      // Only the texts the row has are held: the sheet's column count is what the file claims,
      // not what it holds.
      for (const SheetCell& cell : cells) {
        if (cell.value.isNull()) continue;
        std::string text = cell.value.toString();
        // Keys count from 1 while cell.column counts from 0: the cell at column 2 gets the key
        // "3", which is what GetValue looks up for "C".
        if (!text.empty())
          row->add(tavlo::Variant(std::move(text)), std::to_string(cell.column + 1));
      }
      // Checked after the row is stored and before the increment that int16_t could not hold:
      // record 32767 stays under its key and then the read fails, while a sheet of 32766 records
      // ends the loop with the counter at 32767 and succeeds.
      if (rowNumber == std::numeric_limits<int16_t>::max()) {
        throw tavlo::AutomationError(tavlo::ErrorNumber::Overflow);
      }
      ++rowNumber;
    }
    return true;
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error,
               "Can't read data from the Microsoft Excel File -> " + e.description());
    return false;
  }
}

std::string Excel::GetValue(int16_t row, const std::string& col) const {
  try {
    if (!rows_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    const auto cells = rows_->itemAs<tavlo::Collection>(row);
    const int16_t column = columnIndex(col);
    // A row lacks both its empty cells and the columns past the sheet, so this check has to tell
    // them apart: with three headings, a missing "C" reads as the empty text and "D" raises an
    // error.
    if (column < 1 || static_cast<size_t>(column) > columns_)
      throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
    const std::string key = std::to_string(column);
    return cells->contains(key) ? cells->item(std::string_view(key)).toString() : std::string();
  } catch (const tavlo::AutomationError& e) {
    logMessage(LogLevel::Error,
               "Can't get value from the Microsoft Excel File -> " + e.description());
    return {};
  }
}

// Numbers are tried before letters: "2.4" gives 2 and "99999" raises Overflow. The sheet's own
// range is left to GetValue, so "0" comes back as 0 here, and errors leave this method unlogged.
int16_t Excel::columnIndex(const std::string& col) const {
  double number = 0;
  if (tavlo::parseNumber(col, number)) return tavlo::toInt16(number);
  if (col.size() == 1) {
    const char letter =
        col[0] >= 'a' && col[0] <= 'z' ? static_cast<char>(col[0] - 'a' + 'A') : col[0];
    if (letter >= 'A' && letter <= 'Z') return static_cast<int16_t>(letter - 'A' + 1);
  }
  raiseError(ErrorCodes::INVALID_ARGUMENTS, "Column index is out of bound (A-Z)");
}

const tavlo::ClassInfo& Excel::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Excel>("Excel")
          .method("ReadFile", &Excel::ReadFile, {{"fileName"}, {"sheetName"}})
          .method("GetValue", &Excel::GetValue, {{"row"}, {"col"}})
          .argumentsByReference({"ReadFile", "GetValue"})
          .build();
  return info;
}

}  // namespace korrin
