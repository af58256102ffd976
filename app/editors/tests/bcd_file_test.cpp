// BCD program files as the editor reads and writes them: a table of byte-exact files (line ends,
// blanks, keys, bad values), the breadcrumbs that name stored points or nothing, and the names
// of the generated programs.
#include <gtest/gtest.h>

#include "app/editors/bcd_file.h"
#include "app/editors/tests/bcd_editor_fixture.h"

namespace tavlo::testing {
namespace {

using editors::BcdValues;

constexpr const char* kCrumb = "20path.1paths.1dataset.root";

std::string complete(const BcdValues& v) {
  return std::string(kCrumb) + "\r\ndifferent=" + std::to_string(v.different) +
         "\r\nmode=" + std::to_string(v.mode) + "\r\nV=" + std::to_string(v.speed) +
         "\r\nA=" + std::to_string(v.acceleration) + "\r\n";
}

TEST(BcdFile, ReadsTheValuesAndWritesTheCompleteFileBack) {
  const std::string c = kCrumb;
  struct Case {
    std::string bytes;
    BcdValues expected;
    bool complete;        // read as a complete file (else written back at once)
    std::string warning;  // a WARNING holding this text, "" for none
  };
  const Case cases[] = {
      {c + "\r\n", {}, false, ""},
      {c + "\r", {}, false, ""},
      {c + "\n", {}, false, ""},
      {c, {}, false, ""},
      {"   " + c + "  \r\n", {}, false, ""},
      {c + "\r\n  different=0 \r\n\tmode=0\r\n V=20  \r\nA=10\r\n", {0, 0, 20, 10}, true, ""},
      {c + "\r\nV=20\r\n", {0, 0, 20, 10}, true, ""},
      {c + "\nv=20\ndifferent=10\n", {0, 0, 10, 10}, true, ""},
      {c + "\rmode=1\r", {0, 1, 10, 10}, true, ""},
      {c + "\r\nA=30\r\n' comment\r\nV=40\r\ndifferent=1\r\nmode=1\r\n", {1, 1, 40, 30}, true, ""},
      {c + "\r\nV=20\r\nV=30\r\n", {0, 0, 30, 10}, true, ""},
      {c + "\r\nV=\r\n", {}, true, "line 2: \"V=\" holds no whole number"},
      {c + "\r\nV=abc\r\n", {}, true, "line 2: \"V=abc\""},
      {c + "\r\nA=1\r\nV=70000\r\n", {0, 0, 10, 1}, true, "line 3: \"V=70000\""},
      {c + "\r\nV=2.5\r\nA=3.5\r\n", {0, 0, 2, 4}, true, ""},
      {c + "\r\nV=-7=9\r\n", {0, 0, -7, 10}, true, ""},
      {c + "\r\ndifferent=7\r\n",
       {0, 0, 10, 10},
       true,
       "line 2: \"different=7\" is neither 0 nor 1"},
      {c + "\r\nmode=2\r\n", {0, 0, 10, 10}, true, "line 2: \"mode=2\" is neither 0 nor 1"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.bytes);
    BcdEditorFixture fx;
    const std::string path = fx.write("pallet.bcd", test.bytes);
    const std::optional<editors::BcdProgram> read = editors::readBcdProgram(path);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->breadcrumb, kCrumb);
    EXPECT_EQ(read->complete, test.complete);
    EXPECT_EQ(read->values.different, test.expected.different);
    EXPECT_EQ(read->values.mode, test.expected.mode);
    EXPECT_EQ(read->values.speed, test.expected.speed);
    EXPECT_EQ(read->values.acceleration, test.expected.acceleration);
    if (test.warning.empty())
      EXPECT_FALSE(fx.logged("BCD program " + path + ", line"));
    else
      EXPECT_TRUE(fx.logged("BCD program " + path + ", " + test.warning)) << fx.program().logText();

    // The editor writes a breadcrumb-only file back complete at once, and leaves others alone;
    // a digit other than 0 or 1 is written as 0 by the next save.
    ASSERT_NE(fx.open(path), nullptr);
    EXPECT_EQ(BcdEditorFixture::read(path), test.complete ? test.bytes : complete(test.expected));
  }
}

TEST(BcdFile, AMissingOrEmptyFileFailsTheLoad) {
  BcdEditorFixture fx;
  const std::string empty = fx.write("empty.bcd", "");
  EXPECT_FALSE(editors::readBcdProgram(empty).has_value());
  EXPECT_TRUE(fx.logged("The BCD program " + empty + " is empty."));
  EXPECT_EQ(fx.open(empty), nullptr);
  const std::string missing = fx.file("programs/missing.bcd");
  EXPECT_EQ(fx.open(missing), nullptr);
  EXPECT_TRUE(fx.logged("Error reading " + missing));
  EXPECT_EQ(fx.open(""), nullptr);
  EXPECT_TRUE(fx.logged("No file is selected."));
}

TEST(BcdFile, BreadcrumbsNameAPathADatasetsPointsOrNothing) {
  BcdEditorFixture fx;
  struct Case {
    std::string crumb;
    int rows;  // -1: the load fails
    bool invalidLine;
  };
  const Case cases[] = {
      {"10path.1paths.1dataset.root", 2, false},  // path L: a, b
      {"2nodes.2dataset.root", 1, false},         // Pallet's own point P1
      {"3nodes.3dataset.root", 0, false},         // Spare: no points, still a program
      {"abc", -1, false},
      {"99path.1paths.1dataset.root", -1, true},  // a deleted path
      {"5nodes.5dataset.root", -1, true},         // an unknown dataset
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.crumb);
    const std::string path = fx.write("crumb.bcd", test.crumb + "\r\n");
    const std::string located =
        "Couldn't locate the position data for the BCD program. Invalid data.";
    const std::string invalid = "BCD program data is not valid. Program can't be loaded.";
    const size_t locatedBefore = fx.program().loggedCount(located);
    const size_t invalidBefore = fx.program().loggedCount(invalid);
    editors::BcdProgramForm* form = fx.open(path);
    if (test.rows < 0) {
      EXPECT_EQ(form, nullptr);
      EXPECT_EQ(fx.program().loggedCount(located), locatedBefore + 1);
      // Both lines for a key that names nothing; the library's line only for those.
      if (test.invalidLine)
        EXPECT_GT(fx.program().loggedCount(invalid), invalidBefore);
      else
        EXPECT_EQ(fx.program().loggedCount(invalid), invalidBefore);
    } else {
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(fx.table().rowCount(), test.rows);
    }
  }
}

TEST(BcdFile, GeneratedProgramsAreNamedAfterTheProgramAndTheMotor) {
  EXPECT_EQ(editors::generatedProgramPath("/p/programs/pallet.bcd", 1), "/p/programs/pallet_1.smp");
  EXPECT_EQ(editors::generatedProgramPath("/p/programs/brenik.cus", 3), "/p/programs/brenik_3.smp");
  EXPECT_EQ(editors::generatedProgramPath("/p/ü/ä.bcd", 2), "/p/ü/ä_2.smp");
}

}  // namespace
}  // namespace tavlo::testing
