// Reading .xls worksheets in a child process (korrin-xls-reader), so that a crafted workbook
// that breaks the parsing library cannot harm the program that imports it.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "library/import/sheet_table.h"
#include "library/import/xls_reader.h"

namespace korrin {

// Readers give up on a workbook that takes longer than this.
inline constexpr std::chrono::milliseconds kXlsReadDeadline{60000};

// The sheet as readXlsSheetHere (xls_reader.h) reads it, read by the helper program installed
// beside the library from the bytes read here once, within the deadline and the memory of
// helperProcessMemoryLimit (helper_process.h). A file that is no compound file is no workbook; one
// whose compound-file structure is wrong (platform/compound_file_check.h) is damaged, and the
// reader never sees either. The reader stops after mostRecords records (never more than the
// format holds), and an answer with more records or columns than that is damaged: the sheet takes
// no more memory than the caller keeps, whatever size the workbook claims. Throws
// tavlo::AutomationError with the reader's description, or with a description of its own when the
// reader fails, crashes, runs past the deadline or its processor time, or cannot be started.
SheetTable readXlsSheet(const std::string& path, std::string_view sheetName,
                        std::chrono::milliseconds deadline = kXlsReadDeadline,
                        size_t mostRecords = kXlsSheetLimits.records);

}  // namespace korrin
