// Tests of the three file readers behind the point import: comma-separated text, DXF drawings
// (files written by ezdxf and hand-made broken ones) and .xls worksheets (written by xlwt, and
// crafted ones that the sheet reader process must never be harmed by).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "import_fixtures.h"
#include "library/foundation/file_size_limits.h"
#include "library/import/csv_reader.h"
#include "library/import/dxf_reader.h"
#include "library/import/helper_process.h"
#include "library/import/sheet_table_codec.h"
#include "library/import/xls_reader.h"
#include "library/import/xls_sheet_process.h"
#include "platform/automation_error.h"
#include "platform/helper_process.h"
#include "platform/memory_file.h"
#include "platform/settings_store.h"
#include "testsupport/child_processes.h"
#include "testsupport/compound_file_faults.h"
#include "testsupport/crafted_compound_file.h"
#include "testsupport/resident_memory.h"
#include "testsupport/temp_folder.h"

namespace korrin {
namespace {

using tavlo::Variant;
using tavlo::testing::childProcesses;
using tavlo::testing::importFixture;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The cells of a table as text, "<null>" for empty ones, one record per line.
std::string describe(const SheetTable& table) {
  std::string out;
  for (size_t c = 0; c < table.columnCount(); ++c)
    out += (c ? "|" : "") + table.headings[c];
  for (size_t r = 0; r < table.records.size(); ++r) {
    out += "\n";
    for (size_t c = 0; c < table.columnCount(); ++c) {
      const Variant cell = table.cell(r, c);
      out += (c ? "|" : "") + (cell.isNull() ? std::string("<null>") : cell.toString());
    }
  }
  return out;
}

// ---- comma-separated text -------------------------------------------------------------------

TEST(ImportCsvReader, ReadsFieldsAsTheFormatWritesThem) {
  struct Case {
    const char* text;
    const char* table;
  };
  const Case cases[] = {
      {"a,b\n1,2\n", "a|b\n1|2"},
      {"a,b\r\n1,2\r\n3,4", "a|b\n1|2\n3|4"},
      {"a,b\r1,2\r", "a|b\n1|2"},
      {"\"x, y\",b\n\"1,5\",\" 2 \"\n", "x, y|b\n1,5| 2 "},
      {"a,b\n\"say \"\"hi\"\"\",2\n", "a|b\nsay \"hi\"|2"},
      {"a,b\n\"two\nlines\",2\n", "a|b\ntwo\nlines|2"},
      {"a , b\n  1 ,\t2  \n", "a|b\n1|2"},
      {"a,b,c\n1,,3\n", "a|b|c\n1|<null>|3"},
      {"a,b\n\"\",2\n", "a|b\n|2"},
      {"a,b,c\n1\n", "a|b|c\n1|<null>|<null>"},
      {"a,b\n1,2,3,4\n", "a|b\n1|2"},
      {"a,b\n\n\n1,2\n\n", "a|b\n1|2"},
      {"", ""},
      {"a,b\n", "a|b"},
      {"\"q\"tail,b\n1,2\n", "qtail|b\n1|2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(parseCsv(c.text)), c.table) << c.text;
  }
}

TEST(ImportCsvReader, UnclosedQuoteNamesItsLine) {
  try {
    parseCsv("a,b\n1,2\n3,\"open\n4,5\n");
    FAIL() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.description(), "The quoted field that starts on line 3 is not closed");
  }
}

TEST(ImportCsvReader, ReadsTheFixtureWithQuotesAndDecimals) {
  EXPECT_EQ(describe(parseCsv(readAll(importFixture("points.txt")))),
            "X, mm|Y|Z \"deep\"\n10|20.5|-0.25\n1.5e1|0|7\n12.5|3|4");
}

// ---- drawings -------------------------------------------------------------------------------

std::string describe(const DxfDrawing& drawing) {
  std::ostringstream out;
  out << "status " << drawing.loadStatus;
  for (const DxfLine& l : drawing.lines) {
    out << " (" << l.x1 << "," << l.y1 << "," << l.z1 << ")-(" << l.x2 << "," << l.y2 << "," << l.z2
        << ")";
  }
  if (drawing.failure) out << " failed: " << *drawing.failure;
  return out.str();
}

TEST(ImportDxfReader, ReadsTheLinesOfDrawingsWrittenByEzdxf) {
  const std::string chain =
      "status 1 (0,0,0)-(10,0,0) (10,0,0)-(10,20.5,1.25) "
      "(10,20.5,1.25)-(-2.5,20.5,3)";
  EXPECT_EQ(describe(readDxf(readAll(importFixture("chain.dxf")))), chain);
  EXPECT_EQ(describe(readDxf(readAll(importFixture("chain_r12.dxf")))), chain);
  EXPECT_EQ(describe(readDxf(readAll(importFixture("circle_between.dxf")))),
            "status 1 (1,2,0)-(5,6,0) (20,30,0)-(40,10,2)");
  EXPECT_EQ(describe(readDxf(readAll(importFixture("circles_only.dxf")))), "status 1");
}

TEST(ImportDxfReader, LeavesOutTheLinesOfBlockDefinitions) {
  EXPECT_EQ(describe(readDxf(readAll(importFixture("blocks.dxf")))),
            "status 1 (1,1,0)-(2,2,0) (2,2,0)-(3,1,0)");
}

std::string entities(const std::string& body) {
  return "0\nSECTION\n2\nENTITIES\n" + body + "0\nENDSEC\n0\nEOF\n";
}

TEST(ImportDxfReader, HandlesBrokenAndForeignFiles) {
  struct Case {
    std::string bytes;
    const char* result;
  };
  const std::string line = "0\nLINE\n8\n0\n10\n1\n20\n2\n30\n3\n11\n4\n21\n5\n31\n6\n";
  const Case cases[] = {
      {"", "status 0"},
      {"just some text\nof a note\n", "status 0"},
      {std::string("AutoCAD Binary DXF\r\n\x1a\0", 22) + "\x01\x02", "status 0"},
      {entities(line), "status 1 (1,2,3)-(4,5,6)"},
      // CR LF line ends and blanks around codes and values.
      {"  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n 10\r\n 1.5 \r\n 11\r\n2,5\r\n"
       "  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
       "status 1 (1.5,0,0)-(2.5,0,0)"},
      // A coordinate that is no number ends the reading; the lines before stay.
      {entities(line + "0\nLINE\n10\n1\n20\nabc\n" + line),
       "status 1 (1,2,3)-(4,5,6) failed: Line 26 of the drawing: the coordinate 'abc' of group "
       "code 20 is not a number"},
      {entities("0\nLINE\n10\nnan\n"),
       "status 1 failed: Line 8 of the drawing: the coordinate 'nan' of group code 10 is not a "
       "number"},
      // A code line that is no group code; the entity it breaks off is dropped.
      {entities(line + line + "zz\nLINE\n"),
       "status 1 (1,2,3)-(4,5,6) failed: Line 37 of the drawing does not hold a group code"},
      // A drawing cut off inside its entities: complete lines stay, the cut one is dropped.
      {"0\nSECTION\n2\nENTITIES\n" + line + "0\nLINE\n10\n7\n",
       "status 1 (1,2,3)-(4,5,6) failed: The drawing ends before its ENTITIES section is closed"},
      // Lines of other sections are not the drawing's.
      {"0\nSECTION\n2\nHEADER\n" + line + "0\nENDSEC\n" + entities(line),
       "status 1 (1,2,3)-(4,5,6)"},
      // Entities of other kinds with hostile counts never reach the library's parsers.
      {entities("0\nLWPOLYLINE\n90\n1073741825\n" + std::string(600, '\0').replace(0, 600, "") +
                "10\n1\n20\n2\n10\n3\n20\n4\n10\n5\n20\n6\n" + line +
                "0\nHATCH\n91\n2147483647\n92\n-5\n0\nSPLINE\n72\n999999999\n40\n1\n" + line),
       "status 1 (1,2,3)-(4,5,6) (1,2,3)-(4,5,6)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(readDxf(c.bytes)), c.result) << c.bytes;
  }
}

// ---- worksheets -----------------------------------------------------------------------------

using tavlo::testing::CraftedCompoundFile;

// A workbook of 2,130 bytes whose header claims 0xFF000000 sectors of the sector table's list,
// the first of them naming itself as the next: freexl follows the list round and round and grows
// without end (past 1.5 GiB in six seconds).
std::string endlessSectorListWorkbook() {
  CraftedCompoundFile file;
  // Sector 0: a list sector, all of its words 0, its last (the next list sector) too.
  file.addChain(std::string(512, '\0'));
  std::string bytes = file.bytes();
  CraftedCompoundFile::put32(bytes, 0x44, 0);
  CraftedCompoundFile::put32(bytes, 0x48, 0xFF000000);
  return bytes + std::string(2130 - bytes.size(), '\0');
}

// A workbook of 522 bytes, a header and ten more, whose sector table and directory lie far past
// its end.
std::string sectorsPastTheEndWorkbook() {
  std::string bytes = CraftedCompoundFile().bytes().substr(0, 512);
  CraftedCompoundFile::put32(bytes, 0x30, 0x100001);
  CraftedCompoundFile::put32(bytes, 0x4C, 0x100000);
  return bytes + std::string(10, '\0');
}

std::string readFailure(const std::string& path,
                        std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
  try {
    readXlsSheet(path, "sheet1", deadline);
  } catch (const tavlo::AutomationError& e) {
    return e.description();
  }
  return "no error";
}

// The sheet reader run on the bytes directly, as readXlsSheet would run it had the bytes passed
// its checks.
tavlo::HelperOutcome runReader(const std::string& bytes, const std::string& name) {
  const tavlo::FileDescriptor input = tavlo::sealedMemoryFile(bytes, "workbook");
  return tavlo::runHelperProgram(helperProgramPath("korrin-xls-reader"), {name, "sheet1"},
                                 input.get(),
                                 {std::chrono::seconds(20), 1 << 20, helperProcessMemoryLimit()});
}

// The largest peak resident size of the children reaped so far. (A child started by vfork counts
// this process's own peak too: it ran in this process's memory until its exec.)
uint64_t peakChildMemory() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<uint64_t>(usage.ru_maxrss) << 10;
}

TEST(ImportXlsReader, ReadsSheetsWrittenByXlwt) {
  EXPECT_EQ(describe(readXlsSheetHere(importFixture("points.xls"), "sheet1")),
            "X|Y|Z\n10|20|30\n12.5|0.25|-7");
  const SheetTable notes = readXlsSheetHere(importFixture("points.xls"), "NOTES");
  EXPECT_EQ(notes.columnCount(), 4u);
  ASSERT_EQ(notes.records.size(), 3u);
  EXPECT_EQ(notes.cell(0, 0), Variant("Station A"));
  EXPECT_EQ(notes.cell(0, 1), Variant(42.0));
  EXPECT_EQ(notes.cell(0, 3), Variant(tavlo::Date{45366}));  // 15 March 2024
  EXPECT_TRUE(notes.cell(1, 2).isNull());
  EXPECT_TRUE(notes.cell(1, 3).isNull());
  EXPECT_TRUE(notes.cell(2, 0).isNull());
  EXPECT_EQ(notes.cell(2, 2), Variant("after an empty cell"));
  EXPECT_EQ(describe(readXlsSheetHere(importFixture("upper_sheet.xls"), "Sheet1")), "X|Y\n3|4");
  EXPECT_EQ(describe(readXlsSheetHere(importFixture("headings_only.xls"), "sheet1")), "X|Y|Z");
}

TEST(ImportXlsReader, ExplainsWhyASheetCannotBeRead) {
  const std::string noSheet = importFixture("no_sheet1.xls");
  const std::string notXls = importFixture("points.txt");
  const std::string missing = importFixture("missing.xls");
  struct Case {
    std::string path;
    std::string description;
  };
  const Case cases[] = {
      {noSheet, "The workbook " + noSheet + " has no sheet named 'sheet1'"},
      {notXls, "The file " + notXls + " is not an Excel 97-2003 workbook (.xls)"},
      {missing, "The file " + missing + " cannot be opened"},
  };
  for (const Case& c : cases) {
    try {
      readXlsSheetHere(c.path, "sheet1");
      ADD_FAILURE() << c.path;
    } catch (const tavlo::AutomationError& e) {
      EXPECT_EQ(e.description(), c.description);
    }
  }
}

TEST(ImportXlsReader, ReadsThroughTheReaderProcess) {
  const std::string points = importFixture("points.xls");
  EXPECT_EQ(describe(readXlsSheet(points, "notes")), describe(readXlsSheetHere(points, "notes")));
  EXPECT_EQ(readXlsSheet(points, "Notes").cell(0, 3), Variant(tavlo::Date{45366}));
  const std::string noSheet = importFixture("no_sheet1.xls");
  try {
    readXlsSheet(noSheet, "sheet1");
    ADD_FAILURE() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.description(), "The workbook " + noSheet + " has no sheet named 'sheet1'");
  }
  try {
    readXlsSheet(points, "sheet1", std::chrono::milliseconds(0));
    ADD_FAILURE() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.description(),
              "Reading the file " + points + " took longer than 0 seconds; it was given up");
  }
}

// Workbooks written by xlwt whose sheet's dimensions record claims more rows or columns than it
// holds: the sheet that the library gets ends where the format ends (65,536 rows of 256 columns)
// or where the caller stops, and takes the memory of its cells, not of what the file claims.
// Before, the claim of 15,990,786 rows took the test process past 500 MiB for empty records.
TEST(ImportXlsReader, ASheetTakesNoMoreThanTheFormatHoldsOrTheCallerKeeps) {
  tavlo::testing::TempFolder folder;
  const struct {
    int rows;  // data rows of one number each, in column `column`
    int column;
    int claimedRows;
    int claimedColumns;
    size_t mostRecords;
    size_t columns;  // of the sheet read
    size_t records;
  } cases[] = {
      // The last column the format holds is read, however far the claim goes.
      {100, 255, 101, 16384, kXlsSheetLimits.records, 256, 100},
      // A 5.6 KB workbook claiming 15,990,786 rows.
      {1, 0, 15990786, 1, kXlsSheetLimits.records, 1, 65535},
      // The caller's own limit.
      {1, 0, 8000000, 1, 32767, 1, 32767},
      {20, 0, 21, 1, 10, 1, 10},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.claimedRows) + " x " + std::to_string(c.claimedColumns));
    const std::string path = folder.file("claiming" + std::to_string(++n) + ".xls");
    if (!tavlo::testing::writeClaimingSheet(path, c.rows, c.column, c.claimedRows,
                                            c.claimedColumns))
      GTEST_SKIP() << "python3-xlwt or python3-olefile is not installed";
    const tavlo::testing::PeakResidentGrowth memory;
    const SheetTable sheet = readXlsSheet(path, "sheet1", kXlsReadDeadline, c.mostRecords);
    EXPECT_LT(memory.mebibytes(), 8u);
    EXPECT_EQ(sheet.columnCount(), c.columns);
    ASSERT_EQ(sheet.records.size(), c.records);
    if (c.columns == 0) continue;
    const size_t lastWritten = std::min<size_t>(c.rows, c.records) - 1;
    EXPECT_EQ(sheet.cell(lastWritten, c.column), Variant(static_cast<double>(lastWritten + 1)));
    EXPECT_TRUE(sheet.records.back().size() <= 1u);
    if (c.column > 0) {
      EXPECT_TRUE(sheet.cell(0, c.column - 1).isNull());
    }
  }
  EXPECT_EQ(childProcesses(), std::vector<pid_t>{});
}

TEST(ImportXlsReader, ACraftedWorkbookCannotHarmTheReadingProgram) {
  // This file makes freexl read past a buffer of its own (found by the fuzz target): its
  // directory's chain runs in a loop. The structure check refuses it before the reader sees it.
  const std::string path = importFixture("crafted_overread.xls");
  EXPECT_EQ(readFailure(path), "The file " + path + " is damaged and cannot be read");
  // Given to the reader all the same, the fault stays in the reader process: the answer is a
  // sheet or a clean failure.
  const tavlo::HelperOutcome outcome = runReader(readAll(path), "crafted.xls");
  EXPECT_FALSE(outcome.timedOut || outcome.tooMuchOutput || outcome.startFailure);
  try {
    decodeSheetResult(outcome.output, "damaged", kXlsSheetLimits);
  } catch (const tavlo::AutomationError& e) {
    EXPECT_FALSE(e.description().empty());
  }
}

TEST(ImportXlsReader, CraftedWorkbooksAreDamagedAndNeverReachTheReader) {
  tavlo::testing::TempFolder folder;
  const std::string endless = folder.write("endless.xls", endlessSectorListWorkbook());
  const std::string pastTheEnd = folder.write("past_the_end.xls", sectorsPastTheEndWorkbook());
  ASSERT_EQ(std::filesystem::file_size(endless), 2130u);
  ASSERT_EQ(std::filesystem::file_size(pastTheEnd), 522u);
  for (const std::string& path : {endless, pastTheEnd})
    EXPECT_EQ(readFailure(path), "The file " + path + " is damaged and cannot be read");
  EXPECT_LT(peakChildMemory(), kDefaultHelperProcessMemory);
  EXPECT_EQ(childProcesses(), std::vector<pid_t>{});
}

TEST(ImportXlsReader, WorkbooksOfAWrongStructureAreRefusedWithoutTheReader) {
  tavlo::testing::TempFolder folder;
  int n = 0;
  for (const tavlo::testing::CompoundFileFaultCase& c : tavlo::testing::compoundFileFaultCases()) {
    const std::string path = folder.write("fault" + std::to_string(++n) + ".xls", c.bytes);
    // No compound file at all is no workbook, as the reader says of one; any other is damaged.
    // The reader is given no time: the answer comes before it would run.
    EXPECT_EQ(readFailure(path, std::chrono::milliseconds(0)),
              n <= 2 ? notAWorkbook(path) : "The file " + path + " is damaged and cannot be read")
        << c.what;
  }
}

TEST(ImportXlsReader, TheReaderEndsAtTheMemoryLimitOfTheSettings) {
  tavlo::testing::ScopedSettingsFolders settings;
  tavlo::SettingsKey files =
      tavlo::SettingsStore::create(kFileSettingsKey, tavlo::SettingsScope::User);
  // Unset and below 1: the default; below the least: the least.
  const struct {
    std::optional<int32_t> mebibytes;
    uint64_t limit;
  } cases[] = {{std::nullopt, kDefaultHelperProcessMemory},
               {0, kDefaultHelperProcessMemory},
               {50, kLeastHelperProcessMemory},
               {2048, uint64_t{2048} << 20},
               {150, uint64_t{150} << 20}};
  for (const auto& c : cases) {
    if (c.mebibytes) files.setNumber("HelperProcessMiB", *c.mebibytes);
    ASSERT_TRUE(files.sync());
    EXPECT_EQ(helperProcessMemoryLimit(), c.limit) << c.mebibytes.value_or(-1);
  }
  if (!tavlo::helperMemoryIsLimited())
    GTEST_SKIP() << "the sanitizer builds set no memory limit (tavlo::helperMemoryIsLimited)";

  // The reader itself, given the crafted workbook that passes no check, stops where its memory
  // ends and says so.
  const uint64_t earlierPeak = peakChildMemory();
  const tavlo::FileDescriptor input =
      tavlo::sealedMemoryFile(endlessSectorListWorkbook(), "workbook");
  const tavlo::HelperOutcome outcome = tavlo::runHelperProgram(
      helperProgramPath("korrin-xls-reader"), {"endless.xls", "sheet1"}, input.get(),
      {std::chrono::seconds(20), 1 << 20, helperProcessMemoryLimit()});
  EXPECT_EQ(outcome.exitCode, 0);
  try {
    decodeSheetResult(outcome.output, "no answer", kXlsSheetLimits);
    ADD_FAILURE() << "a sheet";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.description(), "The file endless.xls is too large to be read");
  }
  // The peak of the children reaped so far: telling only when no earlier test of this process ran
  // a larger one.
  if (earlierPeak < uint64_t{150} << 20) {
    EXPECT_LT(peakChildMemory(), uint64_t{150} << 20);
  }
  EXPECT_EQ(childProcesses(), std::vector<pid_t>{});
}

TEST(ImportXlsReader, RefusesAnyMalformedAnswerOfTheReaderProcess) {
  SheetTable table;
  table.headings = {"X", "Y"};
  table.records = {{{0, Variant(1.5)}, {1, Variant("a")}}, {{1, Variant(tavlo::Date{2})}}, {}};
  const std::string good = encodeSheetTable(table);
  // Exactly as many records and columns as the limits allow.
  const SheetLimits limits{3, 2};
  EXPECT_EQ(describe(decodeSheetResult(good, "bad", limits)), describe(table));
  SheetTable threeColumns = table;
  threeColumns.headings.push_back("Z");
  SheetTable fourRecords = table;
  fourRecords.records.emplace_back();
  SheetTable oneColumn;
  oneColumn.headings = {"X"};
  oneColumn.records = {{{0, Variant(1.0)}, {1, Variant(2.0)}}};
  const std::string cellPastTheHeadings = encodeSheetTable(oneColumn);
  SheetTable twoColumns = table;
  twoColumns.records = {{{1, Variant(1.0)}, {0, Variant(2.0)}}};
  const std::string cellsOutOfOrder = encodeSheetTable(twoColumns);
  twoColumns.records = {{{1, Variant(1.0)}, {1, Variant(2.0)}}};
  const std::string twoCellsInOneColumn = encodeSheetTable(twoColumns);
  const std::string answers[] = {
      "",
      "KXLS1",
      "KXLS1T\xff\xff\xff\xff",
      good.substr(0, good.size() - 1),
      good + "x",
      cellPastTheHeadings,
      cellsOutOfOrder,
      twoCellsInOneColumn,
      "KXLS1Q",
      encodeSheetFailure("why").substr(0, 8),
      encodeSheetTable(threeColumns),
      encodeSheetTable(fourRecords),
  };
  for (const std::string& answer : answers) {
    try {
      decodeSheetResult(answer, "bad", limits);
      ADD_FAILURE() << answer;
    } catch (const tavlo::AutomationError& e) {
      EXPECT_EQ(e.description(), "bad");
    }
  }
  try {
    decodeSheetResult(encodeSheetFailure("why"), "bad", limits);
    ADD_FAILURE();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.description(), "why");
  }
}

// An answer that claims 2^31 records, followed by 16 MiB of empty ones, is refused at its count,
// before a record is made (before, the four million empty records it holds took the test process
// past 100 MiB before the bytes ran out).
TEST(ImportXlsReader, AnAnswerClaimingMoreRecordsThanTheLimitIsRefusedAtOnce) {
  std::string answer = encodeSheetTable(SheetTable{});
  ASSERT_EQ(answer.size(), 14u);  // "KXLS1T", no heading, no record
  answer.replace(10, 4, std::string("\0\0\0\x80", 4));
  answer.append(size_t{16} << 20, '\0');
  const tavlo::testing::PeakResidentGrowth memory;
  try {
    decodeSheetResult(answer, "damaged", kXlsSheetLimits);
    ADD_FAILURE() << "a sheet";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.description(), "damaged");
  }
  EXPECT_LT(memory.mebibytes(), 4u);
}

}  // namespace
}  // namespace korrin
