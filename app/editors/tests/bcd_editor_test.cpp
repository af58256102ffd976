// The BCD editor in virtual mode: the table's columns and values, the per-point switch, the
// common fields and their checks, the generated programs and their view, and configuration
// events.
#include <gtest/gtest.h>

#include <QGroupBox>
#include <QLocale>
#include <QTabWidget>
#include <filesystem>

#include "app/editors/tests/bcd_editor_fixture.h"
#include "library/model/measurement.h"
#include "library/script/program_data.h"
#include "library/settings/configuration.h"
#include "testsupport/screenshot.h"

namespace tavlo::testing {
namespace {

using Strings = std::vector<std::string>;

// The program's generated files, motor 1 to n.
Strings generated(const std::string& program, int motors) {
  // The result is indexed from 0 while motors count from 1, so files[0] is motor 1's program.
  // Files are read at the moment of the call, so a result kept from before a regeneration still
  // holds the old text.
  Strings files;
  for (int m = 1; m <= motors; ++m)
    files.push_back(BcdEditorFixture::read(editors::generatedProgramPath(program, m)));
  return files;
}

// Opening is enough to produce everything checked here: init fills in the defaults (absolute,
// speed 10, acceleration 10) that the file lacks and generates the programs, without a save or a
// click in between.
TEST(BcdEditor, ABreadcrumbOnlyFileOpensWithTheDefaultsAndOneProgramPerMotor) {
  BcdEditorFixture fx;
  const std::string program = fx.pathProgram("pallet.bcd", 20);
  editors::BcdProgramForm* form = fx.open(program);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), program);
  EXPECT_EQ(fx.control<QComboBox>("cmbMode")->currentText(), "Absolute");
  EXPECT_EQ(fx.control<QLineEdit>("txtSpeed")->text(), "10");
  EXPECT_EQ(fx.control<QLineEdit>("txtAcceleration")->text(), "10");
  EXPECT_FALSE(fx.control<QCheckBox>("chkDifferentValues")->isChecked());
  EXPECT_EQ(fx.headers(), (Strings{"BCD", "Point Name", "X", "Y", "Z"}));
  EXPECT_EQ(fx.table().rowCount(), 13);
  // The BCD column counts points from 0 while cell() counts rows from 1, so row 1 shows 0 and row
  // 13 shows 12.
  EXPECT_EQ(fx.cell(1, 1), "0");
  EXPECT_EQ(fx.cell(13, 1), "12");
  EXPECT_EQ(fx.cell(13, 2), "N20_13");
  for (const std::string& text : generated(program, 3))
    EXPECT_FALSE(text.empty());
  // The default options simulate three motors, so a fourth program would mean that generation does
  // not follow the motor count.
  EXPECT_FALSE(std::filesystem::exists(editors::generatedProgramPath(program, 4)));
  // The motor toolbar and the point toolbar as the user sees them.
  EXPECT_EQ(fx.motorButton("build_download")->text(), "Download Program");
  EXPECT_EQ(fx.motorButton("build_download")->toolTip(),
            "Build and Download BCD Program for All Motors.");
  EXPECT_EQ(fx.motorButton("run")->toolTip(), "Run Downloaded Program on All Motors.");
  EXPECT_EQ(fx.motorButton("stop")->toolTip(), "Stop the Running Program on All Motors.");
  EXPECT_EQ(fx.pointButton("create")->text(), "Create Point");
  // No point has been clicked yet, so there is nothing to run or delete and the first button
  // offers to create.
  EXPECT_FALSE(fx.pointButton("run")->isEnabled());
  EXPECT_FALSE(fx.pointButton("delete")->isEnabled());
  EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
}

// Each case builds its own fixture under its own default locale. Three motors give the columns X,
// Y and Z, four give X1 to X4, and the German case differs from the first only in how the numbers
// are written.
TEST(BcdEditor, MotorColumnsShowTheDisplayUnitInTheUsersLocale) {
  struct Case {
    int motors;
    QLocale locale;
    Strings axes;
  };
  const QLocale german(QLocale::German, QLocale::Germany);
  const Case cases[] = {
      {3, QLocale::c(), {"X", "Y", "Z"}},
      {4, QLocale::c(), {"X1", "X2", "X3", "X4"}},
      {3, german, {"X", "Y", "Z"}},
  };
  // A default-constructed QLocale takes the default in force now, which is what has to be put back
  // after each case.
  const QLocale saved;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.locale.name().toStdString() + " " + std::to_string(test.motors));
    // The default must be set before the editor exists, because a QLocale made without arguments
    // picks up the default of the moment it is constructed.
    QLocale::setDefault(test.locale);
    // The list of types has one entry per motor, so it grows with the case. The statement in sql
    // changes the display unit in the stored data before the editor reads it.
    BcdEditorFixture fx({.virtualMotors = test.motors,
                         .types = std::vector<int16_t>(static_cast<size_t>(test.motors), 1),
                         .chain = nullptr,
                         .sql = "UPDATE Config SET keyValue = '2' WHERE keyName = 'unit';"});
    ASSERT_NE(fx.open(fx.pathProgram("pallet.bcd", 20)), nullptr);
    Strings headers = {"BCD", "Point Name"};
    headers.insert(headers.end(), test.axes.begin(), test.axes.end());
    EXPECT_EQ(fx.headers(), headers);
    // Point 3 of the path: 3000, 6000, 900 and 120 counts, shown in millimetres.
    const korrin::Measurement measurement;
    const int32_t counts[] = {3000, 6000, 900, 120};
    for (int m = 1; m <= test.motors; ++m) {
      const double mm =
          measurement.getPosition(korrin::Units::dvu, korrin::Units::mm, counts[m - 1], 10, 1);
      // Columns 1 and 2 hold the BCD number and the name, so motor m stands in column 2 + m: motor
      // 1 in column 3. The expected text comes from the case's own locale with up to 15
      // significant digits, so a German cell needs a decimal comma.
      EXPECT_EQ(fx.cell(3, 2 + m), test.locale.toString(mm, 'g', 15).toStdString());
    }
    QLocale::setDefault(saved);
  }
}

// Path 21 has 20 points, 8 more than per-point programming takes. Switching the check box on must
// warn once, cut the table to 12 rows, save the file and regenerate the programs, all from the
// single click.
TEST(BcdEditor, PerPointValuesShowTwelvePointsWithTheirOwnColumns) {
  BcdEditorFixture fx;
  const std::string program = fx.pathProgram("twenty.bcd", 21);
  ASSERT_NE(fx.open(program), nullptr);
  EXPECT_EQ(fx.table().rowCount(), 20);
  // Boxes from opening the file are dropped, so the count of one below belongs to the click alone.
  fx.clearCalls();
  QTest::mouseClick(fx.control<QCheckBox>("chkDifferentValues"), Qt::LeftButton);
  ASSERT_EQ(fx.boxes().size(), 1u);
  const std::string warning =
      "Maximum allowed points for BCD programming (12) is exceeded. Remaining points will be "
      "skipped.";
  EXPECT_EQ(fx.boxes()[0].text, warning);
  EXPECT_EQ(fx.boxes()[0].title, "BCD programming limit exceeded");
  EXPECT_EQ(fx.boxes()[0].icon, static_cast<int>(MessageIcon::Exclamation));
  EXPECT_TRUE(fx.logged(warning));
  EXPECT_EQ(fx.table().rowCount(), 12);
  // The three per-point columns follow the motor columns, so with three motors speed, acceleration
  // and mode are columns 6, 7 and 8.
  EXPECT_EQ(fx.headers(),
            (Strings{"BCD", "Point Name", "X", "Y", "Z", "Speed (%)", "Acceleration (%)", "Mode"}));
  EXPECT_EQ(fx.cell(12, 8), "Absolute");
  // With per-point values the common fields no longer feed the programs, so they are disabled, yet
  // the file keeps their values, as the next check shows.
  for (const char* name : {"cmbMode", "txtSpeed", "txtAcceleration"})
    EXPECT_FALSE(fx.control<QWidget>(name)->isEnabled()) << name;
  EXPECT_EQ(BcdEditorFixture::read(program),
            "21path.1paths.1dataset.root\r\ndifferent=1\r\nmode=0\r\nV=10\r\nA=10\r\n");
  // The first twelve points only reach the generated programs: the same as a generation of
  // those values called directly.
  const Strings shown = generated(program, 3);
  korrin::ProgramData direct;
  // All 20 points are passed in and the limit of 12 does the cutting. The other numbers repeat the
  // saved file: different 1, mode 0, speed 10 and acceleration 10.
  direct.generateBCD(fx.datasets().getNodesFromBreadCrumb("21path.1paths.1dataset.root"), program,
                     12, 1, 0, 10, 10);
  EXPECT_EQ(generated(program, 3), shown);

  fx.clickCell(2, 3);
  keepScreenshot(*fx.form(), "bcd-editor-per-point-cell-editor");
}

// A field is checked when the focus leaves it. An accepted value is rounded and saved; a refused
// one gives one box, keeps the focus in the field and leaves the stored value as it was.
TEST(BcdEditor, CommonFieldsTakeWholePercentagesFromZeroToHundred) {
  struct Case {
    const char* field;
    QString typed;
    std::string message;  // "" when accepted
    const char* stored;   // the line in the file afterwards
  };
  // The range is checked on the typed number before rounding: 100.4 is refused although it would
  // round to 100, while 49.5 is in range and is stored as 50. Both ends, 0 and 100, are accepted.
  const Case cases[] = {
      {"txtSpeed", "0", "", "V=0"},
      {"txtSpeed", "100", "", "V=100"},
      {"txtSpeed", "49.5", "", "V=50"},
      {"txtSpeed", "100.4", "Common Velocity (percentage) field is out of bounds (0, 100).",
       "V=10"},
      {"txtSpeed", "abc", "Common Velocity field is not a number.", "V=10"},
      {"txtSpeed", "", "Common Velocity field can't be empty", "V=10"},
      {"txtAcceleration", "-1", "Common Acceleration (percentage) field is out of bounds (0, 100).",
       "A=10"},
      {"txtAcceleration", "x", "Common Acceleration field is not a number.", "A=10"},
      {"txtAcceleration", "", "Common Acceleration field can't be empty", "A=10"},
      {"txtAcceleration", "70", "", "A=70"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::string(test.field) + " " + test.typed.toStdString());
    // A new fixture for each case makes every one start from V=10 and A=10, which is why a refused
    // case expects 10 in the file.
    BcdEditorFixture fx;
    const std::string program = fx.pathProgram("pallet.bcd", 20);
    ASSERT_NE(fx.open(program), nullptr);
    fx.form()->activateWindow();
    // Keyboard focus works only in an active window. Without this wait the Tab below might not
    // cause a focus change, and hasFocus() could be false for the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(fx.form(), 5000));
    auto* field = fx.control<QLineEdit>(test.field);
    field->setFocus();
    field->selectAll();
    // The old text is deleted by a key of its own because the empty cases type nothing afterwards,
    // and would otherwise leave the 10 in place.
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, test.typed);
    // Red marks text that is typed but not yet accepted, for good and bad values alike; only an
    // accepted commit turns it black again.
    EXPECT_EQ(field->palette().color(QPalette::Text), QColor(255, 0, 0));
    fx.clearCalls();
    // Tab is the commit: it takes the focus away, which starts the check.
    QTest::keyClick(field, Qt::Key_Tab);
    if (test.message.empty()) {
      EXPECT_TRUE(fx.boxes().empty());
      EXPECT_EQ(field->palette().color(QPalette::Text), QColor(0, 0, 0));
    } else {
      ASSERT_EQ(fx.boxes().size(), 1u);
      EXPECT_EQ(fx.boxes()[0].text, test.message);
      EXPECT_EQ(fx.boxes()[0].icon, static_cast<int>(MessageIcon::Exclamation));
      EXPECT_TRUE(field->hasFocus());
    }
    // The line is searched with its line ends on both sides, so that V=10 is not found inside
    // V=100.
    EXPECT_NE(BcdEditorFixture::read(program).find(std::string("\r\n") + test.stored + "\r\n"),
              std::string::npos);
  }
}

TEST(BcdEditor, AModeChangeSavesAndRegeneratesAsTheGenerationItself) {
  BcdEditorFixture fx;
  const std::string program = fx.pathProgram("pallet.bcd", 20);
  ASSERT_NE(fx.open(program), nullptr);
  // The generated programs are written anew.
  for (int m = 1; m <= 3; ++m)
    std::filesystem::remove(editors::generatedProgramPath(program, m));
  // Choosing an entry by hand takes two steps here: setCurrentIndex() changes the entry but does
  // not emit activated(), the signal that Qt keeps for a user's choice, so the test emits it
  // itself.
  auto* mode = fx.control<QComboBox>("cmbMode");
  QTest::mouseClick(mode, Qt::LeftButton);
  mode->setCurrentIndex(1);
  Q_EMIT mode->activated(1);
  EXPECT_EQ(BcdEditorFixture::read(program),
            "20path.1paths.1dataset.root\r\ndifferent=0\r\nmode=1\r\nV=10\r\nA=10\r\n");
  // The files were removed above, so text in them now can only come from the mode change. They are
  // read before the direct generation overwrites them.
  const Strings relative = generated(program, 3);
  for (const std::string& text : relative)
    EXPECT_FALSE(text.empty());
  korrin::ProgramData direct;
  // The same values as in the saved file: 13 points, no per-point values, mode 1 (relative), speed
  // and acceleration 10.
  direct.generateBCD(fx.datasets().getNodesFromBreadCrumb("20path.1paths.1dataset.root"), program,
                     13, 0, 1, 10, 10);
  EXPECT_EQ(generated(program, 3), relative);
}

TEST(BcdEditor, CodeViewShowsTheSelectedMotorsProgramAndItsPath) {
  BcdEditorFixture fx;
  const std::string program = fx.pathProgram("pallet.bcd", 20);
  editors::BcdProgramForm* form = fx.open(program);
  ASSERT_NE(form, nullptr);
  auto* tabs = fx.control<QTabWidget>("bcdTab");
  auto* view = fx.control<editors::CodeView>("smIDE");
  // The files end their lines with CR LF and the view's text has bare line feeds, so the carriage
  // returns are taken out before comparing.
  const auto shown = [&](int motor) {
    std::string text = BcdEditorFixture::read(editors::generatedProgramPath(program, motor));
    std::erase(text, '\r');
    return text;
  };
  tabs->setCurrentIndex(1);
  EXPECT_EQ(form->windowTitle().toStdString(), editors::generatedProgramPath(program, 1));
  EXPECT_EQ(view->toPlainText().toStdString(), shown(1));
  EXPECT_TRUE(view->isReadOnly());
  // The list counts from 0, so index 2 is motor 3. Both the title and the text have to follow the
  // choice.
  fx.control<QComboBox>("cmbMotors")->setCurrentIndex(2);
  EXPECT_EQ(form->windowTitle().toStdString(), editors::generatedProgramPath(program, 3));
  EXPECT_EQ(view->toPlainText().toStdString(), shown(3));
  keepScreenshot(*form, "bcd-editor-code-view");
  tabs->setCurrentIndex(0);
  EXPECT_EQ(form->windowTitle().toStdString(), program);
}

// The table is refilled only for the source "dataset". The editor raises "bcd" for its own
// changes, so reacting to that would make it refill in answer to itself.
TEST(BcdEditor, OnlyTheDatasetWindowsChangesRefillTheTable) {
  BcdEditorFixture fx;
  ASSERT_NE(fx.open(fx.pathProgram("pallet.bcd", 10)), nullptr);
  EXPECT_EQ(fx.table().rowCount(), 2);
  // The point goes straight into the dataset, past the editor, so the table keeps showing two rows
  // until an event makes it read the points again.
  auto point = korrin::Node::create();
  point->setName("c");
  ASSERT_NE(fx.dataset(1)->insertNode(point, 10, nullptr), nullptr);
  for (const char* source : {"bcd", "config", "main"}) {
    fx.configuration().raiseConfigChangedEvent(source);
    EXPECT_EQ(fx.table().rowCount(), 2) << source;
  }
  fx.configuration().raiseConfigChangedEvent("dataset");
  EXPECT_EQ(fx.table().rowCount(), 3);
  EXPECT_EQ(fx.cell(3, 2), "c");
}

// With no motors there is nothing to generate, download or move, and each command still has to end
// with its success box instead of an error or a wait.
TEST(BcdEditor, WithoutMotorsTheTableHasNoMotorColumnsAndTheMotorCommandsSucceedAtOnce) {
  BcdEditorFixture fx({.virtualMotors = 0, .types = {}, .chain = nullptr, .sql = ""});
  const std::string program = fx.pathProgram("pallet.bcd", 20);
  ASSERT_NE(fx.open(program), nullptr);
  EXPECT_EQ(fx.headers(), (Strings{"BCD", "Point Name"}));
  EXPECT_FALSE(std::filesystem::exists(editors::generatedProgramPath(program, 1)));
  fx.clearCalls();
  for (const char* key : {"build_download", "run", "stop"})
    fx.motorButton(key)->trigger();
  // The boxes are recorded in the order of the triggers, so each index belongs to one button.
  ASSERT_EQ(fx.boxes().size(), 3u);
  EXPECT_EQ(fx.boxes()[0].title, "Build and Download successful");
  EXPECT_EQ(fx.boxes()[1].title, "Run successful");
  EXPECT_EQ(fx.boxes()[2].title, "Stop successful");
}

TEST(BcdEditor, AnUnusableFontSizeIsLeftAsideAndTheEditorOpens) {
  BcdEditorFixture fx;
  // The value is stored before the editor is opened, since the size is taken up while the editor
  // loads. The log must name the key, so that a user can find the bad setting.
  fx.configuration().storeConfigValue("smp.font.size", "abc");
  ASSERT_NE(fx.open(fx.pathProgram("pallet.bcd", 20)), nullptr);
  EXPECT_TRUE(fx.logged("smp.font.size"));
  EXPECT_EQ(fx.table().rowCount(), 13);
}

TEST(BcdEditor, AProgramThatCannotBeWrittenIsReportedAndTheOthersAreWritten) {
  BcdEditorFixture fx;
  const std::string program = fx.pathProgram("pallet.bcd", 20);
  // A directory under the name of motor 2's program makes that file impossible to write, whatever
  // rights the test runs with.
  std::filesystem::create_directory(editors::generatedProgramPath(program, 2));
  ASSERT_NE(fx.open(program), nullptr);
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_TRUE(fx.boxes()[0].text.starts_with("Generate Programs failed -> ")) << fx.boxes()[0].text;
  EXPECT_NE(fx.boxes()[0].text.find(editors::generatedProgramPath(program, 2)), std::string::npos);
  // Motor 3 comes after the failing motor 2, so its text shows that generation went on past the
  // failure.
  EXPECT_FALSE(BcdEditorFixture::read(editors::generatedProgramPath(program, 3)).empty());
}

}  // namespace
}  // namespace tavlo::testing
