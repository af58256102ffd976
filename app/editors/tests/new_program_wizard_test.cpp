// The New Program wizard offscreen on the real widgets: its roads page by page with Next and
// Finish, the options and the suffix, names, field checks, the dispensing list, the
// pick-and-place and BCD pages, and Finish for each kind, with the mended faults: a repeated
// Finish writes the same program, numbers never follow the locale, no program is made for a
// motor that is not there, backups keep the old bytes, open programs are not overwritten, and
// path names that would change the program's text are refused.
#include <gtest/gtest.h>

#include <QLocale>
#include <QStackedWidget>

#include "app/editors/bcd_program_form.h"
#include "app/editors/tests/new_program_wizard_fixture.h"
#include "app/shell/application.h"
#include "app/shell/program_windows.h"
#include "app/shell/threaded_window.h"
#include "testsupport/comma_locale.h"
#include "testsupport/screenshot.h"

namespace tavlo::testing {
namespace {

using Wizard = editors::NewProgramWizard;

// The constructor opens a wizard, so each test body starts on page 0 with the wizard shown. A test
// that needs another one calls fx.open(), which destroys the old wizard but keeps the settings
// file, the written programs and their windows. Wizard state therefore starts anew while effects
// of an earlier Finish stay visible.
class NewProgramWizardTest : public ::testing::Test {
 protected:
  NewProgramWizardTest() : NewProgramWizardTest(NewProgramWizardFixture::Options()) {}
  // The options go into fx before open() runs, because the wizard reads motors and data when it
  // loads. A derived class can therefore vary only what is settled before the first wizard exists.
  explicit NewProgramWizardTest(NewProgramWizardFixture::Options options) : fx(options) {
    fx.open();
  }
  // The bytes of a generated program: the pre template, the body, the post template and the
  // appended text, each followed by a line end.
  std::string generated(const std::string& body, const std::string& append = "") {
    // The templates are read as bytes and joined with CR LF, so the comparison is exact to the
    // last line end. With an empty body and no appended text, the post template is still followed
    // by two line ends.
    return fx.read(fx.file("data/mmp_pre_template.txt")) + "\r\n" + body + "\r\n" +
           fx.read(fx.file("data/mmp_post_template.txt")) + "\r\n" + append + "\r\n";
  }
  // Tests compare the whole list, so one expected entry also shows that nothing else was added.
  std::vector<std::string> recent() { return fx.main().recentPrograms(); }

  NewProgramWizardFixture fx;
};

class OneMotorWizardTest : public NewProgramWizardTest {
 protected:
  // The unit keeps its default of 2, millimetres, so only the number of motors differs from the
  // base class.
  OneMotorWizardTest() : NewProgramWizardTest({.motors = 1}) {}
};

class NoMotorWizardTest : public NewProgramWizardTest {
 protected:
  // With no motors there is no slide to take a speed, an acceleration or a stroke from, which is
  // the case where the bounds become 0.
  NoMotorWizardTest() : NewProgramWizardTest({.motors = 0}) {}
};

TEST_F(NewProgramWizardTest, LoadShowsPageZeroWithTheDefaults) {
  Wizard& w = fx.wizard();
  EXPECT_EQ(w.windowTitle(), "Create New Program");
  EXPECT_EQ(w.page(), Wizard::KindPage);
  EXPECT_TRUE(fx.control<QAbstractButton>("optMMP")->isChecked());
  EXPECT_EQ(fx.control<QLabel>("lblSuffix")->text(), ".mmp");
  for (const char* on : {"cmdNext", "cmdCancel", "cmdFinish", "optSMP", "optPalletizing"})
    EXPECT_TRUE(fx.enabled(on)) << on;
  auto* motors = fx.control<QComboBox>("cmbMotors");
  // ASSERT is used where later lines index or dereference the result, so a failure ends the test
  // instead of crashing it. EXPECT lets the remaining checks run.
  ASSERT_EQ(motors->count(), 2);
  EXPECT_EQ(motors->currentIndex(), 0);
  EXPECT_EQ(fx.control<QLineEdit>("txtX")->text(), "100");
  EXPECT_EQ(fx.control<QLineEdit>("txtYdelta")->text(), "10");
  EXPECT_EQ(fx.control<QLineEdit>("txtSpeedPercentage")->text(), "10");
  // The fixture's slides: 100 mm/s and 500 mm/s²; a tenth of each in millimetres.
  EXPECT_EQ(w.minMaxSpeed(), 100);
  EXPECT_EQ(w.minMaxAcceleration(), 500);
  EXPECT_EQ(fx.control<QLineEdit>("txtSpeedAbsolute")->text(), "10");
  EXPECT_EQ(fx.control<QLineEdit>("txtAccelerationAbsolute")->text(), "50");
  EXPECT_EQ(fx.control<QLabel>("lblSpeedUnit")->text(), "mm/s");
  // The trees: datasets in order, the dispensing tree opened at its paths.
  auto* tree = fx.control<QTreeWidget>("treeData");
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), "Position Data");
  EXPECT_TRUE(root->isExpanded());
  // Datasets stand in key order: Global (1), Glue (2), Spare (3) and Next (4), so child 1 is Glue.
  ASSERT_EQ(root->childCount(), 4);
  EXPECT_EQ(root->child(1)->text(0), "Glue");
  EXPECT_TRUE(root->child(1)->font(0).bold());
  EXPECT_TRUE(root->child(1)->isExpanded());
  ASSERT_NE(fx.node("treeData", "Glue/Paths/J1"), nullptr);
  // The dispensing tree offers paths only, so Glue has no points folder here even though it holds
  // five free points.
  EXPECT_EQ(fx.node("treeData", "Glue/Points"), nullptr);
  // Axis values in the display unit under each point.
  QTreeWidgetItem* pick = fx.node("mmpPickAndPlaceTreeData", "Glue/Points/Pick");
  ASSERT_NE(pick, nullptr);
  // A node row stores p1 to p8, but only the axes of the two motors become children.
  ASSERT_EQ(pick->childCount(), 2);
  // Pick is stored as 2000 and 6000 counts. At 4000 counts for 10 mm these are 5 mm and 15 mm.
  EXPECT_EQ(pick->child(0)->text(0), "5");
  EXPECT_EQ(pick->child(1)->text(0), "15");
  EXPECT_EQ(fx.node("mmpPickAndPlaceTreeData", "Glue/Paths"), nullptr);
  // The BCD tree shows both folders' kinds of data down to the single points of a path: d is the
  // second point of J2.
  ASSERT_NE(fx.node("bcdTreeData", "Glue/Paths/J2/d"), nullptr);
  keepScreenshot(w, "wizard-page-0");
}

TEST_F(NewProgramWizardTest, OptionsSetTheSuffixAndNext) {
  fx.click("optSMP");
  EXPECT_EQ(fx.control<QLabel>("lblSuffix")->text(), "_1.smp");
  // The suffix carries the motor number, which is the combo index plus one: index 1 gives _2.
  fx.control<QComboBox>("cmbMotors")->setCurrentIndex(1);
  EXPECT_EQ(fx.control<QLabel>("lblSuffix")->text(), "_2.smp");
  fx.click("optBCD");
  EXPECT_EQ(fx.control<QLabel>("lblSuffix")->text(), ".bcd");
  // Changing the motor while BCD is chosen must leave the suffix alone; only the single-motor kind
  // has a motor number in its file name.
  fx.control<QComboBox>("cmbMotors")->setCurrentIndex(0);
  EXPECT_EQ(fx.control<QLabel>("lblSuffix")->text(), ".bcd");
  fx.click("optMMP");
  EXPECT_EQ(fx.control<QLabel>("lblSuffix")->text(), ".mmp");
}

// Each road: the pages it goes through and Next and Finish on each.
TEST_F(NewProgramWizardTest, TheRoadsGoForwardPageByPage) {
  struct Step {
    const char* option;  // clicked on the page before Next; null: none
    int page;            // the page Next leads to
    // The state of Next and Finish right on arrival, before any option of the new page is clicked.
    // A task page starts on Blank, so it can finish but has nowhere further to go, while the
    // pick-and-place and BCD points pages allow neither until data is chosen.
    bool next;
    bool finish;
  };
  const struct {
    const char* kind;
    std::vector<Step> steps;
  } roads[] = {
      {"optMMP",
       {{nullptr, Wizard::TaskPage, false, true},
        {"optDispensing", Wizard::DispensingPathsPage, true, true}}},
      {"optMMP",
       {{nullptr, Wizard::TaskPage, false, true},
        {"optPalletizing", Wizard::GridPage, true, true},
        {nullptr, Wizard::PercentageMotionPage, false, true}}},
      {"optMMP",
       {{nullptr, Wizard::TaskPage, false, true},
        {"optMMPPickAndPlace", Wizard::PickAndPlacePage, false, false}}},
      {"optBCD",
       {{nullptr, Wizard::BcdTaskPage, false, true},
        {"optBCDSelect", Wizard::BcdPointsPage, false, false}}},
      {"optSMP", {{nullptr, Wizard::SingleMotorTaskPage, false, true}}},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.kind);
    // A new wizard for each road keeps the options chosen on the previous road from deciding the
    // pages of this one.
    fx.open();
    fx.click(road.kind);
    fx.type("txtProgramName", "road");
    for (const Step& step : road.steps) {
      SCOPED_TRACE(step.page);
      if (step.option) {
        fx.click(step.option);
        // The step before left Next disabled on the task page, so this shows that choosing an
        // option with further pages turns it on. Without that the click below would do nothing.
        EXPECT_TRUE(fx.enabled("cmdNext"));
      }
      fx.click("cmdNext");
      EXPECT_EQ(fx.wizard().page(), step.page);
      EXPECT_EQ(fx.enabled("cmdNext"), step.next);
      EXPECT_EQ(fx.enabled("cmdFinish"), step.finish);
    }
  }
  // Page 1 selects Blank without its effect; Blank and the blank options switch Next off.
  fx.open();
  fx.startProgram("optMMP", "p");
  EXPECT_TRUE(fx.control<QAbstractButton>("optBlank")->isChecked());
  fx.click("optDispensing");
  EXPECT_TRUE(fx.enabled("cmdNext"));
  fx.click("optBlank");
  EXPECT_FALSE(fx.enabled("cmdNext"));
  // A click on the disabled button has no effect, so the page must stay the same.
  fx.click("cmdNext");
  EXPECT_EQ(fx.wizard().page(), Wizard::TaskPage);
  // The dispensing road: Next on page 2 needs a path.
  fx.click("optDispensing");
  fx.click("cmdNext");
  fx.clearCalls();
  fx.click("cmdNext");
  EXPECT_EQ(fx.wizard().page(), Wizard::DispensingPathsPage);
  // With an empty list Next is enabled but refuses with one box. The calls were cleared just
  // before, so the box belongs to this click.
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_EQ(fx.boxes()[0].text, "There are no paths for generating the program.");
  EXPECT_EQ(fx.boxes()[0].title, "Invalid input");
  // The double click adds the path directly, without the Add button, and that is enough for Next
  // to leave the page.
  fx.clickNode("treeData", "Glue/Paths/J1", true);
  fx.click("cmdNext");
  EXPECT_EQ(fx.wizard().page(), Wizard::AbsoluteMotionPage);
  EXPECT_FALSE(fx.enabled("cmdNext"));
  EXPECT_TRUE(fx.enabled("cmdFinish"));
}

TEST_F(NoMotorWizardTest, WithoutMotorsNoSingleMotorProgramCanBeChosen) {
  EXPECT_FALSE(fx.enabled("optSMP"));
  // An empty combo leaves no motor number for the suffix, which is why the single-motor option is
  // disabled too.
  EXPECT_EQ(fx.control<QComboBox>("cmbMotors")->count(), 0);
  // The default is a tenth of the bound, and a tenth of 0 is 0.
  EXPECT_EQ(fx.control<QLineEdit>("txtSpeedAbsolute")->text(), "0");
  EXPECT_EQ(fx.control<QLineEdit>("txtAccelerationAbsolute")->text(), "0");
  // Every positive speed is out of the bound 0.
  fx.startProgram("optMMP", "p");
  fx.click("optDispensing");
  fx.click("cmdNext");
  fx.clickNode("treeData", "Glue/Paths/J1", true);
  fx.click("cmdNext");
  fx.clearCalls();
  fx.type("txtSpeedAbsolute", "1");
  // Tab takes the focus out of the field, and leaving the field is what runs its check.
  QTest::keyClick(fx.control("txtSpeedAbsolute"), Qt::Key_Tab);
  EXPECT_EQ(fx.boxTexts(), std::vector<std::string>{"Velocity field is out of bounds (0, 0)"});
}

TEST_F(OneMotorWizardTest, GridsAndPickAndPlaceNeedTwoMotorsWithSlides) {
  for (const char* option : {"optPalletizing", "optMMPPickAndPlace"}) {
    EXPECT_FALSE(fx.enabled(option)) << option;
    // The tool tip is read from the disabled option, since it has to tell the user why the option
    // cannot be chosen.
    EXPECT_EQ(fx.control(option)->toolTip(),
              "This program needs motors 1 and 2, each with its slide.");
  }
  // Dispensing and single-motor programs do not need a second axis, so one motor must not disable
  // them.
  EXPECT_TRUE(fx.enabled("optDispensing"));
  EXPECT_TRUE(fx.enabled("optSMP"));
}

TEST_F(NewProgramWizardTest, EnterInTheNameCreatesABlankProgramAndOpensIt) {
  fx.type("txtProgramName", "blank");
  // Return in the name field acts as Finish from page 0. No task was chosen, so the program has an
  // empty body.
  QTest::keyClick(fx.control("txtProgramName"), Qt::Key_Return);
  const std::string file = fx.program("blank.mmp");
  // Finish hides the wizard without deleting it; the fixture still owns the object, so asking for
  // its visibility is valid.
  EXPECT_FALSE(fx.wizard().isVisible());
  EXPECT_EQ(fx.read(file), generated(""));
  EXPECT_EQ(recent(), std::vector<std::string>{file});
  const auto& windows = fx.main().application()->threadedWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->getFileName(), file);
}

TEST_F(NewProgramWizardTest, InvalidNamesAreRefusedOnNextAndOnFinish) {
  // One name for each rule: no space, no dot, no hyphen, no leading digit, not empty.
  for (const QString name : {"a b", "a.b", "a-b", "1a", ""}) {
    for (const char* button : {"cmdNext", "cmdFinish"}) {
      SCOPED_TRACE(name.toStdString() + " " + button);
      // Clearing before each click makes the count of one box below count this refusal alone.
      fx.clearCalls();
      fx.type("txtProgramName", name);
      fx.click(button);
      // The refused Next stays on page 0, which also lets the following Finish case start from the
      // same page.
      EXPECT_EQ(fx.wizard().page(), Wizard::KindPage);
      ASSERT_EQ(fx.boxes().size(), 1u);
      EXPECT_EQ(fx.boxes()[0].text,
                "Program name is not valid. Please enter the valid program name.");
      EXPECT_EQ(fx.boxes()[0].title, "Invalid program name");
      EXPECT_EQ(fx.boxes()[0].icon, static_cast<int>(MessageIcon::Exclamation));
    }
  }
  // None of the ten refusals may leave a file behind, not even an empty one.
  EXPECT_TRUE(std::filesystem::is_empty(fx.file("programs")));
}

TEST_F(NewProgramWizardTest, FieldChecksKeepTheFocusAndTheButtonsStill) {
  // The cases pin the edges under a German locale, where the comma is the decimal sign. For the
  // 200 mm stroke 201 fails, while "200,4", read as 200.4, passes. At the lower end "-0,6" fails
  // and 0 passes.
  const struct {
    const char* field;
    const char* text;
    const char* message;  // null: passes
  } cases[] = {
      {"txtX", "", "X field can't be empty"},
      {"txtX", "x", "X field is not a number."},
      {"txtX", "-1", "X field must be positive number."},
      {"txtX", "201", "X field is greater than the stroke length 200 for the slide."},
      {"txtX", "200,4", nullptr},
      {"txtY", "-0,6", "Y field must be positive number."},
      {"txtY", "0", nullptr},
      {"txtXdelta", "abc", "X delta field is not a number."},
      {"txtYdelta", "", "Y delta field can't be empty"},
      {"txtYdelta", "-5", "Y delta field must be positive number."},
  };
  // A default-constructed QLocale copies the current default, so it must be taken before
  // setDefault replaces it. The default is global to the process and would otherwise reach the
  // tests that run later.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  fx.startProgram("optMMP", "grid");
  fx.click("optPalletizing");
  fx.click("cmdNext");
  ASSERT_EQ(fx.wizard().page(), Wizard::GridPage);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
    fx.clearCalls();
    fx.type(c.field, c.text);
    QWidget* field = fx.control(c.field);
    // Next does not act while the field fails.
    fx.click("cmdNext");
    if (!c.message) {
      // A passing value lets Next go on to the percentages page. The other cases need the grid
      // page, so a new wizard is walked back to it before the loop continues.
      EXPECT_TRUE(fx.boxes().empty());
      EXPECT_EQ(fx.wizard().page(), Wizard::PercentageMotionPage);
      fx.open();
      fx.startProgram("optMMP", "grid");
      fx.click("optPalletizing");
      fx.click("cmdNext");
      continue;
    }
    // Pressing Next can also take the focus out of the field, yet the user must see a single
    // message for one bad value.
    ASSERT_EQ(fx.boxes().size(), 1u);
    EXPECT_EQ(fx.boxes()[0].text, c.message);
    EXPECT_EQ(fx.boxes()[0].icon, static_cast<int>(MessageIcon::Exclamation));
    // The focus returns to the failing field, so the user can correct it at once.
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(fx.wizard().page(), Wizard::GridPage);
    // Finish has to refuse the same value, otherwise it would write a program with the invalid
    // number.
    fx.click("cmdFinish");
    EXPECT_TRUE(fx.wizard().isVisible());
    // A valid number is entered before moving on. A field that fails keeps the focus, so leaving
    // the bad text would make the next case report this field instead of its own.
    fx.type(c.field, "10");
    QTest::keyClick(field, Qt::Key_Tab);
  }
  QLocale::setDefault(saved);
  EXPECT_TRUE(std::filesystem::is_empty(fx.file("programs")));
}

TEST_F(NewProgramWizardTest, SpeedFieldsAreBoundedInTheDisplayUnit) {
  // The bounds are those of the fixture's slides in millimetres. For the speed 101 and -1 fail
  // while 100.4 passes, and for the acceleration 501 fails while 0 passes.
  const struct {
    const char* field;
    const char* text;
    const char* message;
  } cases[] = {
      {"txtSpeedAbsolute", "", "Velocity field can't be empty"},
      {"txtSpeedAbsolute", "fast", "Velocity field is not a number."},
      {"txtSpeedAbsolute", "101", "Velocity field is out of bounds (0, 100)"},
      {"txtSpeedAbsolute", "-1", "Velocity field is out of bounds (0, 100)"},
      {"txtSpeedAbsolute", "100.4", nullptr},
      {"txtAccelerationAbsolute", "", "Acceleration field can't be empty"},
      {"txtAccelerationAbsolute", "501", "Acceleration field is out of bounds (0, 500)"},
      {"txtAccelerationAbsolute", "0", nullptr},
  };
  fx.startProgram("optMMP", "glue");
  fx.click("optDispensing");
  fx.click("cmdNext");
  // The page with absolute speeds can be reached only with at least one path in the list.
  fx.clickNode("treeData", "Glue/Paths/J1", true);
  fx.click("cmdNext");
  ASSERT_EQ(fx.wizard().page(), Wizard::AbsoluteMotionPage);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
    fx.clearCalls();
    fx.type(c.field, c.text);
    QTest::keyClick(fx.control(c.field), Qt::Key_Tab);
    // On a pass Tab has already moved the focus on and no dialog is expected, so there is nothing
    // to repair before the next case.
    if (!c.message) {
      EXPECT_TRUE(fx.boxes().empty());
      continue;
    }
    EXPECT_EQ(fx.boxTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(QApplication::focusWidget(), fx.control(c.field));
    // 10 lies within both bounds, 100 and 500, so it frees the focus from either field.
    fx.type(c.field, "10");
    QTest::keyClick(fx.control(c.field), Qt::Key_Tab);
  }
}

TEST_F(NewProgramWizardTest, PercentagesAreChecked) {
  fx.startProgram("optMMP", "grid");
  fx.click("optPalletizing");
  fx.click("cmdNext");
  // The second Next accepts the grid's default values, which lie within the 200 mm stroke, and
  // leads to the percentages.
  fx.click("cmdNext");
  ASSERT_EQ(fx.wizard().page(), Wizard::PercentageMotionPage);
  const struct {
    const char* field;
    const char* text;
    const char* message;
  } cases[] = {
      {"txtSpeedPercentage", "", "Speed field can't be empty"},
      {"txtSpeedPercentage", "%", "Speed field is not a number."},
      {"txtSpeedPercentage", "100.5", "Speed (percentage) field is out of bounds (0, 100)."},
      {"txtAccelerationPercentage", "", "Acceleration field can't be empty"},
      {"txtAccelerationPercentage", "-1",
       "Acceleration (percentage) field is out of bounds (0, 100)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " '" + c.text + "'");
    fx.clearCalls();
    fx.type(c.field, c.text);
    // Finish is pressed straight from the bad field. It must give one message and keep the wizard
    // open, whether the check runs on leaving the field or in Finish itself.
    fx.click("cmdFinish");
    EXPECT_EQ(fx.boxTexts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(fx.wizard().isVisible());
    // Restoring a valid percentage keeps the next case from failing on this field, because Finish
    // depends on both.
    fx.type(c.field, "50");
    QTest::keyClick(fx.control(c.field), Qt::Key_Tab);
  }
  EXPECT_TRUE(std::filesystem::is_empty(fx.file("programs")));
  keepScreenshot(fx.wizard(), "wizard-page-9");
}

TEST_F(NewProgramWizardTest, DispensingListAddsRemovesAndWarns) {
  fx.startProgram("optMMP", "glue");
  fx.click("optDispensing");
  fx.click("cmdNext");
  EXPECT_FALSE(fx.enabled("cmdDispensingAdd"));
  EXPECT_FALSE(fx.enabled("cmdDispensingRemove"));
  // An empty path cannot be added; other nodes neither.
  fx.clickNode("treeData", "Glue/Paths/Empty");
  EXPECT_FALSE(fx.enabled("cmdDispensingAdd"));
  // The reason goes to the log and not to a message box, since a single click only selects the
  // path and asks for nothing yet.
  EXPECT_TRUE(fx.shell().logText().find("The selected path doesn't have any points in it.") !=
              std::string::npos);
  fx.clickNode("treeData", "Glue");
  EXPECT_FALSE(fx.enabled("cmdDispensingAdd"));
  // J1 then J2 join: no warning.
  fx.clearCalls();
  // J1 ends at (4000, 0) counts, which is where J2 starts. J1 is added by the button and J2 by a
  // double click, so both ways of adding are covered.
  fx.clickNode("treeData", "Glue/Paths/J1");
  ASSERT_TRUE(fx.enabled("cmdDispensingAdd"));
  fx.click("cmdDispensingAdd");
  // Adding an entry turns Remove on without a click in the list.
  EXPECT_TRUE(fx.enabled("cmdDispensingRemove"));
  fx.clickNode("treeData", "Glue/Paths/J2", true);
  EXPECT_TRUE(fx.boxes().empty());
  // The same path again is refused; the list keeps one entry.
  fx.clickNode("treeData", "Glue/Paths/J2");
  fx.click("cmdDispensingAdd");
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_EQ(fx.boxes()[0].text, "Can't add the same path again!");
  EXPECT_EQ(fx.boxes()[0].title, "Duplicate path error");
  // Loose does not start where J2 ends: a warning, and it stays.
  fx.clearCalls();
  // J2 ends at (4000, 4000) and Loose starts at (0, 8000), so the two do not meet. The box only
  // warns, unlike the refusal of a duplicate above.
  fx.clickNode("treeData", "Glue/Paths/Loose", true);
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_EQ(fx.boxes()[0].text,
            "Paths Glue.J2 and Glue.Loose are not connected which might result in unintended "
            "motion!");
  EXPECT_EQ(fx.boxes()[0].title, "Not connected paths");
  EXPECT_EQ(fx.listed(), (std::vector<std::string>{"Glue.J1", "Glue.J2", "Glue.Loose"}));
  keepScreenshot(fx.wizard(), "wizard-dispensing-paths");
  // Removing the middle entry checks the new neighbours J1 and Loose; the first or the last
  // checks nothing.
  auto* list = fx.control<QListWidget>("lstPaths");
  // Rows are looked up at each call because they move up after a removal: once J2 is gone, row 1
  // is Loose.
  auto clickEntry = [&](int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
  };
  fx.clearCalls();
  clickEntry(1);
  EXPECT_TRUE(fx.enabled("cmdDispensingRemove"));
  // Add works on the tree and Remove on the list, so selecting an entry in the list turns Add off.
  EXPECT_FALSE(fx.enabled("cmdDispensingAdd"));
  // With J2 gone, J1's end at (4000, 0) meets Loose's start at (0, 8000), a new gap that was not
  // there to warn about before.
  fx.click("cmdDispensingRemove");
  EXPECT_EQ(fx.boxTexts(),
            std::vector<std::string>{"Paths Glue.J1 and Glue.Loose are not connected which might "
                                     "result in unintended motion!"});
  fx.clearCalls();
  // Row 1 is now the last entry and row 0 then the only one. Neither removal creates a new pair of
  // neighbours, so no box may appear.
  clickEntry(1);
  fx.click("cmdDispensingRemove");
  clickEntry(0);
  fx.click("cmdDispensingRemove");
  EXPECT_TRUE(fx.boxes().empty());
  EXPECT_TRUE(fx.listed().empty());
  EXPECT_FALSE(fx.enabled("cmdDispensingRemove"));
}

TEST_F(NewProgramWizardTest, OnlyPathNamesAProgramCanReachAreListed) {
  fx.startProgram("optMMP", "glue");
  fx.click("optDispensing");
  fx.click("cmdNext");
  // This path has two points, so it is refused for its name alone. In Basic an apostrophe starts a
  // comment, so the name would cut off the rest of a generated line.
  fx.clickNode("treeData", "Glue/Paths/L'x");
  fx.click("cmdDispensingAdd");
  ASSERT_EQ(fx.boxes().size(), 1u);
  EXPECT_EQ(fx.boxes()[0].text,
            "Can't add the path Glue.L'x: a program can't reach a path by this name. Rename the "
            "path or its dataset in the dataset window.");
  EXPECT_TRUE(fx.listed().empty());
  // A dataset named like a keyword is reached as "Next.L1".
  fx.clickNode("treeData", "Next/Paths/L1", true);
  // Next is a Basic keyword, but it must not be refused like the name above.
  EXPECT_EQ(fx.listed(), std::vector<std::string>{"Next.L1"});
}

TEST_F(NewProgramWizardTest, PickAndPlaceNeedsHomePickAndPlaces) {
  fx.startProgram("optMMP", "pnp");
  fx.click("optMMPPickAndPlace");
  fx.click("cmdNext");
  const char* tree = "mmpPickAndPlaceTreeData";
  // The order is Home, Pick, Places, Next, Finish; the expected lists below follow it.
  auto buttons = [&] {
    return std::vector<bool>{fx.enabled("cmdMMPHome"), fx.enabled("cmdMMPPick"),
                             fx.enabled("cmdMMPPlaces"), fx.enabled("cmdNext"),
                             fx.enabled("cmdFinish")};
  };
  using B = std::vector<bool>;
  EXPECT_EQ(buttons(), (B{false, false, false, false, false}));
  fx.clickNode(tree, "Glue/Points/Home");
  // A single point can serve as home or as pick, so both buttons come on together, while Places
  // needs a folder.
  EXPECT_EQ(buttons(), (B{true, true, false, false, false}));
  fx.click("cmdMMPHome");
  EXPECT_EQ(fx.control<QLineEdit>("txtMMPHome")->text(), "Glue.Home");
  fx.clickNode(tree, "Spare/Points");
  // An empty points folder has nothing to offer as a place, so it enables none of the buttons.
  EXPECT_EQ(buttons(), (B{false, false, false, false, false}));
  fx.clickNode(tree, "Glue/Points/Pick");
  fx.click("cmdMMPPick");
  EXPECT_EQ(fx.control<QLineEdit>("txtMMPPick")->text(), "Glue.Pick");
  // Home and pick alone do not complete the program; Next and Finish wait for the places.
  EXPECT_EQ(buttons(), (B{true, true, false, false, false}));
  // A points folder with points: every point ticked; a point's box is cleared by a click.
  fx.clickNode(tree, "Glue/Points");
  EXPECT_EQ(buttons(), (B{false, false, true, false, false}));
  QTreeWidgetItem* home = fx.node(tree, "Glue/Points/Home");
  EXPECT_EQ(home->checkState(0), Qt::Checked);
  // Glue has five free points, all ticked at first. Clearing Home and Pick leaves P1, P2 and P3,
  // the three places expected below.
  for (const char* point : {"Glue/Points/Home", "Glue/Points/Pick"})
    fx.clickCheckBox(point);
  EXPECT_EQ(home->checkState(0), Qt::Unchecked);
  EXPECT_EQ(fx.node(tree, "Glue/Points/P1")->checkState(0), Qt::Checked);
  keepScreenshot(fx.wizard(), "wizard-pick-and-place");
  fx.click("cmdMMPPlaces");
  // The field names the folder and not the ticked points; which points were taken shows only in
  // the prepared program text.
  EXPECT_EQ(fx.control<QLineEdit>("txtMMPPlaces")->text(), "Glue.Points");
  EXPECT_TRUE(fx.enabled("cmdNext"));
  EXPECT_TRUE(fx.enabled("cmdFinish"));
  // Another node takes the boxes away.
  fx.clickNode(tree, "Glue");
  // An invalid value means that the node has no check box at all, which differs from an unticked
  // one. The places were taken when the button was pressed, so Next still works afterwards.
  EXPECT_FALSE(fx.node(tree, "Glue/Points/P1")->data(0, Qt::CheckStateRole).isValid());
  fx.click("cmdNext");
  EXPECT_EQ(fx.wizard().page(), Wizard::PercentageMotionPage);
  // The places are P1 to P3 in their order.
  EXPECT_NE(fx.wizard().preparedTexts().body.find("\ttotalPlaces =3\r\n"), std::string::npos);
  const std::string& append = fx.wizard().preparedTexts().append;
  // P3 is stored as 8000 and 4000 counts, which gives 20 and 10 in millimetres, and it is the
  // third place in the dataset's order.
  EXPECT_NE(append.find("\t\tCase 3\r\n\t\t\txPlace = 20\r\n\t\t\tyPlace = 10\r\n"),
            std::string::npos)
      << append;
  EXPECT_NE(append.find("xPick =5\r\n\tyPick =15\r\n"), std::string::npos);
}

TEST_F(NewProgramWizardTest, BcdPointsPageFinishesOnlyOnUsablePoints) {
  fx.startProgram("optBCD", "station");
  fx.click("optBCDSelect");
  fx.click("cmdNext");
  // Usable are a points folder with points and a linear path with points. A single point, an empty
  // folder or path, an arc path and the nodes that only group others are not. The last case turns
  // Finish on again after a row of refusals, so the state must follow each click.
  const struct {
    const char* node;
    bool finish;
  } cases[] = {
      {"Glue/Points", true},   {"Glue/Paths/J1", true},   {"Global/Points/G1", false},
      {"Spare/Points", false}, {"Glue/Paths/Arc", false}, {"Glue/Paths/Empty", false},
      {"Glue", false},         {"Glue/Paths", false},     {"Next/Paths/L1", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    fx.clickNode("bcdTreeData", c.node);
    EXPECT_EQ(fx.enabled("cmdFinish"), c.finish);
  }
}

TEST_F(NewProgramWizardTest, ABcdProgramOnANewPathOrOnChosenPoints) {
  // Finish on the BCD task page: a new path "BCD_" + name in the global dataset.
  fx.startProgram("optBCD", "station");
  fx.click("cmdFinish");
  const std::string paths = fx.shell().sql(
      "SELECT pathKey, datasetKey, pathType FROM Path WHERE pathName = 'BCD_station';");
  ASSERT_FALSE(paths.empty());
  // The database assigns the key of the new path, so it is read back from the first column;
  // columns are separated by a bar.
  const std::string key = paths.substr(0, paths.find('|'));
  // The row must be the only one, in dataset 1 and of type 1, the type the fixture's linear paths
  // have.
  EXPECT_EQ(paths, key + "|1|1\n");
  const std::string file = fx.program("station.bcd");
  // The program begins with the place of its path in the tree: the path key, then the dataset key
  // for the paths folder and again for the dataset, then the root. J2 (11) in Glue (2) gives the
  // line checked further down.
  EXPECT_TRUE(fx.read(file).starts_with(key + "path.1paths.1dataset.root\r\n"));
  EXPECT_EQ(recent(), std::vector<std::string>{file});
  auto* editor =
      dynamic_cast<editors::BcdProgramForm*>(shell::loadedWindow(shell::kBcdEditorWindow));
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->fileName(), file);
  // The editor is unloaded here so that the last check of the test can pass only with an editor
  // loaded by the second Finish.
  shell::unloadWindow(shell::kBcdEditorWindow);

  // On a chosen path: its breadcrumb, and no new path.
  fx.open();
  fx.startProgram("optBCD", "glue");
  fx.click("optBCDSelect");
  fx.click("cmdNext");
  fx.clickNode("bcdTreeData", "Glue/Paths/J2");
  fx.click("cmdFinish");
  EXPECT_TRUE(fx.read(fx.program("glue.bcd")).starts_with("11path.2paths.2dataset.root\r\n"));
  // The count stays at the one path made for station. In LIKE the underscore matches any single
  // character, so the pattern is slightly wider than the prefix.
  EXPECT_EQ(fx.shell().sql("SELECT count(*) FROM Path WHERE pathName LIKE 'BCD_%';"), "1\n");
  ASSERT_NE(shell::loadedWindow(shell::kBcdEditorWindow), nullptr);
}

TEST_F(NewProgramWizardTest, ASingleMotorProgramForMotorTwo) {
  fx.click("optSMP");
  fx.control<QComboBox>("cmbMotors")->setCurrentIndex(1);
  fx.type("txtProgramName", "axis");
  fx.click("cmdNext");
  EXPECT_EQ(fx.wizard().page(), Wizard::SingleMotorTaskPage);
  fx.click("cmdFinish");
  // The name was typed without a number; the wizard adds _2 because the second motor is selected.
  const std::string file = fx.program("axis_2.smp");
  EXPECT_FALSE(fx.read(file).empty());
  EXPECT_EQ(recent(), std::vector<std::string>{file});
  // Single-motor programs are kept in a list of their own, apart from the threaded windows that
  // hold the multi-motor ones.
  const auto windows = fx.main().application()->singleMotorWindows();
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0]->currentFilePath(), file);
}

// Goes the dispensing road with J1 and J2 to page 4.
void toDispensingSpeeds(NewProgramWizardFixture& fx, const QString& name) {
  // The paths are added in the order in which they join, so no warning appears on the way and a
  // caller's first message box comes from Finish.
  fx.startProgram("optMMP", name);
  fx.click("optDispensing");
  fx.click("cmdNext");
  fx.clickNode("treeData", "Glue/Paths/J1", true);
  fx.clickNode("treeData", "Glue/Paths/J2", true);
  fx.click("cmdNext");
}

TEST_F(NewProgramWizardTest, ARepeatedFinishWritesTheSameProgram) {
  const std::string file = fx.program("glue.mmp");
  // The existing file makes Finish ask before it overwrites.
  fx.write(file, "old\r\n");
  toDispensingSpeeds(fx, "glue");
  fx.type("txtSpeedAbsolute", "20");
  // The answer is queued before the click, because the question is asked and answered while the
  // click is being handled.
  fx.ui().queueMessageAnswer(MessageAnswer::No);
  fx.click("cmdFinish");
  EXPECT_EQ(fx.read(file), "old\r\n");
  EXPECT_TRUE(fx.wizard().isVisible());
  fx.ui().queueMessageAnswer(MessageAnswer::Yes);
  fx.click("cmdFinish");
  // The text must hold each statement once, although Finish has already run and been declined. The
  // speed is the typed 20 and the acceleration the untouched default of 50, a tenth of 500.
  EXPECT_EQ(fx.read(file),
            generated("\ttavlo.AppendPaths(Glue.J1, Nothing) 'removing any appended paths\r\n"
                      "\ttavlo.AppendPaths(Glue.J1,Glue.J2)\r\n\r\n"
                      "\ttavlo.DoPath Glue.J1, 20, 50\r\n"));
  EXPECT_EQ(fx.read(file + ".bak"), "old\r\n");
  ASSERT_GE(fx.boxes().size(), 2u);
  EXPECT_EQ(fx.boxes()[0].text,
            "There is an existing program with the same name. Are you sure you want to overwrite "
            "it?\rIf you answer yes, old program will be moved to " +
                file + ".bak");

  // Palletizing: a new percentage after a No is written.
  const std::string grid = fx.program("grid.mmp");
  fx.write(grid, "old grid\r\n");
  fx.open();
  fx.startProgram("optMMP", "grid");
  fx.click("optPalletizing");
  fx.click("cmdNext");
  fx.click("cmdNext");
  fx.ui().queueMessageAnswer(MessageAnswer::No);
  fx.click("cmdFinish");
  // The value changes between the two attempts, so texts kept from the declined Finish would still
  // show the default of 10.
  fx.type("txtSpeedPercentage", "50");
  fx.ui().queueMessageAnswer(MessageAnswer::Yes);
  fx.click("cmdFinish");
  const std::string text = fx.read(grid);
  EXPECT_NE(text.find("\tspeed1 =50\r\n"), std::string::npos) << text;
  // The page has one speed field, and its percentage is written for both motors.
  EXPECT_NE(text.find("\tspeed2 =50\r\n"), std::string::npos);
  EXPECT_NE(text.find("\tacceleration1 =50\r\n"), std::string::npos);
}

TEST_F(NewProgramWizardTest, UnderAGermanLocaleEveryNumberInTheProgramHasAPoint) {
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  ScopedCommaLocale comma;
  toDispensingSpeeds(fx, "komma");
  fx.type("txtSpeedAbsolute", "12,5");
  fx.type("txtAccelerationAbsolute", "100");
  fx.click("cmdFinish");
  // A comma separates arguments in the program, so 12,5 written as typed would give DoPath one
  // argument too many. It has to come out as 12.5.
  EXPECT_NE(fx.read(fx.program("komma.mmp")).find("\ttavlo.DoPath Glue.J1, 12.5, 100\r\n"),
            std::string::npos);

  // The second wizard is created while the German default is in force, so its loading and its
  // default texts are covered as well.
  fx.open();
  fx.startProgram("optMMP", "raster");
  fx.click("optPalletizing");
  fx.type("txtX", "10,5");
  fx.type("txtXdelta", "2,5");
  fx.click("cmdNext");
  fx.type("txtSpeedPercentage", "12,5");
  fx.click("cmdFinish");
  // The text has been written by now, so the checks that follow no longer depend on the locale.
  QLocale::setDefault(saved);
  const std::string text = fx.read(fx.program("raster.mmp"));
  for (const char* line : {"\txLength =10.5\r\n", "\txDelta =2.5\r\n", "\tspeed1 =12.5\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
}

TEST_F(NewProgramWizardTest, AFailedBackupLeavesTheOldProgram) {
  const std::string file = fx.program("keep.mmp");
  // Bare line feeds, a control byte and a byte that is not valid UTF-8 would all be changed by a
  // conversion to text, so equality proves a copy byte for byte.
  const std::string old = "Sub Main\nEnd Sub\n\x01\xff";
  fx.write(file, old);
  // A folder under the backup's name makes it impossible to keep the old program there, on any
  // platform and without changing permissions.
  std::filesystem::create_directory(file + ".bak");
  fx.type("txtProgramName", "keep");
  fx.ui().queueMessageAnswer(MessageAnswer::Yes);
  fx.click("cmdFinish");
  EXPECT_EQ(fx.read(file), old);
  EXPECT_TRUE(fx.wizard().isVisible());
  // The first box is the question about overwriting and the second tells of the failed backup. The
  // new program must not be written once the backup has failed.
  ASSERT_EQ(fx.boxes().size(), 2u);
  EXPECT_TRUE(fx.boxes()[1].text.starts_with("Can't keep the old program in " + file + ".bak"))
      << fx.boxes()[1].text;
  // With the folder gone the backup holds the old bytes.
  std::filesystem::remove(file + ".bak");
  // The earlier answer has been used up, and the repeated Finish asks again.
  fx.ui().queueMessageAnswer(MessageAnswer::Yes);
  fx.click("cmdFinish");
  EXPECT_EQ(fx.read(file + ".bak"), old);
  EXPECT_EQ(fx.read(file), generated(""));
}

TEST_F(NewProgramWizardTest, AProgramThatCannotBeWrittenIsShownAndTheWizardStays) {
  // A folder with the program's own file name stands in the way, so the name is valid but no file
  // can be written under it.
  std::filesystem::create_directory(fx.program("dir.mmp"));
  fx.type("txtProgramName", "dir");
  fx.ui().queueMessageAnswer(MessageAnswer::Yes);
  fx.click("cmdFinish");
  EXPECT_TRUE(fx.wizard().isVisible());
  // A failed Finish must leave no trace: no entry among the recent programs and no window for a
  // program that does not exist.
  EXPECT_TRUE(recent().empty());
  ASSERT_FALSE(fx.boxes().empty());
  EXPECT_TRUE(fx.boxes().back().text.starts_with("Can't")) << fx.boxes().back().text;
  EXPECT_TRUE(fx.main().application()->threadedWindows().empty());
}

TEST_F(NewProgramWizardTest, AProgramOpenInAWindowIsNotOverwritten) {
  const std::string file = fx.program("open.mmp");
  fx.write(file, "Sub Main\r\nEnd Sub\r\n");
  fx.main().application()->spawnMMP(file, false, false);
  // The number 1 matches the motor that a new wizard has selected, so typing axis below leads to
  // this very file.
  const std::string smp = fx.program("axis_1.smp");
  fx.write(smp, "END\r\n");
  fx.main().application()->spawnSMP(smp);
  for (const auto& [kind, name, path] :
       {std::tuple{"optMMP", "open", file}, std::tuple{"optSMP", "axis", smp}}) {
    SCOPED_TRACE(name);
    // A new wizard for each kind, because the first one stays open after its refusal with its own
    // kind and name.
    fx.open();
    fx.click(kind);
    fx.type("txtProgramName", name);
    fx.clearCalls();
    fx.click("cmdFinish");
    // This must be the only box. The file exists, but the question about overwriting may not be
    // asked while a window holds the program, and no answer is queued for it.
    EXPECT_EQ(fx.boxTexts(),
              std::vector<std::string>{"The program " + path +
                                       " is open in a window. Close it before you create a new "
                                       "program of that name."});
    EXPECT_TRUE(fx.wizard().isVisible());
  }
  EXPECT_EQ(fx.read(file), "Sub Main\r\nEnd Sub\r\n");
  EXPECT_EQ(fx.read(smp), "END\r\n");
}

TEST_F(NewProgramWizardTest, CancelWritesNothing) {
  fx.type("txtProgramName", "nothing");
  fx.click("cmdCancel");
  EXPECT_FALSE(fx.wizard().isVisible());
  // Cancel closes the dialog as rejected, which a caller that ran it modally can tell from a
  // finished one.
  EXPECT_EQ(fx.wizard().result(), QDialog::Rejected);
  EXPECT_TRUE(std::filesystem::is_empty(fx.file("programs")));
}

TEST_F(NewProgramWizardTest, FileNewOpensTheWizard) {
  bool shown = false;
  // The menu action runs the wizard modally and does not return until it closes. The timer is
  // therefore set first and fires inside the dialog's own event loop, where it fills in the name
  // and presses Finish.
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    // Without the expected dialog the flag stays false, and the test fails on it below.
    if (!dialog || dialog->objectName() != "frmProgramsets") return;
    shown = true;
    // The controls are looked up in the dialog found, because the fixture's helpers act on its own
    // wizard, which is a different object.
    QTest::keyClicks(ShellFixture::control<QLineEdit>(dialog, "txtProgramName"), "menu");
    QTest::mouseClick(ShellFixture::control<QPushButton>(dialog, "cmdFinish"), Qt::LeftButton);
  });
  fx.main().findChild<QAction*>("mnuNewProgram")->trigger();
  EXPECT_TRUE(shown);
  // The program has gone through the whole Finish, so the menu opens a wizard that is connected to
  // the same application and its recent list.
  EXPECT_EQ(recent(), std::vector<std::string>{fx.program("menu.mmp")});
}

}  // namespace
}  // namespace tavlo::testing
