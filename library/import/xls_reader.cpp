// The .xls worksheet reader over freexl, which parses the compound file and its records.
#include "library/import/xls_reader.h"

#include <freexl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

#include "platform/automation_error.h"
#include "platform/text_case.h"

namespace korrin {

namespace {

using tavlo::AutomationError;
using tavlo::Variant;

// Turns one worksheet into a SheetTable of headings and sparse records. readXlsSheetHere opens the
// file, refuses a password, finds the sheet by name, then selects it before asking for its size
// and cells, since freexl answers for the sheet last selected. Each cell passes through cellValue,
// which makes dates and times numbers by way of dateSerial and timeFraction. The Workbook pointer
// owns the freexl handle, so every throw closes it, and openFailure turns freexl codes into error
// texts.
struct WorkbookCloser {
  void operator()(const void* handle) const {
    if (handle) freexl_close(handle);
  }
};
using Workbook = std::unique_ptr<const void, WorkbookCloser>;

[[noreturn]] void fail(std::string description) {
  throw AutomationError(tavlo::ErrorNumber::AutomationErrorGeneric, std::move(description));
}

// Whether the file starts as every compound file (and so every .xls workbook) does.
bool hasCompoundFileSignature(const std::string& source) {
  static constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::ifstream in(source, std::ios::binary);
  char head[8] = {};
  // A file that did not open or is shorter than eight bytes fails the read, so both count as
  // having no signature.
  return in.read(head, sizeof head) && std::memcmp(head, kSignature, sizeof head) == 0;
}

// Why freexl failed, from its code; path names the file, source is where it was read.
std::string openFailure(const std::string& source, const std::string& path, int code) {
  switch (code) {
    case FREEXL_FILE_NOT_FOUND:
      return "The file " + path + " cannot be opened";
    case FREEXL_INSUFFICIENT_MEMORY:
      return "The file " + path + " is too large to be read";
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
      return notAWorkbook(path);
    default:
      // The remaining codes do not tell a foreign file from a broken workbook, so the first eight
      // bytes decide. They are read from source, because path may be just the name to show.
      if (!hasCompoundFileSignature(source)) return notAWorkbook(path);
      return "The file " + path + " is damaged and cannot be read (error " + std::to_string(code) +
             ")";
  }
}

// Days since 30 December 1899 of a date given as "YYYY-MM-DD" (nullopt when it is none).
std::optional<double> dateSerial(const char* text) {
  int y = 0;
  unsigned m = 0, d = 0;
  // Text after the day is ignored, which lets cellValue pass a whole "2000-01-01 18:00:00" here
  // and read the time separately.
  if (std::sscanf(text, "%4d-%2u-%2u", &y, &m, &d) != 3) return {};
  const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(m),
                                         std::chrono::day(d)};
  // Refuses days the calendar lacks, such as 2023-02-30, which the scan alone lets through.
  if (!date.ok()) return {};
  constexpr std::chrono::sys_days kEpoch = std::chrono::year(1899) / 12 / 30;
  return static_cast<double>((std::chrono::sys_days(date) - kEpoch).count());
}

// The fraction of a day of a time given as "HH:MM:SS".
std::optional<double> timeFraction(const char* text) {
  unsigned h = 0, m = 0, s = 0;
  if (std::sscanf(text, "%2u:%2u:%2u", &h, &m, &s) != 3 || h > 23 || m > 59 || s > 59) return {};
  return (h * 3600.0 + m * 60.0 + s) / 86400.0;
}

Variant cellValue(const FreeXL_CellValue& cell) {
  switch (cell.type) {
    case FREEXL_CELL_INT:
      return Variant(static_cast<double>(cell.value.int_value));
    case FREEXL_CELL_DOUBLE:
      return Variant(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
      // Missing text still makes an empty string, not Null, so the cell stays in its record.
      return cell.value.text_value ? Variant(std::string(cell.value.text_value)) : Variant("");
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
      const char* text = cell.value.text_value ? cell.value.text_value : "";
      std::optional<double> serial;
      if (cell.type == FREEXL_CELL_TIME) {
        serial = timeFraction(text);
      } else if ((serial = dateSerial(text)) && cell.type == FREEXL_CELL_DATETIME) {
        // Both parts are added: "2000-01-01 18:00:00" gives 36526 + 0.75. When no valid time
        // follows the blank, serial is cleared, so the cell keeps its full text rather than losing
        // the time.
        const char* time = std::strchr(text, ' ');
        const std::optional<double> fraction = time ? timeFraction(time + 1) : std::nullopt;
        serial = fraction ? std::optional<double>(*serial + *fraction) : std::nullopt;
      }
      return serial ? Variant(tavlo::Date{*serial}) : Variant(std::string(text));
    }
    default:
      return Variant::null();
  }
}

}  // namespace

std::string notAWorkbook(const std::string& path) {
  return "The file " + path + " is not an Excel 97-2003 workbook (.xls)";
}

SheetTable readXlsSheetHere(const std::string& path, std::string_view sheetName,
                            size_t mostRecords) {
  return readXlsSheetHere(path, path, sheetName, mostRecords);
}

SheetTable readXlsSheetHere(const std::string& source, const std::string& path,
                            std::string_view sheetName, size_t mostRecords) {
  const void* raw = nullptr;
  const int opened = freexl_open(source.c_str(), &raw);
  Workbook workbook(raw);
  if (opened != FREEXL_OK) fail(openFailure(source, path, opened));

  unsigned int protection = 0;
  if (freexl_get_info(workbook.get(), FREEXL_BIFF_PASSWORD, &protection) == FREEXL_OK &&
      protection == FREEXL_BIFF_OBFUSCATED) {
    fail("The file " + path + " is protected by a password");
  }

  unsigned int sheetCount = 0;
  if (freexl_get_info(workbook.get(), FREEXL_BIFF_SHEET_COUNT, &sheetCount) != FREEXL_OK) {
    fail(openFailure(source, path, FREEXL_BIFF_WORKBOOK_NOT_FOUND));
  }
  std::optional<unsigned short> sheetIndex;
  // freexl takes a 16-bit sheet index, so the loop ends at 0xFFFF before the cast could wrap round
  // to sheet 0. The first matching name ends the search.
  for (unsigned int i = 0; i < sheetCount && i <= 0xFFFF && !sheetIndex; ++i) {
    const char* name = nullptr;
    if (freexl_get_worksheet_name(workbook.get(), static_cast<unsigned short>(i), &name) ==
            FREEXL_OK &&
        name && tavlo::equalsNoCase(name, sheetName)) {
      sheetIndex = static_cast<unsigned short>(i);
    }
  }
  if (!sheetIndex) {
    fail("The workbook " + path + " has no sheet named '" + std::string(sheetName) + "'");
  }
  int status = freexl_select_active_worksheet(workbook.get(), *sheetIndex);
  unsigned int rows = 0;
  unsigned short columns = 0;
  if (status == FREEXL_OK) status = freexl_worksheet_dimensions(workbook.get(), &rows, &columns);
  if (status != FREEXL_OK) fail(openFailure(source, path, status));
  // The dimensions are what the sheet claims: no cell stands past what the format holds, and the
  // caller keeps no record past mostRecords.
  const size_t rowsToRead =
      std::min<size_t>(rows, std::min(mostRecords, kXlsSheetLimits.records) + 1);
  const size_t columnsToRead = std::min<size_t>(columns, kXlsSheetLimits.columns);

  SheetTable table;
  FreeXL_CellValue cell{};
  // Row 0 holds the headings, so a mostRecords of 10 reads at most 11 rows. Capping at the
  // format's limit before adding 1 keeps a huge mostRecords from wrapping to 0. A sheet with no
  // rows gives an empty table.
  for (size_t row = 0; row < rowsToRead; ++row) {
    std::vector<SheetCell> cells;
    for (size_t column = 0; column < columnsToRead; ++column) {
      status = freexl_get_cell_value(workbook.get(), static_cast<unsigned int>(row),
                                     static_cast<unsigned short>(column), &cell);
      if (status != FREEXL_OK) fail(openFailure(source, path, status));
      Variant value = cellValue(cell);
      // Headings keep a place for every column read, empty cells included, so a heading's index is
      // its column. Records skip Null cells and store the column number instead: values in columns
      // 0 and 3 alone give two entries.
      if (row == 0)
        table.headings.push_back(value.isNull() ? std::string() : value.toString());
      else if (!value.isNull())
        cells.push_back({column, std::move(value)});
    }
    // A row without values still adds an empty record, so records[n] is sheet row n + 1, both
    // counted from 0.
    if (row > 0) table.records.push_back(std::move(cells));
  }
  return table;
}

}  // namespace korrin
