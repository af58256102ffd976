// The reader of comma-separated text tables: a heading line, then one record per line.
#pragma once

#include <string_view>

#include "library/import/sheet_table.h"

namespace korrin {

// Parses UTF-8 text. Fields are separated by commas; a field that starts with a double quote
// runs to the matching closing quote and may hold commas, line ends and doubled quotes ("").
// Lines end with CR LF, CR or LF; lines with no characters at all are skipped. Unquoted fields
// lose the blanks and tabs around them; an empty unquoted field is empty (Null), a quoted one is
// the empty text. The first line gives the headings and so the number of columns; a record with
// fewer fields has empty cells at its end, fields beyond the headings are dropped. Every cell
// that is not empty is text: callers convert numbers themselves ("." as the decimal sign).
// An unterminated quoted field fails with tavlo::AutomationError naming its line.
SheetTable parseCsv(std::string_view text);

}  // namespace korrin
