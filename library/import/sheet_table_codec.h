// The byte form in which the sheet reader process hands a worksheet, or the reason it could
// not read one, back to the library.
#pragma once

#include <string>
#include <string_view>

#include "library/import/sheet_table.h"

namespace korrin {

std::string encodeSheetTable(const SheetTable& table);
std::string encodeSheetFailure(std::string_view description);

// The table that the bytes hold. Throws tavlo::AutomationError with the reader's own
// description when they hold a failure, and with badOutputDescription when they are cut off,
// malformed in any way, or claim more records or columns than limits allow: the bytes come from
// a process that parses outside files with a library that can be made to fail, so the decoder
// checks every count against the limits and every length against the bytes it has before it
// takes memory for them, and every cell's column against the headings and the column of the cell
// before it.
SheetTable decodeSheetResult(std::string_view bytes, const std::string& badOutputDescription,
                             const SheetLimits& limits);

}  // namespace korrin
