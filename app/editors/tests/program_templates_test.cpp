// The texts of generated multi-motor programs: placeholders of the wizard templates replaced with
// their leading blank, at every occurrence and case-sensitively; the place data; the dispensing
// bodies; speeds from each motor's slide; numbers always with "." whatever the locale; a missing
// template.
#include <gtest/gtest.h>

#include <QLocale>
#include <QProcess>
#include <filesystem>
#include <fstream>

#include "app/editors/bcd_services.h"
#include "app/editors/program_templates.h"
#include "app/editors/tests/program_window_fixture.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/script/program_data.h"
#include "testsupport/comma_locale.h"
#include "testsupport/source_paths.h"

namespace tavlo::testing {
namespace {

using editors::GridValues;
using editors::MotionValues;
using editors::ProgramTask;
using editors::ProgramTemplates;
using editors::ProgramTexts;
using editors::TemplateSlide;

// Builds a taught position for the tests. The axis values are motor counts, not millimetres, and
// axes are numbered from 1; with the default slides, point(1000, -800) reads back as 2.5 mm and -1
// mm.
std::shared_ptr<korrin::Node> point(int32_t axis1, int32_t axis2) {
  auto node = korrin::Node::create();
  node->setAxis(1, axis1);
  node->setAxis(2, axis2);
  return node;
}

// The constructor body runs after fx is initialised, so folder() already has a shell to ask for
// its path. The directory must exist before writeTemplate runs, because an ofstream doesn't create
// missing parent folders.
class ProgramTemplatesTest : public ::testing::Test {
 protected:
  ProgramTemplatesTest() { std::filesystem::create_directories(folder()); }

  std::string folder() { return fx.shell().file("data/wizards"); }
  void writeTemplate(const char* name, const std::string& bytes) {
    // Binary mode keeps the line ends exactly as the test gives them, which the CR LF expectations
    // depend on. The temporary stream closes at the end of the statement, so the template is
    // complete on disk before a step reads it.
    std::ofstream(folder() + "/" + name, std::ios::binary) << bytes;
  }
  // Two motors: a slide of pitch 10 mm (4000 counts a turn) with 500 mm/s and 2000 mm/s², and
  // one of pitch 5 with 100 mm/s and 1000 mm/s².
  ProgramTemplates templates(int16_t unit = korrin::Units::mm,
                             std::vector<std::optional<TemplateSlide>> slides = {
                                 TemplateSlide{10, 1, 500, 2000}, TemplateSlide{5, 1, 100, 1000}}) {
    return ProgramTemplates(folder(), editors::bcdUtils(), measurement, unit, std::move(slides));
  }

  ProgramWindowFixture fx{"", 2};
  korrin::Measurement measurement;
};

TEST_F(ProgramTemplatesTest, PlaceholdersAreReplacedWithTheirBlankEverywhereAndExactly) {
  // The fourth case stays unchanged for two reasons: __x__ differs in case, and the last __X__ has
  // no blank before it. In the fifth, __SPEED3__ stays because the default chain has only two
  // motors.
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"x = __X__\r\n", "x =250\r\n"},
      {"a = __X__: b = __X__\r\n", "a =250: b =250\r\n"},
      {"d = __X_DELTA__, y = __Y__, e = __Y_DELTA__\r\n", "d =12.5, y =40, e =0\r\n"},
      {"x = __x__, x =__X__\r\n", "x = __x__, x =__X__\r\n"},
      {"s = __SPEED1__ t = __SPEED2__ u = __SPEED3__\r\n", "s =50 t =10 u = __SPEED3__\r\n"},
      {"a = __ACCELERATION1__ b = __ACCELERATION2__\r\n", "a =200 b =100\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    writeTemplate(editors::kPalletizingBodyTemplate, c.text);
    writeTemplate(editors::kPalletizingAppendTemplate, c.text);
    ProgramTexts texts;
    const ProgramTemplates steps = templates();
    // The templates are read first and the speeds filled in afterwards, since fillTemplateSpeeds
    // works on the text already held in texts. It takes percentages: 10 % of 500 mm/s gives 50 for
    // motor 1, and 10 % of 100 mm/s gives 10 for motor 2.
    steps.readPalletizingBody(texts, GridValues{250, 40, 12.5, 0});
    steps.readPalletizingAppend(texts);
    steps.fillTemplateSpeeds(texts, ProgramTask::Palletizing, MotionValues{10, 10, 0, 0}, {});
    EXPECT_EQ(texts.body, c.expected);
    // The append text takes the speeds, not the grid.
    std::string append = c.text;
    // The prefixes __X and __Y also match __X_DELTA__ and __Y_DELTA__, so one search each
    // recognises the grid cases. For those the append text must come out exactly as it was
    // written.
    if (std::string(c.text).find("__X") == std::string::npos &&
        std::string(c.text).find("__Y") == std::string::npos)
      append = c.expected;
    EXPECT_EQ(texts.append, append);
  }
}

TEST_F(ProgramTemplatesTest, TheReadTextEndsEveryLineWithCrLfAndKeepsBlankLinesAndQuotes) {
  // The template mixes bare LF ends, an empty line and a last line without any line end; all of
  // them must come back as CR LF. The blank before a placeholder goes with it, hence "To3" in the
  // result.
  writeTemplate(editors::kPickAndPlaceBodyTemplate,
                "\t' n = __TOTAL_PLACES__\n\nFor i = 1 To __TOTAL_PLACES__");
  ProgramTexts texts;
  templates().readPickAndPlaceBody(texts, 3);
  EXPECT_EQ(texts.body, "\t' n =3\r\n\r\nFor i = 1 To3\r\n");
}

TEST_F(ProgramTemplatesTest, PlaceDataAndHomeAndPickComeFromEachMotorsSlide) {
  // __PLACES_DATA__ stands at the start of a line and is replaced without a leading blank, unlike
  // the number placeholders. Each place block ends with its own CR LF, so "End" still lands on a
  // separate line.
  writeTemplate(editors::kPickAndPlaceAppendTemplate,
                "h = __HOME1__, __HOME2__\r\np = __PICK1__, __PICK2__\r\n__PLACES_DATA__End\r\n");
  // 4000 counts are one turn: 10 mm on motor 1, 5 mm on motor 2.
  const std::vector<std::shared_ptr<korrin::Node>> places = {point(4000, 4000), point(1000, -800),
                                                             point(100, 0)};
  ProgramTexts texts;
  // Counts become distances as counts / 4000 * pitch. The pick point (2000, 6000) gives 5 on the
  // 10 mm slide and 7.5 on the 5 mm slide; -800 on motor 2 gives -1.
  templates().readPickAndPlaceAppend(texts, *point(0, 0), *point(2000, 6000), places);
  EXPECT_EQ(texts.append,
            "h =0,0\r\n"
            "p =5,7.5\r\n"
            "\t\tCase 1\r\n\t\t\txPlace = 10\r\n\t\t\tyPlace = 5\r\n"
            "\t\tCase 2\r\n\t\t\txPlace = 2.5\r\n\t\t\tyPlace = -1\r\n"
            "\t\tCase 3\r\n\t\t\txPlace = 0.25\r\n\t\t\tyPlace = 0\r\n"
            "End\r\n");
  // The same conversion with an inch display: 4000 counts are 10 mm, and 10 / 25.4 rounds to
  // 0.394.
  EXPECT_EQ(templates(korrin::Units::Inch).placesData({point(4000, 0)}),
            "\t\tCase 1\r\n\t\t\txPlace = 0.394\r\n\t\t\tyPlace = 0\r\n");
}

TEST_F(ProgramTemplatesTest, DispensingBodiesAppendThePathsAndRunTheFirst) {
  // Only the last two values, 12.5 and 250, show up in a dispensing body, as the arguments of
  // DoPath.
  const MotionValues motion{10, 10, 12.5, 250};
  const struct {
    std::vector<std::string> paths;
    const char* body;
  } cases[] = {
      {{}, ""},
      {{"A.L1"}, "\ttavlo.DoPath A.L1, 12.5, 250\r\n"},
      {{"A.L1", "A.L2"},
       "\ttavlo.AppendPaths(A.L1, Nothing) 'removing any appended paths\r\n"
       "\ttavlo.AppendPaths(A.L1,A.L2)\r\n"
       "\r\n"
       "\ttavlo.DoPath A.L1, 12.5, 250\r\n"},
      {{"A.L1", "A.L2", "A.L3"},
       "\ttavlo.AppendPaths(A.L1, Nothing) 'removing any appended paths\r\n"
       "\ttavlo.AppendPaths(tavlo.AppendPaths(A.L1,A.L2),A.L3)\r\n"
       "\r\n"
       "\ttavlo.DoPath A.L1, 12.5, 250\r\n"},
  };
  // buildDispensingBody gets no motion values, so the numbers in the DoPath line can only come
  // from fillTemplateSpeeds, which is why that step needs the paths again. With a third path the
  // AppendPaths calls nest: the inner call's result is the first argument of the outer one. No
  // paths must leave the body empty.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paths.size());
    ProgramTexts texts;
    ProgramTemplates::buildDispensingBody(texts, c.paths);
    templates().fillTemplateSpeeds(texts, ProgramTask::Dispensing, motion, c.paths);
    EXPECT_EQ(texts.body, c.body);
    EXPECT_EQ(texts.append, "");
  }
}

TEST_F(ProgramTemplatesTest, SpeedsArePercentagesOfEachSlideInTheDisplayUnit) {
  writeTemplate(editors::kPalletizingBodyTemplate, "v = __SPEED1__ a = __ACCELERATION1__\r\n");
  writeTemplate(editors::kPalletizingAppendTemplate, "w = __SPEED2__\r\n");
  // The percentage is taken from the slide and then converted to the display unit: 10 % of 500
  // mm/s is 50 mm/s, or 50 / 25.4 = 1.969 in/s. Likewise 200 mm/s² becomes 7.874 and 10 mm/s
  // becomes 0.394.
  for (const auto& [unit, body, append] :
       {std::tuple{korrin::Units::mm, "v =50 a =200\r\n", "w =10\r\n"},
        std::tuple{korrin::Units::Inch, "v =1.969 a =7.874\r\n", "w =0.394\r\n"}}) {
    SCOPED_TRACE(unit);
    ProgramTexts texts;
    const ProgramTemplates steps = templates(unit);
    steps.readPalletizingBody(texts, {});
    steps.readPalletizingAppend(texts);
    steps.fillTemplateSpeeds(texts, ProgramTask::Palletizing, MotionValues{10, 10, 0, 0}, {});
    EXPECT_EQ(texts.body, body);
    EXPECT_EQ(texts.append, append);
  }
  // A motor without a slide cannot give its speed: the step says which.
  ProgramTexts texts;
  // The texts are empty here, so the failure must come from the missing slide itself and not from
  // a placeholder that asks for its speed. Motors are counted from 1 in the message, so the second
  // list entry is motor 2.
  try {
    templates(korrin::Units::mm, {TemplateSlide{10, 1, 500, 2000}, std::nullopt})
        .fillTemplateSpeeds(texts, ProgramTask::PickAndPlace, {}, {});
    ADD_FAILURE() << "no failure";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Motor 2 has no slide.");
  }
}

TEST_F(ProgramTemplatesTest, NumbersHaveThreeDecimalsAndAPointInEveryLocale) {
  // The values cover the edges of the format: trailing zeros and a bare point are dropped, -0.0004
  // rounds to "0" without a minus sign, and 1234567.5 shows neither an exponent nor group
  // separators.
  const std::pair<double, const char*> cases[] = {
      {2.5, "2.5"},     {12.3456, "12.346"},      {7.0, "7"},         {0.0004, "0"}, {-0.0004, "0"},
      {-3.25, "-3.25"}, {1234567.5, "1234567.5"}, {0.1 + 0.2, "0.3"},
  };
  auto check = [&] {
    for (const auto& [value, text] : cases)
      EXPECT_EQ(editors::programNumber(value), text) << value;
  };
  check();
  // A default-constructed QLocale takes the current default, so it has to be made before
  // setDefault changes it. That default is shared by the whole process and would reach later tests
  // if it weren't put back at the end.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  {
    // The inner block limits how long this object lives, so it is gone before the Qt default is
    // restored. The checks are EXPECTs, which don't leave the test early, so the restore is
    // reached even when one of them fails.
    ScopedCommaLocale comma;
    check();
    EXPECT_EQ(templates().placesData({point(1000, 1000)}),
              "\t\tCase 1\r\n\t\t\txPlace = 2.5\r\n\t\t\tyPlace = 1.25\r\n");
  }
  QLocale::setDefault(saved);
}

TEST_F(ProgramTemplatesTest, AMissingTemplateGivesAnEmptyTextAndTheLogLine) {
  // remove returns false rather than throwing when the file isn't there, so the test works whether
  // or not the template existed. Starting with "old" shows that the read clears the body instead
  // of leaving the previous text.
  std::filesystem::remove(folder() + "/" + editors::kPalletizingBodyTemplate);
  ProgramTexts texts{"old", "old"};
  templates().readPalletizingBody(texts, {});
  EXPECT_EQ(texts.body, "");
  EXPECT_TRUE(fx.logged("Error reading " + folder() + "/" + editors::kPalletizingBodyTemplate))
      << fx.logText();
}

// The programs generated from the shipped templates compile for every chain of two to eight
// motors (the Basic runner's compile-only check).
TEST_F(ProgramTemplatesTest, GeneratedProgramsCompileForTwoToEightMotors) {
  namespace fs = std::filesystem;
  const std::string source = std::string(TAVLO_SOURCE_DIR) + "/data/";
  // Without overwrite_existing, copy_file would throw if the target were already in the shell's
  // folder.
  for (const char* name : {"mmp_pre_template.txt", "mmp_post_template.txt"})
    fs::copy_file(source + name, fx.shell().file(std::string("data/") + name),
                  fs::copy_options::overwrite_existing);
  for (const auto& entry : fs::directory_iterator(source + "wizards"))
    fs::copy_file(entry.path(), folder() + "/" + entry.path().filename().string(),
                  fs::copy_options::overwrite_existing);
  // Only axes 1 and 2 are set, although the chains below go up to eight motors.
  const std::vector<std::shared_ptr<korrin::Node>> places = {point(4000, 0), point(-1000, 80)};
  for (int motors = 2; motors <= 8; ++motors) {
    // Every motor gets the same slide, so no motor can fail for want of one, whatever the chain
    // length.
    const ProgramTemplates steps = templates(
        korrin::Units::Inch, std::vector<std::optional<TemplateSlide>>(
                                 static_cast<size_t>(motors), TemplateSlide{10, 1, 500, 2000}));
    // Each entry holds its own copy of the texts, and its name serves both as trace label and as
    // file name.
    std::vector<std::pair<const char*, ProgramTexts>> programs;
    ProgramTexts grid;
    steps.readPalletizingBody(grid, GridValues{10.5, 20, 2.5, 5});
    steps.readPalletizingAppend(grid);
    steps.fillTemplateSpeeds(grid, ProgramTask::Palletizing, MotionValues{12.5, 50, 0, 0}, {});
    programs.emplace_back("grid", grid);
    ProgramTexts pickAndPlace;
    steps.readPickAndPlaceBody(pickAndPlace, places.size());
    steps.readPickAndPlaceAppend(pickAndPlace, *point(0, 0), *point(2000, 6000), places);
    steps.fillTemplateSpeeds(pickAndPlace, ProgramTask::PickAndPlace, MotionValues{}, {});
    programs.emplace_back("pnp", pickAndPlace);
    ProgramTexts dispensing;
    // The runner registers no datasets: a dataset named like a keyword ("Next.L1") compiles
    // only where it is registered, in a program window.
    const std::vector<std::string> paths = {"Glue.J1", "Glue.J2", "Pallet.Line1"};
    ProgramTemplates::buildDispensingBody(dispensing, paths);
    steps.fillTemplateSpeeds(dispensing, ProgramTask::Dispensing, MotionValues{10, 10, 2.5, 100},
                             paths);
    programs.emplace_back("glue", dispensing);
    for (const auto& [name, texts] : programs) {
      SCOPED_TRACE(std::to_string(motors) + " motors, " + name);
      // A leftover "__" means a placeholder was not filled for this number of motors. The path
      // names must therefore not contain a double underscore themselves.
      EXPECT_EQ(texts.body.find("__"), std::string::npos) << texts.body;
      EXPECT_EQ(texts.append.find("__"), std::string::npos) << texts.append;
      // The three file names are the same for every motor count, so each check has to finish
      // before the next round writes the file again.
      const std::string file = fx.shell().file("programs/" + std::string(name) + ".mmp");
      editors::bcdProgramData().generateMMP(file, texts.body, texts.append);
      QProcess check;
      check.start(TAVLO_BASIC_RUNNER, {"--check", QString::fromStdString(file)});
      // This is an ASSERT because the exit code means nothing unless the process has finished; a
      // runner that can't be started or takes over 60 seconds ends the test here. When the check
      // fails, the runner's error output is shown with the whole generated program.
      ASSERT_TRUE(check.waitForFinished(60000));
      EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardError().toStdString() << "\n"
                                     << ProgramWindowFixture::readFile(file);
    }
  }
}

}  // namespace
}  // namespace tavlo::testing
