// The reader of worksheets of Excel 97-2003 workbooks (.xls files).
#pragma once

#include <string>
#include <string_view>

#include "library/foundation/sheet_table.h"

namespace korrin {

// Reads the worksheet named sheetName (found without regard to letter case) of the workbook
// at path: its first row gives the headings, every further row of the sheet's used range is a
// record. Cells read as Null (empty), Double (numbers), Date (dates and times) or String.
// Throws tavlo::AutomationError, its description saying why, when the file cannot be opened,
// is no such workbook, is protected, or has no sheet of that name.
SheetTable readXlsSheet(const std::string& path, std::string_view sheetName);

}  // namespace korrin
