// Tests of the point import on drawings written by ezdxf, workbooks written by xlwt and
// comma-separated text, in every display unit and with one to three motors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "import_fixtures.h"
#include "library/context/library.h"
#include "library/foundation/file_size_limits.h"
#include "library/foundation/log.h"
#include "library/import/data_importer.h"
#include "library/model/node.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"
#include "platform/member_table.h"
#include "platform/settings_store.h"
#include "testsupport/hostile_files.h"
#include "testsupport/resident_memory.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;
using tavlo::Variant;
using tavlo::testing::importFixture;
using tavlo::testing::TempLibrary;

// A slide as the import reads it: by member name.
class SlideStandIn final : public tavlo::Dispatch {
 public:
  // The pitch is in millimetres. The expected values come out as millimetres / pitch * 4000, so 10
  // mm on a slide of pitch 10 is 4000 counts and 20 mm on one of pitch 5 is 16000.
  SlideStandIn(double pitch, int16_t motorType) : pitch_(pitch), motorType_(motorType) {}
  double pitch() const { return pitch_; }
  int16_t motorType() const { return motorType_; }
  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info = tavlo::ClassBuilder<SlideStandIn>("SlideData")
                                             .get("pitch", &SlideStandIn::pitch)
                                             .get("motorType", &SlideStandIn::motorType)
                                             .build();
    return info;
  }

 private:
  double pitch_;
  // Types 1 and 2 convert alike in these tests; 8 serves as a type that the conversion refuses.
  int16_t motorType_;
};

// The step between the importer and a slide: the importer gets a motor's settings, asks them for
// SlideData, and reads pitch and motorType from the object it receives.
class MotorStandIn final : public tavlo::Dispatch {
 public:
  // The slide is shared with the fixture's list, not copied, so several motor objects can stand
  // for the same slide.
  explicit MotorStandIn(std::shared_ptr<SlideStandIn> slide) : slide_(std::move(slide)) {}
  std::shared_ptr<SlideStandIn> slideData() const { return slide_; }
  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info = tavlo::ClassBuilder<MotorStandIn>("MotorData")
                                             .get("SlideData", &MotorStandIn::slideData)
                                             .build();
    return info;
  }

 private:
  std::shared_ptr<SlideStandIn> slide_;
};

// Axis 1 to 3 of every point, "a,b,c" each, separated by blanks.
std::string axesOf(const std::shared_ptr<tavlo::Collection>& points) {
  // A null collection reads "none" and an empty one reads "". The tests rely on the difference:
  // null means that no reader took the file, empty that a reader ran and found no point.
  if (!points) return "none";
  std::string text;
  for (const Variant& item : *points) {
    const auto point = item.toObjectOf<Node>();
    text += (text.empty() ? "" : " ") + std::to_string(point->axis(1)) + "," +
            std::to_string(point->axis(2)) + "," + std::to_string(point->axis(3));
  }
  return text;
}

// Leaves axes above the motor count at 0 in an "a,b,c ..." text.
std::string keepAxes(const std::string& points, int motors) {
  // Works on the text that axesOf produces: "10,20,30 12,0,-7" with two motors becomes "10,20,0
  // 12,0,0". An empty text stays empty.
  std::string out;
  size_t start = 0;
  while (start < points.size()) {
    size_t end = points.find(' ', start);
    // The last point has no blank after it. Its end becomes the text's length, so that start then
    // moves past the end and the loop stops.
    if (end == std::string::npos) end = points.size();
    const std::string point = points.substr(start, end - start);
    std::string kept;
    size_t from = 0;
    for (int axis = 1; axis <= 3; ++axis) {
      const size_t comma = point.find(',', from);
      // For the third value comma is npos, and the length npos - from takes the rest of the point.
      // The from computed after it wraps to 0 but is not used again, because the axis loop ends
      // there.
      const std::string value = point.substr(from, comma - from);
      kept += (axis > 1 ? "," : "") + (axis <= motors ? value : std::string("0"));
      from = comma + 1;
    }
    out += (out.empty() ? "" : " ") + kept;
    start = end + 1;
  }
  return out;
}

// Runs an importer against surroundings that a test can change through unit, motors and slides,
// and sorts the library's log messages into errors and infos. A failed import does not throw to
// the caller: it logs one error and returns the points it has, so tests check both the points and
// takeErrors().
class ImportTest : public ::testing::Test {
 protected:
  // The callbacks capture the fixture, not the present values: a change to unit, motors or slides
  // made after this call still reaches the importer. The importer must not be used after the
  // fixture is gone.
  DataImporter importer() {
    DataImporter::Surroundings s;
    s.displayUnit = [this] { return unit; };
    s.motorSettings = [this](int32_t motor) -> std::shared_ptr<tavlo::Dispatch> {
      // Motors count from 1 and the vector from 0, hence the motor - 1. A number outside 1 to 3
      // yields null, so raising motors to 4 adds a motor without settings.
      return motor >= 1 && motor <= static_cast<int32_t>(slides.size())
                 ? std::make_shared<MotorStandIn>(slides[motor - 1])
                 : nullptr;
    };
    s.motorCount = [this] { return motors; };
    return DataImporter(s);
  }

  // A copy of a fixture under another name in the temporary folder.
  std::string copyAs(const std::string& fixture, const std::string& name) {
    const std::string path = lib.file(name);
    fs::copy_file(importFixture(fixture), path, fs::copy_options::overwrite_existing);
    return path;
  }

  std::vector<std::string> takeErrors() {
    // Swapping hands over the messages and leaves errors empty, so a loop over several files sees
    // just the messages logged since the last call.
    std::vector<std::string> taken;
    taken.swap(errors);
    return taken;
  }

  TempLibrary lib;
  // 1 stands for counts, 2 for millimetres, 3 for inches.
  int16_t unit = 2;
  int32_t motors = 3;
  // Linear slides of pitch 10, 5 and 2 on motors 1 to 3.
  std::vector<std::shared_ptr<SlideStandIn>> slides = {std::make_shared<SlideStandIn>(10, 1),
                                                       std::make_shared<SlideStandIn>(5, 2),
                                                       std::make_shared<SlideStandIn>(2, 1)};
  // Both lists must stay declared before the connection below, whose lambda writes into them:
  // members are destroyed in reverse order, so the connection goes first, then the lists, and the
  // library last.
  std::vector<std::string> errors;
  std::vector<std::string> infos;
  Event<const std::string&, int16_t>::Connection listening =
      lib.library().log()->messagedLogged.connect([this](const std::string& m, int16_t level) {
        (level == LogLevel::Error ? errors : infos).push_back(m);
      });
};

// Counts are taken as they stand, without the pitch, and lose their fraction: 20.5 becomes 20 and
// -2.5 becomes -2. Millimetres give value / pitch * 4000, and inches are multiplied by 25.4 first:
// 10 inches on pitch 10 are 254 / 10 * 4000 = 101600.
TEST_F(ImportTest, EveryFileTypeInEveryUnitWithOneToThreeMotors) {
  struct Case {
    const char* fixture;
    bool usesMotorCount;    // a drawing always sets three axes
    const char* points[3];  // in counts, millimetres and inches, with three motors
  };
  // A drawing gives the start of each line and, after the last line, its end. The three joined
  // lines of chain.dxf therefore make four points.
  const Case cases[] = {
      {"chain.dxf",
       false,
       {"0,0,0 10,0,0 10,20,1 -2,20,3", "0,0,0 4000,0,0 4000,16400,2500 -1000,16400,6000",
        "0,0,0 101600,0,0 101600,416560,63500 -25400,416560,152400"}},
      {"chain_r12.dxf",
       false,
       {"0,0,0 10,0,0 10,20,1 -2,20,3", "0,0,0 4000,0,0 4000,16400,2500 -1000,16400,6000",
        "0,0,0 101600,0,0 101600,416560,63500 -25400,416560,152400"}},
      // The end of the first line gives way to the start of the second; the circle gives none.
      {"circle_between.dxf",
       false,
       {"1,2,0 20,30,0 40,10,2", "400,1600,0 8000,24000,0 16000,8000,4000",
        "10160,40640,0 203200,609600,0 406400,203200,101600"}},
      {"blocks.dxf",
       false,
       {"1,1,0 2,2,0 3,1,0", "400,800,0 800,1600,0 1200,800,0",
        "10160,20320,0 20320,40640,0 30480,20320,0"}},
      {"points.xls",
       true,
       {"10,20,30 12,0,-7", "4000,16000,60000 5000,200,-14000",
        "101600,406400,1524000 127000,5080,-355600"}},
      {"points.txt",
       true,
       {"10,20,0 15,0,7 12,3,4", "4000,16400,-500 6000,0,14000 5000,2400,8000",
        "101600,416560,-12700 152400,0,355600 127000,60960,203200"}},
  };
  for (const Case& c : cases) {
    // The loop counters are the fixture's own members, which is how each round reaches the
    // importer. They are left at 4 when the loops end, so a check added below would have to set
    // them again.
    for (unit = 1; unit <= 3; ++unit) {
      for (motors = 1; motors <= 3; ++motors) {
        // The table holds the values for three motors. For tables and text the axes above the
        // motor count are set to 0 here, while a drawing is expected unchanged even with one
        // motor.
        const std::string expected =
            c.usesMotorCount ? keepAxes(c.points[unit - 1], motors) : c.points[unit - 1];
        EXPECT_EQ(axesOf(importer().extract(importFixture(c.fixture))), expected)
            << c.fixture << " unit " << unit << " motors " << motors;
      }
    }
  }
  EXPECT_TRUE(takeErrors().empty());
}

TEST_F(ImportTest, PointsAreNewPointsWithTheirDefaults) {
  const auto points = importer().extract(importFixture("points.xls"));
  ASSERT_EQ(points->count(), 2);
  const auto point = points->itemAs<Node>(1);
  EXPECT_EQ(point->key(), 0);
  EXPECT_EQ(point->name(), "");
  EXPECT_EQ(point->orderNumber(), -1);
  EXPECT_EQ(point->speed(), 10);
  EXPECT_EQ(point->acceleration(), 10);
  EXPECT_EQ(point->mode(), 0);
  // Three motors fill axes 1 to 3; the rest must keep the 0 of a new point.
  for (int16_t axis = 4; axis <= 8; ++axis)
    EXPECT_EQ(point->axis(axis), 0);
  EXPECT_FALSE(points->keyAt(1).has_value());
}

TEST_F(ImportTest, TheFileNameEndingPicksTheReader) {
  struct Case {
    const char* fixture;
    const char* name;
    const char* points;  // "none" when no reader is picked
  };
  // The endings are not compared without regard to case: lower case, upper case and a capital
  // first letter are taken, while "dXf" is not.
  const Case cases[] = {
      {"blocks.dxf", "a.DXF", "400,800,0 800,1600,0 1200,800,0"},
      {"blocks.dxf", "a.Dxf", "400,800,0 800,1600,0 1200,800,0"},
      {"blocks.dxf", "a.dXf", "none"},
      {"blocks.dxf", "a.dwg", "none"},
      {"points.xls", "b.XLS", "4000,16000,60000 5000,200,-14000"},
      {"points.xls", "b.Xls", "4000,16000,60000 5000,200,-14000"},
      {"points.xls", "b.xlsx", "none"},
      {"points.txt", "c.TXT", "4000,16400,-500 6000,0,14000 5000,2400,8000"},
      {"points.txt", "points.Txt", "4000,16400,-500 6000,0,14000 5000,2400,8000"},
      {"points.txt", "d.csv", "none"},
      {"points.txt", "d", "none"},
  };
  for (const Case& c : cases) {
    // Cleared for each file, so that the check below speaks of this one alone: a file without a
    // reader must not even log that an import begins.
    infos.clear();
    EXPECT_EQ(axesOf(importer().extract(copyAs(c.fixture, c.name))), c.points) << c.name;
    if (std::string(c.points) == "none") {
      EXPECT_TRUE(infos.empty()) << c.name;
    }
  }
  EXPECT_TRUE(takeErrors().empty());
}

TEST_F(ImportTest, TheTextReaderReadsTheTxtFileOfTheGivenName) {
  // Only points.txt is created. The call below names points.csv, which does not exist, so the
  // points can come only from the file with the ending changed to .txt; the log still shows the
  // name as given.
  copyAs("points.txt", "points.txt");
  const std::string csv = lib.file("points.csv");
  EXPECT_EQ(axesOf(importer().extractTXT(csv)), "4000,16400,-500 6000,0,14000 5000,2400,8000");
  EXPECT_EQ(infos.back(), "Importing position data from Text (TXT) file " + csv);
  // Without an extension there is no base name to read.
  EXPECT_EQ(axesOf(importer().extractTXT(lib.file("points"))), "");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Can't import data from the Text File -> "
                                                   "Invalid procedure call or argument"});
}

TEST_F(ImportTest, FilesWithoutPointsGiveAnEmptyCollection) {
  // One motor more than there are slides. It does no harm here, since none of these files yields a
  // row to convert.
  motors = 4;
  const char* names[] = {"circles_only.dxf", "headings_only.xls", "headings_only.txt",
                         "four_columns.xls"};
  for (const char* name : names) {
    const auto points = importer().extract(importFixture(name));
    // These files do have a reader, so the result must be an empty collection and not null.
    ASSERT_NE(points, nullptr) << name;
    EXPECT_EQ(points->count(), 0) << name;
  }
  // No motor connected: nothing is read.
  motors = 0;
  // The same workbook gives two points with three motors, so the empty result comes from the motor
  // count alone.
  EXPECT_EQ(importer().extract(importFixture("points.xls"))->count(), 0);
  // A file that is no drawing is not loaded: no point and no message.
  EXPECT_EQ(importer().extract(copyAs("points.txt", "note.dxf"))->count(), 0);
  // The text under a .dxf name has load status 0, which is not a failure; the message that the
  // import begins is the only trace it leaves.
  EXPECT_TRUE(takeErrors().empty());
  EXPECT_EQ(infos.back(),
            "Importing position data from Data Exchange File (DXF) " + lib.file("note.dxf"));
}

TEST_F(ImportTest, AFailureEndsTheImportWithThePointsBeforeIt) {
  const std::string xls = "Can't import data from the Microsoft Excel File -> ";
  const std::string txt = "Can't import data from the Text File -> ";
  const std::string dxf = "Can't import data from the Data Exchange File -> ";
  const std::string missing = lib.file("missing.dxf");
  const std::string noSheet = importFixture("no_sheet1.xls");
  const std::string brokenDxf = lib.file("broken.dxf");
  {
    std::ofstream out(brokenDxf);
    out << "0\nSECTION\n2\nENTITIES\n0\nLINE\n10\n1\n20\n2\n30\n0\n11\n3\n21\n4\n31\n0\n"
           "0\nLINE\n10\n3\n20\noops\n0\nENDSEC\n0\nEOF\n";
  }
  struct Case {
    std::string file;
    int32_t motors;
    const char* points;
    std::string error;
  };
  // Rows before the bad one stay, as 1,2,3 becoming 400,1600,6000 shows. In the broken drawing the
  // complete line still gives both its start and its end, 1,2 and 3,4, though the half-read line
  // after it gives nothing.
  const Case cases[] = {
      {importFixture("gap.xls"), 3, "400,1600,6000", xls + "Invalid use of Null"},
      {importFixture("gap.txt"), 3, "400,1600,6000", txt + "Invalid use of Null"},
      {importFixture("text_cell.xls"), 2, "400,1600,0", xls + "Type mismatch"},
      {noSheet, 3, "", xls + "The workbook " + noSheet + " has no sheet named 'sheet1'"},
      {brokenDxf, 3, "400,1600,0 1200,3200,0",
       dxf + "Line 24 of the drawing: the coordinate 'oops' of group code 20 is not a number"},
      {missing, 3, "", dxf + "File not found"},
  };
  for (const Case& c : cases) {
    motors = c.motors;
    EXPECT_EQ(axesOf(importer().extract(c.file)), c.points) << c.file;
    // Exactly one message for each file: the import stops at the first failure and does not report
    // later rows.
    EXPECT_EQ(takeErrors(), std::vector<std::string>{c.error}) << c.file;
  }
}

TEST_F(ImportTest, DevicesPipesAndHugeFilesEndTheImportWithAClearErrorAndLittleMemory) {
  using tavlo::testing::HostileFile;
  const struct {
    const char* extension;
    const char* failure;
  } readers[] = {{".dxf", "Can't import data from the Data Exchange File -> "},
                 {".txt", "Can't import data from the Text File -> "},
                 {".xls", "Can't import data from the Microsoft Excel File -> "}};
  int n = 0;
  for (const auto& reader : readers) {
    for (const HostileFile kind : tavlo::testing::kHostileFiles) {
      // The running number gives each file a path of its own, and the extension decides which
      // reader meets it.
      const std::string path = lib.file("hostile" + std::to_string(++n) + reader.extension);
      ASSERT_TRUE(tavlo::testing::makeHostileFile(path, kind));
      // Only the sparse file is refused for its size. The other kinds are refused for what they
      // are, whatever size they report.
      const std::string why =
          kind == HostileFile::Sparse
              ? " is larger than 64 MiB, the most that is read of such a file (" +
                    tavlo::testing::fileLimitSettingText("ImportFileMiB") + ")"
              : " is no regular file (it is a folder, a device or a pipe)";
      // Starts after the file is made, so that only the import's own memory counts. The bound of
      // 16 MiB lies well under the 64 MiB limit, so reading a large file up to the limit before
      // refusing it would fail the test.
      const tavlo::testing::PeakResidentGrowth memory;
      const auto points = importer().extract(path);
      ASSERT_NE(points, nullptr) << path;
      EXPECT_EQ(points->count(), 0) << path;
      // The parentheses make a std::string first: reader.failure and the literal are both plain
      // character pointers, which cannot be added.
      EXPECT_EQ(takeErrors(), std::vector<std::string>{reader.failure + ("The file " + path) + why})
          << tavlo::testing::hostileFileName(kind);
      EXPECT_LT(memory.mebibytes(), 16u) << path;
    }
  }
}

TEST_F(ImportTest, TheLimitOfImportedFilesIsASetting) {
  const std::string points = copyAs("points.txt", "points.txt");
  tavlo::SettingsKey files =
      tavlo::SettingsStore::create(kFileSettingsKey, tavlo::SettingsScope::User);
  files.setNumber("ImportFileMiB", 1);
  ASSERT_TRUE(files.sync());
  // One byte more than the 1 MiB just set, 1048577 bytes, and far below the default limit, so the
  // refusal proves that the setting is used.
  fs::resize_file(points, (1 << 20) + 1);
  EXPECT_EQ(axesOf(importer().extract(points)), "");
  EXPECT_EQ(takeErrors(),
            std::vector<std::string>{"Can't import data from the Text File -> The file " + points +
                                     " is larger than 1 MiB, the most that is read of such a "
                                     "file (" +
                                     tavlo::testing::fileLimitSettingText("ImportFileMiB") + ")"});
  // A value below 1 keeps the default.
  files.setNumber("ImportFileMiB", 0);
  ASSERT_TRUE(files.sync());
  EXPECT_EQ(fileSizeLimit(FileKind::Import), kDefaultFileSizeLimit);
}

TEST_F(ImportTest, ASlideOfUnknownTypeEndsTheImport) {
  // The second slide gets the bad type. The first point fails at its second axis, before it is
  // complete, so not even that point is kept.
  slides[1] = std::make_shared<SlideStandIn>(5, 8);
  EXPECT_EQ(axesOf(importer().extract(importFixture("points.xls"))), "");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Can't import data from the Microsoft Excel "
                                                   "File -> Wrong MotorType 8 is passed in "
                                                   "getPosition method"});
  // With one motor the second slide is never asked for.
  motors = 1;
  EXPECT_EQ(axesOf(importer().extract(importFixture("points.xls"))), "4000,0,0 5000,0,0");
}

TEST_F(ImportTest, ScriptsReachExtractAndExtractTxt) {
  DataImporter reader = importer();
  std::vector<Variant> args = {Variant(copyAs("points.txt", "p.txt"))};
  // Member names are found without regard to case: "EXTRACT" here and "extract" below reach the
  // same method.
  const Variant points = tavlo::invokeMember(reader, "EXTRACT", tavlo::MemberKind::Method, args);
  EXPECT_EQ(axesOf(points.toObjectOf<tavlo::Collection>()),
            "4000,16400,-500 6000,0,14000 5000,2400,8000");
  std::vector<Variant> csv = {Variant(lib.file("other.csv"))};
  // An ending without a reader reaches the script as a null object, not as an error.
  EXPECT_TRUE(tavlo::invokeMember(reader, "extract", tavlo::MemberKind::Method, csv).toObject() ==
              nullptr);
  EXPECT_EQ(tavlo::invokeMember(reader, "extractTXT", tavlo::MemberKind::Method, args)
                .toObjectOf<tavlo::Collection>()
                ->count(),
            3);
}

TEST_F(ImportTest, TheLibrarysImporterReadsTheLoadedConfiguration) {
  // This importer belongs to the library and reads the unit, the motor chain and the slides from
  // there; the fixture's unit, motors and slides have no effect on it. Its messages still arrive
  // in errors and infos, as the fixture listens to the library's log.
  DataImporter& libraryImporter = *lib.library().dataImporter();
  // Before the database bootstrap there is no unit and no slide to convert with.
  for (int i = 1; i <= 3; ++i)
    lib.library().linearSlides()->motors()->add(Variant(i));
  EXPECT_EQ(axesOf(libraryImporter.extract(importFixture("points.xls"))), "");
  EXPECT_EQ(takeErrors(), std::vector<std::string>{"Can't import data from the Microsoft Excel "
                                                   "File -> Object variable or With block "
                                                   "variable not set"});
  // Every catalogue slide made linear with pitch 10; the unit is millimetres.
  tavlo::testing::loadFreshSettings(lib, "UPDATE Slide SET pitch = 10, motorType = 1;");
  // With pitch 10 on all three axes, 10,20,30 mm become 4000,8000,12000, and 0.25 mm becomes 0.25
  // / 10 * 4000 = 100.
  EXPECT_EQ(axesOf(libraryImporter.extract(importFixture("points.xls"))),
            "4000,8000,12000 5000,100,-2800");
  // Unit 1 is counts. The importer fetched before the change must follow it, and the unit stays in
  // force for the checks below.
  lib.library().configuration()->storeConfigValue("unit", "1");
  EXPECT_EQ(axesOf(libraryImporter.extract(importFixture("chain.dxf"))),
            "0,0,0 10,0,0 10,20,1 -2,20,3");
  // The motor count follows the chain: with two motors the third column is left out.
  lib.library().linearSlides()->motors()->remove(3);
  EXPECT_EQ(axesOf(libraryImporter.extract(importFixture("points.txt"))), "10,20,0 15,0,0 12,3,0");
  EXPECT_TRUE(takeErrors().empty());
}

}  // namespace
}  // namespace korrin
