// The reader of worksheets of Excel 97-2003 workbooks (.xls files).
#pragma once

#include <string>
#include <string_view>

#include "library/import/sheet_table.h"

namespace korrin {

// What a worksheet of the format can hold: 65,536 rows, the first of them the headings, of 256
// columns. Cell records cannot name a row or column past them, whatever size the sheet claims.
inline constexpr SheetLimits kXlsSheetLimits{65535, 256};

// Reads in this process, with freexl. Only the sheet reader process (korrin-xls-reader) and the
// fuzz target call it: freexl is not safe against crafted files (fuzzing finds reads past its
// buffers), so the library reads workbooks through readXlsSheet of xls_sheet_process.h.
//
// Reads the worksheet named sheetName (found without regard to letter case) of the workbook
// at path: its first row gives the headings, every further row of the sheet's used range is a
// record. Cells read as Null (empty), Double (numbers), Date (dates and times) or String.
// Reading stops at the rows and columns of kXlsSheetLimits, and after mostRecords records: the
// sheet's claimed size costs nothing beyond them.
// Throws tavlo::AutomationError, its description saying why, when the file cannot be opened,
// is no such workbook, is protected, or has no sheet of that name.
SheetTable readXlsSheetHere(const std::string& path, std::string_view sheetName,
                            size_t mostRecords = kXlsSheetLimits.records);
// The same, the workbook read from the file at source (the sheet reader process reads its input,
// /proc/self/fd/0) and named as path in the descriptions.
SheetTable readXlsSheetHere(const std::string& source, const std::string& path,
                            std::string_view sheetName,
                            size_t mostRecords = kXlsSheetLimits.records);

// The description of a file that is no workbook at all: "The file PATH is not an Excel 97-2003
// workbook (.xls)".
std::string notAWorkbook(const std::string& path);

}  // namespace korrin
