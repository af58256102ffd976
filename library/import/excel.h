// Excel: reads one worksheet of an .xls file into memory and hands out single cell values as
// text. One of the script objects of the multi-motor programs, so its member and parameter
// names are part of the script language.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "library/import/xls_sheet_process.h"
#include "platform/collection.h"
#include "platform/dispatch.h"

namespace korrin {

class Excel final : public tavlo::Dispatch {
 public:
  explicit Excel(std::chrono::milliseconds readDeadline = kXlsReadDeadline)
      : readDeadline_(readDeadline) {}

  // Replaces the stored sheet by the sheet sheetName of the .xls file fileName: one row per
  // record below the heading row, keyed "1", "2", ..., each row holding the texts of its cells
  // that have one, keyed by column number (the sheet's other cells read as the empty text).
  // True when the whole sheet was read; on failure (logged) the rows read before it stay
  // stored. Sheets of up to 32766 rows are read: the row counter is a 16-bit number.
  bool ReadFile(const std::string& fileName, const std::string& sheetName);
  // The text of the stored cell at row (1 = first row under the headings) and column col (a
  // letter A to Z in either case, or a column number from 1 to the sheet's column count); the
  // empty text for an empty cell, and the empty text after logging when there is no sheet or
  // no such cell.
  std::string GetValue(int16_t row, const std::string& col) const;
  // A column letter or number as a column number; another text raises INVALID_ARGUMENTS.
  int16_t columnIndex(const std::string& col) const;

  // The stored sheet, the live collection of rows; null before the first ReadFile.
  const std::shared_ptr<tavlo::Collection>& rows() const { return rows_; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  std::chrono::milliseconds readDeadline_;
  std::shared_ptr<tavlo::Collection> rows_;
  // The columns of the stored sheet: its headings.
  size_t columns_ = 0;
};

}  // namespace korrin
