// Where the tests of the point import and the spreadsheet reader find their committed fixtures
// (written by fixtures/make_import_fixtures.py with third-party writers), and the workbooks they
// write themselves.
#pragma once

#include <QProcess>
#include <QStringList>
#include <string>

#include "testsupport/source_paths.h"

namespace tavlo::testing {

inline std::string importFixture(const std::string& name) {
  return std::string(TAVLO_SOURCE_DIR) + "/library/import/tests/fixtures/import/" + name;
}

// Writes with xlwt a workbook whose sheet "Sheet1" holds the heading X and, in each of the data
// rows 1 to rows, the row's number in column `column` (counted from 0); then, with
// python3-olefile, the sheet's dimensions record claims claimedRows rows of claimedColumns
// columns (the cells standing in the last column xlwt can write are moved to `column`). False
// when xlwt or olefile is missing.
inline bool writeClaimingSheet(const std::string& path, int rows, int column, int claimedRows,
                               int claimedColumns) {
  QProcess python;
  python.start(
      "/usr/bin/python3",
      QStringList{"-c",
                  "import struct, sys, olefile, xlwt\n"
                  "path, rows, column, claimed_rows, claimed_columns = sys.argv[1], "
                  "*map(int, sys.argv[2:])\n"
                  "b = xlwt.Workbook(); s = b.add_sheet('Sheet1')\n"
                  "s.write(0, 0, 'X')\n"
                  "for r in range(1, rows + 1): s.write(r, min(column, 255), r)\n"
                  "b.save(path)\n"
                  "ole = olefile.OleFileIO(path, write_mode=True)\n"
                  "data = bytearray(ole.openstream('Workbook').read())\n"
                  "at = 0\n"
                  "while at + 4 <= len(data):\n"
                  "    kind, size = struct.unpack_from('<HH', data, at)\n"
                  "    if kind == 0x0200:\n"
                  "        struct.pack_into('<IIHH', data, at + 4, 0, claimed_rows, 0, "
                  "claimed_columns)\n"
                  "    if kind in (0x0203, 0x027E) and struct.unpack_from('<H', data, "
                  "at + 6)[0] == 255:\n"
                  "        struct.pack_into('<H', data, at + 6, column)\n"
                  "    at += 4 + size\n"
                  "ole.write_stream('Workbook', bytes(data))\n"
                  "ole.close()\n",
                  QString::fromStdString(path), QString::number(rows), QString::number(column),
                  QString::number(claimedRows), QString::number(claimedColumns)});
  return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit &&
         python.exitCode() == 0;
}

}  // namespace tavlo::testing
