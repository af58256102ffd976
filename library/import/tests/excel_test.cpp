// Tests of the worksheet reader of scripts on workbooks written by xlwt.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include "import_fixtures.h"
#include "library/context/library.h"
#include "library/foundation/log.h"
#include "library/import/excel.h"
#include "platform/member_table.h"
#include "testsupport/resident_memory.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::Variant;
using tavlo::testing::importFixture;
using tavlo::testing::TempLibrary;

// Gives each test a new Excel with no sheet read yet, and sorts what the library logs into errors
// and other messages.
class ExcelTest : public ::testing::Test {
 protected:
  // The Error lines logged since the last call.
  std::vector<std::string> takeErrors() {
    std::vector<std::string> taken;
    // The swap empties the member, so a test can check the errors of one step without those of
    // earlier steps.
    taken.swap(errors);
    return taken;
  }

  // Declared first, so the library exists before the other members and is destroyed after them.
  TempLibrary lib;
  Excel excel;
  std::vector<std::string> errors;
  std::vector<std::string> infos;
  // Declared after both vectors because its callback writes to them: they are built before it and
  // destroyed after it. Every level other than Error lands in infos.
  Event<const std::string&, int16_t>::Connection listening =
      lib.library().log()->messagedLogged.connect([this](const std::string& m, int16_t level) {
        (level == LogLevel::Error ? errors : infos).push_back(m);
      });
};

TEST_F(ExcelTest, HandsOutCellsByRowAndColumnLetterOrNumber) {
  const std::string file = importFixture("points.xls");
  ASSERT_TRUE(excel.ReadFile(file, "notes"));
  EXPECT_EQ(infos.back(), "Reading data from Microsoft Excel (XLS) file " + file);
  struct Case {
    int16_t row;
    const char* col;
    std::string value;
  };
  // Number texts may have spaces around them and are rounded, so " 2 " and "2.4" both mean column
  // B. The date is expected as the text that Variant itself gives, so the case does not fix a date
  // format.
  const Case cases[] = {
      {1, "a", "Station A"},
      {1, "A", "Station A"},
      {1, "b", "42"},
      {1, "2", "42"},
      {1, " 2 ", "42"},
      {1, "2.4", "42"},
      {1, "D", Variant(tavlo::Date{45366}).toString()},
      {2, "B", "2.5"},
      {2, "c", ""},  // an empty cell
      {2, "D", ""},  // an empty cell after the row's last
      {3, "a", ""},
      {3, "C", "after an empty cell"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(excel.GetValue(c.row, c.col), c.value) << c.col;
  // The empty cells among the cases are ordinary results, so none of them may log an error.
  EXPECT_TRUE(takeErrors().empty());
  EXPECT_EQ(excel.rows()->count(), 3);
  // A row holds the cells that have a text; the others read as the empty text.
  EXPECT_EQ(excel.rows()->itemAs<tavlo::Collection>("2")->count(), 2);
}

TEST_F(ExcelTest, CellsOutsideTheSheetGiveTheEmptyTextAndALoggedError) {
  const std::string prefix = "Can't get value from the Microsoft Excel File -> ";
  // No sheet has been read yet, so rows_ is still null; GetValue has to log this and return the
  // empty text.
  EXPECT_EQ(excel.GetValue(1, "a"), "");
  EXPECT_EQ(takeErrors(),
            std::vector<std::string>{prefix + "Object variable or With block variable not set"});
  ASSERT_TRUE(excel.ReadFile(importFixture("points.xls"), "Sheet1"));
  struct Case {
    int16_t row;
    const char* col;
    std::string error;
  };
  // Each group fails at another step. The first three are neither a number nor a single letter
  // ("é" is two bytes in UTF-8). "D" and "0" convert to 4 and 0 and fall outside the three
  // headings. "99999" does not fit in int16_t, and the last two name rows that the sheet lacks.
  const Case cases[] = {
      {1, "AA", "Column index is out of bound (A-Z)"},
      {1, "", "Column index is out of bound (A-Z)"},
      {1, "é", "Column index is out of bound (A-Z)"},
      {1, "D", "Subscript out of range"},
      {1, "0", "Subscript out of range"},
      {1, "99999", "Overflow"},
      {0, "A", "Subscript out of range"},
      {3, "A", "Subscript out of range"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(excel.GetValue(c.row, c.col), "") << c.col;
    EXPECT_EQ(takeErrors(), std::vector<std::string>{prefix + c.error}) << c.col;
  }
  // The failed calls must leave the stored sheet usable.
  EXPECT_EQ(excel.GetValue(2, "c"), "-7");
}

TEST_F(ExcelTest, AFailedReadLeavesAnEmptySheetAndSaysWhy) {
  // Fills the object first, so that the empty sheet checked below shows that the failed read
  // dropped the earlier rows.
  ASSERT_TRUE(excel.ReadFile(importFixture("points.xls"), "Sheet1"));
  const std::string file = importFixture("no_sheet1.xls");
  EXPECT_FALSE(excel.ReadFile(file, "sheet1"));
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Can't read data from the Microsoft Excel File "
                                                   "-> The workbook " +
                                                   file + " has no sheet named 'sheet1'"});
  // After a failed read the collection is empty but not null, unlike before the first ReadFile.
  ASSERT_NE(excel.rows(), nullptr);
  EXPECT_EQ(excel.rows()->count(), 0);
  EXPECT_EQ(excel.GetValue(1, "A"), "");
}

TEST_F(ExcelTest, ScriptsReachTheMembersByTheirNames) {
  std::vector<Variant> none;
  // Named arguments in reverse order, with the member and the sheet name in another case than the
  // declaration and the workbook use.
  std::vector<tavlo::NamedArgument> readArgs = {{"sheetName", Variant("NOTES")},
                                                {"fileName", Variant(importFixture("points.xls"))}};
  EXPECT_EQ(tavlo::invokeMember(excel, "readfile", tavlo::MemberKind::Method, none, readArgs),
            Variant(true));
  std::vector<Variant> cell = {Variant(int16_t{1}), Variant("a")};
  EXPECT_EQ(tavlo::invokeMember(excel, "GetValue", tavlo::MemberKind::Method, cell),
            Variant("Station A"));
  // The arguments have other types than the parameters: the number 3 has to arrive as the column
  // text "3", and 3.0 as the 16-bit row 3.
  std::vector<tavlo::NamedArgument> named = {{"col", Variant(int32_t{3})}, {"row", Variant(3.0)}};
  EXPECT_EQ(tavlo::invokeMember(excel, "getvalue", tavlo::MemberKind::Method, none, named),
            Variant("after an empty cell"));
}

// Writes a one-column sheet of that many data rows with xlwt; false when xlwt is missing.
bool writeTallSheet(const std::string& path, int rows) {
  QProcess python;
  // The path and the row count are passed as arguments instead of being pasted into the script, so
  // they need no quoting. Each data cell holds its own row number, which lets a test recognise a
  // row by its text.
  python.start("/usr/bin/python3",
               QStringList{"-c",
                           "import sys, xlwt\n"
                           "b = xlwt.Workbook(); s = b.add_sheet('Sheet1')\n"
                           "s.write(0, 0, 'N')\n"
                           "for r in range(1, int(sys.argv[2]) + 1): s.write(r, 0, r)\n"
                           "b.save(sys.argv[1])\n",
                           QString::fromStdString(path), QString::number(rows)});
  // A missing interpreter or a run of over 60 seconds fails the wait; a missing xlwt ends Python
  // with a nonzero exit code.
  return python.waitForFinished(60000) && python.exitStatus() == QProcess::NormalExit &&
         python.exitCode() == 0;
}

// A workbook of 6 KB whose sheet claims 32,767 rows of 64 columns and holds one data row of one
// cell: the sheet takes memory for the cells it has, not for every cell its dimensions claim,
// and reads as the claimed sheet (empty cells in the claimed columns, nothing past them).
TEST_F(ExcelTest, ASheetTakesTheMemoryOfItsCellsNotOfTheCellsItsDimensionsClaim) {
  const std::string claiming = lib.file("claiming.xls");
  if (!tavlo::testing::writeClaimingSheet(claiming, 1, 1, 32767, 64))
    GTEST_SKIP() << "python3-xlwt or python3-olefile is not installed";
  // Created just before the read, so that the growth it measures is that of the read.
  const tavlo::testing::PeakResidentGrowth memory;
  ASSERT_TRUE(excel.ReadFile(claiming, "sheet1"));
  // The claimed size is 32,766 records of 64 cells, about 2.1 million cells. Even at 32 bytes each
  // they would take about 64 MiB, so storing them all would break this bound.
  EXPECT_LT(memory.mebibytes(), 48u);
  // Records without cells still get a row; the heading row is not counted.
  EXPECT_EQ(excel.rows()->count(), 32766);
  EXPECT_EQ(excel.GetValue(1, "B"), "1");
  EXPECT_EQ(excel.GetValue(1, "A"), "");
  EXPECT_EQ(excel.GetValue(1, "64"), "");
  EXPECT_EQ(excel.GetValue(32766, "Z"), "");
  EXPECT_TRUE(takeErrors().empty());
  // Column 64 is the last one claimed, so 65 is an error where 64 is just empty.
  EXPECT_EQ(excel.GetValue(1, "65"), "");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Can't get value from the Microsoft Excel "
                                                   "File -> Subscript out of range"});
}

TEST_F(ExcelTest, ReadsUpTo32766RowsAndKeepsThe32767thBeforeFailing) {
  // The row counts leave out the heading row, so these two sheets lie on either side of the limit.
  const std::string fits = lib.file("fits.xls");
  const std::string tooTall = lib.file("too_tall.xls");
  if (!writeTallSheet(fits, 32766) || !writeTallSheet(tooTall, 32767))
    GTEST_SKIP() << "python3-xlwt is not installed";
  EXPECT_TRUE(excel.ReadFile(fits, "sheet1"));
  EXPECT_EQ(excel.rows()->count(), 32766);
  EXPECT_EQ(excel.GetValue(32766, "A"), "32766");
  EXPECT_TRUE(takeErrors().empty());

  EXPECT_FALSE(excel.ReadFile(tooTall, "sheet1"));
  EXPECT_EQ(takeErrors(),
            std::vector<std::string>{"Can't read data from the Microsoft Excel File -> Overflow"});
  // One row more than the sheet read before, so these rows come from the failed read. The last of
  // them can still be fetched, its number being the largest that int16_t holds.
  EXPECT_EQ(excel.rows()->count(), 32767);
  EXPECT_EQ(excel.GetValue(32767, "a"), "32767");
}

}  // namespace
}  // namespace korrin
