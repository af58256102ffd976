// The slide configuration window offscreen on the direct start: the motor list, a motor's page in
// every unit, the catalogue lists, the field checks, the homing-offset warning, Apply, Save,
// Discard and closing, the Miscellaneous page, Calibrate..., and the two mended faults (edits
// kept on a keyboard change of motor, stored values kept on an unrelated configuration event).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <fstream>

#include "app/devices/device_windows.h"
#include "app/devices/tests/slide_settings_fixture.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/state_settings.h"
#include "app/shell/window_registry.h"
#include "app/teach/simulation_window.h"
#include "library/settings/motor_constants.h"
#include "library/settings/simulation_data.h"
#include "library/settings/slide_data.h"
#include "testsupport/screenshot.h"

namespace tavlo::devices {
namespace {

using testing::fitSlide;
using testing::ShellFixture;
using testing::SlideSettingsFixture;
using Start = SlideSettingsFixture::Options;
namespace MC = korrin::MotorConstants;

// Title of the box shown for each motor whose page is filled while no motor is connected.
constexpr const char* kNoMotors = "No motors are detected";

QString label(SlideSettingsFixture& f, const char* name) {
  return f.control<QLabel>(name)->text();
}

// The record of motor 1 with values of its own (millimetres).
std::string recordValues(int motor, double effective, double negative, double positive) {
  // Builds one complete statement with its semicolon, so the pieces can be joined with + into a
  // single script, as the rotary case below does with fitSlide. The motor is the key in the table,
  // counted from 1.
  return "UPDATE Motor SET effectiveStroke = " + std::to_string(effective) +
         ", negativeHomingOffset = " + std::to_string(negative) +
         ", positiveHomingOffset = " + std::to_string(positive) +
         " WHERE motorKey = " + std::to_string(motor) + ";";
}

// A click on the box's tick (a click beyond its caption does nothing).
void clickCheckBox(QCheckBox* box) {
  QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// The tests use 1 for dvu, 2 for mm and 3 for inch. This changes the stored value before the
// window is opened; the radio buttons on the page are tested separately.
std::string unitSql(int unit) {
  return "UPDATE Config SET keyValue = '" + std::to_string(unit) + "' WHERE keyName = 'unit';";
}

// The names in the list depend on the number of motors: up to three are lettered MotorX, MotorY
// and MotorZ, four are numbered, and without motors all eight are offered. The name box shows the
// name in the record, which is why it reads Motor1 while the list says MotorX.
TEST(ConfigurationWindowMotors, TheMotorListFollowsTheConnectedMotors) {
  struct Case {
    int motors;
    QStringList names;
  };
  const Case cases[] = {
      {0, {"Motor1", "Motor2", "Motor3", "Motor4", "Motor5", "Motor6", "Motor7", "Motor8"}},
      {3, {"MotorX", "MotorY", "MotorZ"}},
      {4, {"Motor1", "Motor2", "Motor3", "Motor4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.motors);
    SlideSettingsFixture f(Start{.motors = c.motors});
    // Starting the fixture may have raised boxes of its own; from here on only those of the window
    // count.
    f.ui().clearCalls();
    f.open();
    EXPECT_EQ(f.items("cmbMotors"), c.names);
    EXPECT_EQ(f.text("txtMotorName"), "Motor1");
    const auto boxes = f.boxes();
    if (c.motors == 0) {
      // Every motor shown without motors ends with the box, after the page was filled.
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].title, kNoMotors);
      EXPECT_EQ(boxes[0].text,
                "Some configuration features will not work correctly without the presence of "
                "motors.\r\nRun diagnostics or use virtual mode to run the program.");
      EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Exclamation));
      f.choose("cmbMotors", "Motor5");
      EXPECT_EQ(f.text("txtMotorName"), "Motor5");
      // The boxes were not cleared after opening, so the count is one for the first page and one
      // for Motor5.
      EXPECT_EQ(f.boxes().size(), 2u);
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
}

// The record's name is a single space, which counts as blank. The page then shows the name the
// motor itself carries, and Apply writes that into the record's row. The second motor has a name,
// and Apply on the first page leaves it alone.
TEST(ConfigurationWindowMotors, ABlankRecordNameShowsTheMotorsNameAndIsStoredByApply) {
  SlideSettingsFixture f(Start{.motors = 3, .names = {" ", "Lift"}});
  f.motor(1).setName("Gantry");
  f.open();
  EXPECT_EQ(f.text("txtMotorName"), "Gantry");
  QTest::mouseClick(f.control<QPushButton>("cmdApply"), Qt::LeftButton);
  EXPECT_EQ(f.motorColumn(1, "name"), "Gantry");
  EXPECT_EQ(f.motorColumn(2, "name"), "Lift");
}

// Each case starts a new fixture whose script fits a slide, sets the record and picks the unit,
// then compares captions and values with what the page shows. The record is in millimetres, or
// degrees for the rotary actuator, whatever the display unit.
TEST(ConfigurationWindowPage, AMotorIsShownInTheDisplayUnit) {
  struct Case {
    int unit;
    std::string slide;  // fitted to motor 1
    std::string record;
    QString pitchCaption, strokeCaption, positionUnit, velocityUnit, accelerationUnit;
    QString effective, negative, positive, velocity, acceleration;
  };
  const std::string fixture = fitSlide(1, "DV20", 10);
  const std::string linear = recordValues(1, 150, 1.5, -198.5);
  // Carries its own record values, so its row in the table leaves the record text empty.
  const std::string rotary = fitSlide(1, "OZ15", 0.2) + recordValues(1, 90, 2.5, -360);
  // Inches are the record divided by 25.4 and shown with five decimals: 150 gives 5.90551 and 1.5
  // gives 0.05906. In dvu a position is multiplied by 400: 150 gives 60000 and -198.5 gives
  // -79400. The pitch and stroke captions of a linear slide stay in mm in each unit, because they
  // describe the catalogue slide.
  const Case cases[] = {
      {2, fixture, linear, "Pitch(mm)", "Stroke(mm)", "mm", "mm/s", "mm/s^2", "150", "1.5",
       "-198.5", "100", "500"},
      {3, fixture, linear, "Pitch(mm)", "Stroke(mm)", "inch", "inch/s", "inch/s^2", "5.90551",
       "0.05906", "-7.81496", "3.93701", "19.68504"},
      {1, fixture, linear, "Pitch(mm)", "Stroke(mm)", "dvu", "dvu", "dvu", "60000", "600", "-79400",
       "644250", "800"},
      {2, rotary, "", "Gear ratio", "Stroke(degree)", "degree", "rpm", "rev/min^2", "90", "2.5",
       "-360", "150", "72000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    SCOPED_TRACE(c.slide);
    SlideSettingsFixture f(Start{.motors = 3, .sql = c.slide + c.record + unitSql(c.unit)});
    f.open();
    EXPECT_EQ(label(f, "lblPitch"), c.pitchCaption);
    EXPECT_EQ(label(f, "lblStroke"), c.strokeCaption);
    EXPECT_EQ(label(f, "lblEffectiveStroke"), "Effective Stroke (" + c.positionUnit + ")");
    EXPECT_EQ(label(f, "lblNegativeHomingOffset"),
              "Negative Homing Offset (" + c.positionUnit + ")");
    EXPECT_EQ(label(f, "lblPositiveHomingOffset"),
              "Positive Homing Offset (" + c.positionUnit + ")");
    EXPECT_EQ(label(f, "lblMaxVelocity"), "Max Velocity (" + c.velocityUnit + ")");
    EXPECT_EQ(label(f, "lblMaxAcceleration"), "Max Acceleration (" + c.accelerationUnit + ")");
    EXPECT_EQ(f.text("txtEffectiveStroke"), c.effective);
    EXPECT_EQ(f.text("txtNegativeHomingOffset"), c.negative);
    EXPECT_EQ(f.text("txtPositiveHomingOffset"), c.positive);
    EXPECT_EQ(label(f, "lblMaxVelocityValue"), c.velocity);
    EXPECT_EQ(label(f, "lblMaxAccelerationValue"), c.acceleration);
    // What the page shows is what the record holds: applying it changes no value.
    QTest::mouseClick(f.control<QPushButton>("cmdApply"), Qt::LeftButton);
    // Rounding for display must not look like an edit. 0.05906 inch reads back as 1.500124 mm,
    // which is 0.000124 off the stored 1.5 and below the thousandth that would raise the homing
    // warning. The text of the first box is evaluated only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(f.boxes().empty()) << f.boxTexts().front();
  }
}

// Only the first motor has a Tamble slide, so changing between the two motors shows the box for
// standby power and the extra outputs coming and going.
TEST(ConfigurationWindowPage, ATambleSlideShowsTheMotorsStandbyPowerAndTenOutputs) {
  SlideSettingsFixture f(Start{.motors = 3, .types = {MC::TYPE_VD, MC::TYPE_DV}});
  f.motor(1).setStandbyPower(37.5);
  f.open();
  auto* standby = f.control<QLineEdit>("txtTambleStandbyPower");
  EXPECT_FALSE(standby->isHidden());
  EXPECT_EQ(standby->text(), "37.5");
  // The boxes are numbered from 0: txtOutput_9 is the tenth output. On the other motor
  // txtOutput_5, the sixth, is the last one shown.
  EXPECT_FALSE(f.control<QLineEdit>("txtOutput_9")->isHidden());
  f.choose("cmbMotors", "MotorY");
  EXPECT_TRUE(standby->isHidden());
  EXPECT_TRUE(f.control<QLineEdit>("txtOutput_6")->isHidden());
  EXPECT_FALSE(f.control<QLineEdit>("txtOutput_5")->isHidden());
  // Back on motor 1, a new standby power goes to the motor when the page is stored.
  f.choose("cmbMotors", "MotorX");
  f.type("txtTambleStandbyPower", "55");
  QTest::mouseClick(f.control<QPushButton>("cmdApply"), Qt::LeftButton);
  // The new value is expected at the motor itself, where the page also read it from, and not in
  // the record.
  EXPECT_EQ(f.motor(1).standbyPower(), 55);
}

// A choice in the catalogue lists goes into the record at once, without Apply. A new model or
// stroke sets the effective stroke to the slide's stroke and the positive homing offset to its
// negative: 50 gives 50 and -50, 200 gives 200 and -200. The negative homing offset is not a
// default of the slide and keeps the 1.5 of the record.
TEST(ConfigurationWindowPage, ChoosingAModelSelectsItsFirstStrokeAndPitchWithTheSlidesDefaults) {
  SlideSettingsFixture f(
      Start{.motors = 3, .sql = fitSlide(1, "DV20", 10) + recordValues(1, 150, 1.5, -198.5)});
  f.open();
  f.choose("cmbSlideModel", "VD60");
  EXPECT_EQ(f.items("cmbSlideStroke"), QStringList({"50", "100", "150", "200", "250"}));
  EXPECT_EQ(f.items("cmbPitch"), QStringList({"10.0 (L)", "16.0 (M)", "38.1 (H 1.5\")"}));
  EXPECT_EQ(f.control<QComboBox>("cmbSlideStroke")->currentText(), "50");
  EXPECT_EQ(f.control<QComboBox>("cmbPitch")->currentIndex(), 0);
  EXPECT_EQ(f.text("txtEffectiveStroke"), "50");
  EXPECT_EQ(f.text("txtPositiveHomingOffset"), "-50");
  EXPECT_EQ(f.text("txtNegativeHomingOffset"), "1.5");
  EXPECT_EQ(f.record(1).slideData()->model(), "VD60");
  EXPECT_EQ(f.record(1).slideData()->stroke(), 50);
  // Another stroke takes that slide's defaults too.
  f.choose("cmbSlideStroke", "200");
  EXPECT_EQ(f.text("txtEffectiveStroke"), "200");
  EXPECT_EQ(f.text("txtPositiveHomingOffset"), "-200");
  EXPECT_EQ(f.record(1).slideData()->stroke(), 200);
}

TEST(ConfigurationWindowPage, PitchesEqualAtOneDecimalAreOneEntryNamingTheEarlierSlide) {
  SlideSettingsFixture f(Start{.motors = 3, .sql = fitSlide(1, "DV20", 5.04)});
  f.open();
  EXPECT_EQ(f.items("cmbPitch"), QStringList({"5.0", "10.0"}));
  EXPECT_EQ(f.control<QComboBox>("cmbPitch")->currentText(), "5.0");
  // The motor was fitted with the pitch 5.04, but 5.02 and 5.04 are both shown as 5.0 and the
  // entry stands for the earlier slide. Opening the page is enough to move the record to 5.02, as
  // nothing was chosen here.
  EXPECT_EQ(f.record(1).slideData()->pitch(), 5.02);
}

TEST(ConfigurationWindowPage, AModelOfMixedMotorTypesIsReportedWithMotorsOnly) {
  for (const int motors : {3, 0}) {
    SCOPED_TRACE(motors);
    SlideSettingsFixture f(Start{.motors = motors});
    f.open();
    // Without motors, opening has already shown the box about missing motors; it must not be taken
    // for a report about the model.
    f.ui().clearCalls();
    f.choose("cmbSlideModel", "MIX");
    // The lists keep what came before the slide of the other type, and that slide's entries.
    EXPECT_EQ(f.items("cmbSlideStroke"), QStringList({"100", "200"}));
    const auto boxes = f.boxes();
    if (motors == 0) {
      // The lists are cut off in the same way without motors, but nothing is told.
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(
        boxes[0].text,
        "Got unknown error while configuring -> MotorType is not correctly set for slide MIX");
    EXPECT_EQ(boxes[0].title, "Unknown configuration error");
    EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Critical));
  }
}

// --- Field checks ---

class ConfigurationWindowChecks : public ::testing::Test {
 protected:
  // The window is opened for each test, on a first motor with a Tamble slide, so that the standby
  // power and the tenth output are on the page and can be checked too.
  ConfigurationWindowChecks() { f.open(); }
  // The default locale belongs to the whole process. Without this, the German locale set by one
  // test would change how the later ones read and show numbers.
  ~ConfigurationWindowChecks() override { QLocale::setDefault(QLocale::c()); }

  // Types the text and leaves the box with Tab; the message shown, empty when it passed.
  std::string leave(const QString& box, const QString& text) {
    // Clears first, so the result belongs to this box alone. The check runs when Tab moves the
    // focus away: if it passes, the focus must have gone on; if it fails, there is one box and the
    // focus is held. An empty result therefore means passed, and callers compare it with the
    // expected message directly.
    f.ui().clearCalls();
    f.type(box, text);
    QTest::keyClick(f.control<QLineEdit>(box), Qt::Key_Tab);
    const auto boxes = f.boxes();
    if (boxes.empty()) {
      EXPECT_NE(QApplication::focusWidget(), f.control<QLineEdit>(box));
      return {};
    }
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Exclamation));
    EXPECT_EQ(boxes[0].title, "");
    EXPECT_EQ(QApplication::focusWidget(), f.control<QLineEdit>(box)) << "the focus stays";
    return boxes[0].text;
  }

  SlideSettingsFixture f{Start{.motors = 3, .types = {MC::TYPE_VD}}};
};

// Walks one window through all rows, so a row works on what the rows before it left in the other
// boxes.
TEST_F(ConfigurationWindowChecks, EachFieldIsCheckedWhenTheFocusLeavesIt) {
  struct Case {
    const char* box;
    QString text;
    std::string message;  // empty: passes
  };
  const std::string bound = "Effective Stroke Length field is out of bounds (0,200).";
  // The bounds belong to the valid range: 0 and 200 pass, while -0.5 and 200.001 do not. The
  // homing offsets must be numbers but have no range, so -250 passes on a stroke of 200. "1O0"
  // holds the letter O, and "1,5" fails because the comma is no decimal separator in the C locale.
  // A label must not be empty, begin with a digit or contain a hyphen.
  const Case cases[] = {
      {"txtEffectiveStroke", "0", ""},
      {"txtEffectiveStroke", "200", ""},
      {"txtEffectiveStroke", "-0.5", bound},
      {"txtEffectiveStroke", "200.001", bound},
      {"txtEffectiveStroke", "", "Effective Stroke Length field can't be empty"},
      {"txtEffectiveStroke", "1O0", "Effective Stroke Length field is not a number."},
      {"txtNegativeHomingOffset", "-12.5", ""},
      {"txtNegativeHomingOffset", "", "Negative Homing Offset field can't be empty"},
      {"txtNegativeHomingOffset", "ten", "Negative Homing Offset field is not a number."},
      {"txtPositiveHomingOffset", "-250", ""},
      {"txtPositiveHomingOffset", "", "Positive Homing Offset field can't be empty"},
      {"txtPositiveHomingOffset", "1,5", "Positive Homing Offset field is not a number."},
      {"txtTambleStandbyPower", "0", ""},
      {"txtTambleStandbyPower", "100", ""},
      {"txtTambleStandbyPower", "100.5",
       "Standby Power (percentage) field is out of bounds (0, 100)."},
      {"txtTambleStandbyPower", "", "Standby Power field can't be empty"},
      {"txtTambleStandbyPower", "%", "Standby Power field is not a number."},
      {"txtInput_0", "Start", ""},
      {"txtInput_3", "", "IO Input label is invalid."},
      {"txtInput_11", "2nd", "IO Input label is invalid."},
      {"txtOutput_2", "Clamp", ""},
      {"txtOutput_9", "a-b", "IO Output label is invalid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " = \"" + c.text.toStdString() + "\"");
    EXPECT_EQ(leave(c.box, c.text), c.message);
  }
}

TEST_F(ConfigurationWindowChecks, NumbersAreReadAndShownInTheUsersLocale) {
  // The window was opened under the C locale; the checks take up the new default afterwards, so it
  // is read when a number is converted and not once at loading.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(leave("txtEffectiveStroke", "199,5"), "");
  EXPECT_EQ(leave("txtNegativeHomingOffset", "-1,25"), "");
  // A point is no decimal separator there, and no group separator is taken either.
  EXPECT_EQ(leave("txtPositiveHomingOffset", "-1.5"),
            "Positive Homing Offset field is not a number.");
  // Replaces the refused "-1.5"; Apply checks the fields again and would otherwise stop there.
  f.type("txtPositiveHomingOffset", "-199,5");
  QTest::mouseClick(f.control<QPushButton>("cmdApply"), Qt::LeftButton);
  // The record holds plain numbers, independent of the locale: "199,5" on the page is 199.5 here,
  // and the page writes it back with the comma.
  EXPECT_EQ(f.record(1).effectiveStroke(), 199.5);
  EXPECT_EQ(f.record(1).negativeHomingOffset(), -1.25);
  EXPECT_EQ(f.record(1).positiveHomingOffset(), -199.5);
  EXPECT_EQ(f.text("txtEffectiveStroke"), "199,5");
  EXPECT_EQ(leave("txtEffectiveStroke", "250"),
            "Effective Stroke Length field is out of bounds (0,200).");
}

TEST_F(ConfigurationWindowChecks, ApplyChecksEveryFieldInFocusOrderAndStopsAtTheFirstFault) {
  // Starts on the second page, so that the check below proves Apply turns back to the page with
  // the faulty box.
  f.control<QTabWidget>("configTab")->setCurrentIndex(1);
  // The faults are put in with setText and no focus change, so the checks on leaving a box do not
  // report them before Apply does.
  f.control<QLineEdit>("txtPositiveHomingOffset")->setText("x");
  f.control<QLineEdit>("txtInput_3")->setText("");
  // A valid edit beside the faults. It must not reach the record or the table, which shows that
  // nothing is stored before the whole page has passed.
  f.control<QLineEdit>("txtMotorName")->setText("Renamed");
  f.ui().clearCalls();
  QTest::mouseClick(f.control<QPushButton>("cmdApply"), Qt::LeftButton);
  ASSERT_EQ(f.boxTexts(),
            std::vector<std::string>{"Positive Homing Offset field is not a number."});
  EXPECT_EQ(f.control<QTabWidget>("configTab")->currentIndex(), 0);
  EXPECT_EQ(QApplication::focusWidget(), f.control<QLineEdit>("txtPositiveHomingOffset"));
  EXPECT_EQ(f.record(1).name(), "Motor1");
  EXPECT_EQ(f.motorColumn(1, "name"), "Motor1");
  // Apply leaves early on a fault and still has to give the normal pointer back.
  EXPECT_EQ(shell::mousePointer(), shell::MousePointer::Default);
  // Mended, the next fault in the order stops the check.
  f.control<QLineEdit>("txtPositiveHomingOffset")->setText("-100");
  f.ui().clearCalls();
  // click() presses the button without moving the focus, so the message comes from Apply's own
  // check and the focus found afterwards was set by it.
  f.control<QPushButton>("cmdApply")->click();
  EXPECT_EQ(f.boxTexts(), std::vector<std::string>{"IO Input label is invalid."});
  EXPECT_EQ(QApplication::focusWidget(), f.control<QLineEdit>("txtInput_3"));
}

// --- Storing the page and Apply ---

TEST(ConfigurationWindowStore, AHomingOffsetChangedByMoreThanAThousandthInvalidatesTheHoming) {
  // The stored offset is 1. Typing 1.0005 changes it by 0.0005, which is under a thousandth and
  // leaves the motor homed in silence; 1.002 changes it by 0.002, which clears the homed state,
  // warns, logs the warning and raises the calibration status event.
  struct Case {
    QString negative;
    bool warned;
  };
  for (const Case& c : {Case{"1.0005", false}, Case{"1.002", true}}) {
    SCOPED_TRACE(c.negative.toStdString());
    SlideSettingsFixture f(
        Start{.motors = 3, .types = {MC::TYPE_DV}, .sql = recordValues(1, 150, 1, -190)});
    f.configuration().storeConfigValue("simulation_isHomed_1", "1");
    // Stops the case if the motor is not homed to begin with, since the later checks would then
    // mean nothing.
    ASSERT_TRUE(f.motor(1).isHomed());
    int statusChanges = 0;
    auto counting = f.calibration().statusChanged.connect([&] { ++statusChanges; });
    f.open();
    f.type("txtNegativeHomingOffset", c.negative);
    f.ui().clearCalls();
    QTest::mouseClick(f.control<QPushButton>("cmdApply"), Qt::LeftButton);
    const std::string warning =
        "Homing Offset has changed. Please recalibrate the MotorX for it to be effective.";
    if (!c.warned) {
      EXPECT_TRUE(f.boxes().empty());
      EXPECT_TRUE(f.motor(1).isHomed());
      EXPECT_EQ(statusChanges, 0);
      continue;
    }
    const auto boxes = f.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, warning);
    EXPECT_EQ(boxes[0].title, "Warning: Motor homing offset changed.");
    EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Exclamation));
    EXPECT_NE(f.shell().logText().find(warning), std::string::npos);
    EXPECT_FALSE(f.motor(1).isHomed());
    // One event for one change: listeners are told once, however many steps Apply takes.
    EXPECT_EQ(statusChanges, 1);
    // The warning does not hold back the value; it is stored, and the user has to calibrate again.
    EXPECT_EQ(f.motorColumn(1, "negativeHomingOffset"), "1.002");
  }
}

TEST(ConfigurationWindowStore, ApplyWritesThePageTheUnitAndThePitchRatios) {
  // The three pitches are chosen so that each ratio can be told apart. A ratio is the pitch
  // divided by 10: 10 gives 1, 5.02 gives 0.502 and 38.1 gives 3.81.
  SlideSettingsFixture f(Start{
      .motors = 3,
      .sql = fitSlide(1, "DV20", 10) + fitSlide(2, "DV20", 5.02) + fitSlide(3, "VD40", 38.1, 100)});
  int configEvents = 0;
  auto counting = f.configuration().configChanged.connect(
      [&](const std::string& source) { configEvents += source == "config"; });
  f.open();
  f.type("txtMotorName", "Lift");
  f.type("txtEffectiveStroke", "120.5");
  f.type("txtNegativeHomingOffset", "2");
  f.type("txtPositiveHomingOffset", "-118.5");
  f.type("txtInput_0", "Start");
  f.type("txtOutput_9", "Lamp");
  // Ticked after the values were typed. They are still read in the unit the page is shown in,
  // millimetres, so 120.5 is stored as it stands, and only then does the page change to inches:
  // 120.5 / 25.4 = 4.74409.
  f.control<QRadioButton>("optINCH")->setChecked(true);
  f.ui().clearCalls();
  QTest::mouseClick(f.control<QPushButton>("cmdApply"), Qt::LeftButton);
  ASSERT_EQ(f.boxTexts(),
            std::vector<std::string>{"Homing Offset has changed. Please recalibrate the MotorX "
                                     "for it to be effective."});
  // Reads the table itself and not the record in memory. in1 and out10 are the boxes numbered 0
  // and 9; in2 was not touched and keeps its label.
  EXPECT_EQ(f.sql("SELECT name, effectiveStroke, negativeHomingOffset, positiveHomingOffset, in1, "
                  "in2, out10 FROM Motor WHERE motorKey = 1;"),
            "Lift|120.5|2|-118.5|Start|In2|Lamp\n");
  EXPECT_EQ(f.shell().configValue("unit"), "3");
  EXPECT_EQ(f.configuration().unit(), 3);
  EXPECT_EQ(configEvents, 1);
  EXPECT_DOUBLE_EQ(f.slides().getPitchRatio(1), 1);
  EXPECT_DOUBLE_EQ(f.slides().getPitchRatio(2), 0.502);
  EXPECT_DOUBLE_EQ(f.slides().getPitchRatio(3), 3.81);
  // The page is shown in the applied unit.
  EXPECT_EQ(label(f, "lblEffectiveStroke"), "Effective Stroke (inch)");
  EXPECT_EQ(f.text("txtEffectiveStroke"), "4.74409");
}

// A tick on a unit is only a wish until Apply. Choosing another stroke fills the page again, and
// that must still happen in the unit in force, or a millimetre value would stand under a dvu
// caption.
TEST(ConfigurationWindowStore, AUnitTickedButNotAppliedChangesNothing) {
  SlideSettingsFixture f(Start{.motors = 3});
  f.open();
  EXPECT_TRUE(f.control<QRadioButton>("optMM")->isChecked());
  f.control<QTabWidget>("configTab")->setCurrentIndex(1);
  QTest::mouseClick(f.control<QRadioButton>("optDVU"), Qt::LeftButton);
  f.control<QTabWidget>("configTab")->setCurrentIndex(0);
  f.choose("cmbSlideStroke", "100");
  EXPECT_EQ(label(f, "lblEffectiveStroke"), "Effective Stroke (mm)");
  EXPECT_EQ(f.text("txtEffectiveStroke"), "100");
  EXPECT_EQ(f.shell().configValue("unit"), "2");
  f.control<QPushButton>("cmdCancel")->click();
  EXPECT_EQ(f.shell().configValue("unit"), "2");
  // Both the stored setting and the value in memory are checked, as either could have been changed
  // by the tick.
  EXPECT_EQ(f.configuration().unit(), 2);
}

// The lists offer pitches and strokes of the model separately, so a pair can be chosen that no
// catalogue slide has. The record then has no slide, and storing the page is refused as a whole:
// the new name is not taken over either.
TEST(ConfigurationWindowStore, ListsThatNameNoSlideRefuseToStore) {
  SlideSettingsFixture f(Start{.motors = 3, .sql = fitSlide(1, "GAP", 5)});
  f.open();
  const std::string slideBefore = f.motorColumn(1, "slideKey");
  f.type("txtMotorName", "Orphan");
  f.choose("cmbPitch", "10.0");  // pitch 10 has no stroke 100
  EXPECT_EQ(f.record(1).slideData(), nullptr);
  f.ui().clearCalls();
  QTest::mouseClick(f.control<QPushButton>("cmdApply"), Qt::LeftButton);
  EXPECT_EQ(f.boxTexts(), std::vector<std::string>{
                              "MotorX: no catalogue slide for this model, pitch and stroke."});
  EXPECT_EQ(f.record(1).name(), "Motor1");
  EXPECT_EQ(f.motorColumn(1, "slideKey"), slideBefore);
  EXPECT_EQ(f.motorColumn(1, "name"), "Motor1");
  // Nor does a change of motor leave the page: the motor stays shown.
  f.ui().clearCalls();
  // Changing the motor first stores the page of the old one. As that fails, the list is set back
  // to the first motor, and the typed name stays in the box so that no edit is lost.
  f.control<QComboBox>("cmbMotors")->setCurrentIndex(1);
  EXPECT_EQ(f.boxes().size(), 1u);
  EXPECT_EQ(f.control<QComboBox>("cmbMotors")->currentIndex(), 0);
  EXPECT_EQ(f.text("txtMotorName"), "Orphan");
}

// --- Save, Discard and closing ---

TEST(ConfigurationWindowClose, SaveDiscardAndTheCloseBoxReadTheRecordsBack) {
  // The three ways out share one course: an edit is first brought into the record by a change of
  // motor, which does not write the table. Save then writes it, while Discard and the close box
  // drop it. In each case the records are read again from the table, so record and table agree
  // afterwards.
  enum class Way { Save, Discard, CloseBox };
  for (const Way way : {Way::Save, Way::Discard, Way::CloseBox}) {
    SCOPED_TRACE(static_cast<int>(way));
    SlideSettingsFixture f(Start{.motors = 3});
    f.open();
    f.type("txtMotorName", "Edited");
    f.choose("cmbMotors", "MotorY");  // stores the page into the record
    EXPECT_EQ(f.record(1).name(), "Edited");
    // Holding the old record keeps its memory in use. If it were released, the new record could
    // get the same address, and the comparison below would fail by chance.
    const auto recordBefore = f.configuration().motorsData()->itemAs<korrin::MotorData>(1);
    if (way == Way::Save) QTest::mouseClick(f.control<QPushButton>("cmdOK"), Qt::LeftButton);
    if (way == Way::Discard) QTest::mouseClick(f.control<QPushButton>("cmdCancel"), Qt::LeftButton);
    if (way == Way::CloseBox) f.window()->close();
    // The closed window is deleted by a posted event, which waits for an event loop. No loop runs
    // here, so the event is delivered by hand before the test looks for the window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.window(), nullptr) << "the window is unloaded";
    EXPECT_NE(&f.record(1), recordBefore.get()) << "the records were read again";
    const std::string name = way == Way::Save ? "Edited" : "Motor1";
    EXPECT_EQ(f.record(1).name(), name);
    EXPECT_EQ(f.motorColumn(1, "name"), name);
    // The size of the window is stored whichever way it was closed, even when the edits are
    // dropped.
    EXPECT_TRUE(shell::isStateSaved("ConfigurationWindowHeight"));
  }
}

TEST(ConfigurationWindowMiscellaneous, TheSettingsOfThePageAreWrittenAtOnceAndSurviveADiscard) {
  SlideSettingsFixture f(Start{.motors = 3});
  // An empty file is enough to be listed, as the list goes by the file name: the .mdb file appears
  // next to the fixture's data.mdb, and the .txt file does not.
  std::ofstream(f.shell().file("data/other.mdb")) << "";
  std::ofstream(f.shell().file("data/notes.txt")) << "";
  f.configuration().storeConfigValue("sameDatabase", "false");
  // Names a file that does not exist, to see the setting repaired on opening; the interactive
  // database is a valid one, which the batch setting takes over later.
  shell::saveState("BatchDatabase", "missing.mdb");
  shell::saveState("InteractiveDatabase", "other.mdb");
  f.open();
  auto* databases = f.control<QComboBox>("cmbDatabase");
  QStringList listed = f.items("cmbDatabase");
  // The order in which the files are listed is not part of the test, so a sorted copy is compared,
  // and the first entry is asked for its name below.
  listed.sort();
  EXPECT_EQ(listed, QStringList({"data.mdb", "other.mdb"}));
  // A setting that names no listed database becomes the first entry's name.
  EXPECT_EQ(databases->currentIndex(), 0);
  EXPECT_EQ(shell::getState("BatchDatabase"), databases->itemText(0).toStdString());
  EXPECT_TRUE(databases->isEnabled());
  EXPECT_FALSE(f.control<QCheckBox>("chkSameDatabase")->isChecked());

  f.control<QTabWidget>("configTab")->setCurrentIndex(1);
  clickCheckBox(f.control<QCheckBox>("chkSimulationMute"));
  EXPECT_EQ(shell::getState("simulationMute"), "1");
  // Ticking "same database" locks the list, stores the choice and makes the batch database follow
  // the interactive one, so the repaired setting changes to other.mdb.
  clickCheckBox(f.control<QCheckBox>("chkSameDatabase"));
  EXPECT_FALSE(databases->isEnabled());
  EXPECT_EQ(f.shell().configValue("sameDatabase"), "true");
  EXPECT_EQ(shell::getState("BatchDatabase"), "other.mdb");
  EXPECT_EQ(databases->currentText(), "other.mdb");
  // Discard takes back edits to motors, but the settings of this page were written when they were
  // clicked. The checks after it cover the saved state, the stored configuration and the copy in
  // memory, which has been read again.
  QTest::mouseClick(f.control<QPushButton>("cmdCancel"), Qt::LeftButton);
  EXPECT_EQ(shell::getState("simulationMute"), "1");
  EXPECT_EQ(f.shell().configValue("sameDatabase"), "true");
  EXPECT_EQ(f.configuration().getConfigValue("sameDatabase"), "true");
  EXPECT_EQ(shell::getState("BatchDatabase"), "other.mdb");

  // Opened again, the page shows what was written.
  f.open();
  EXPECT_TRUE(f.control<QCheckBox>("chkSameDatabase")->isChecked());
  EXPECT_TRUE(f.control<QCheckBox>("chkSimulationMute")->isChecked());
  EXPECT_EQ(f.control<QComboBox>("cmbDatabase")->currentText(), "other.mdb");
  f.control<QTabWidget>("configTab")->setCurrentIndex(1);
  testing::keepScreenshot(*f.window(), "configuration-miscellaneous");
}

// --- Calibrate... ---

TEST(ConfigurationWindowCalibrate, TheButtonIsForDevelopersWithATambleSlide) {
  // Both conditions are needed: the third row fails on the role alone, the fourth on the slide
  // alone.
  struct Case {
    int16_t role;
    int16_t type;
    bool visible;
  };
  const Case cases[] = {
      {korrin::UserRoles::DEVELOPER, MC::TYPE_VD, true},
      {korrin::UserRoles::DEVELOPER, MC::TYPE_OZ, true},
      {korrin::UserRoles::EXPERT, MC::TYPE_VD, false},
      {korrin::UserRoles::DEVELOPER, MC::TYPE_DV, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.role) + "/" + std::to_string(c.type));
    SlideSettingsFixture f(Start{.motors = 3, .types = {c.type}, .role = c.role});
    f.open();
    // Asks for the button's own hidden flag, which does not depend on which page of the window is
    // in front.
    EXPECT_EQ(!f.control<QPushButton>("cmdCalibrate")->isHidden(), c.visible);
  }
}

TEST(ConfigurationWindowCalibrate, ItRefusesMotorsItCannotCalibrate) {
  using Box = std::pair<std::string, std::string>;
  // Presses the button and returns the text and title of the one box that must follow. Clearing
  // first drops the box that opening without motors shows. If no box came, it returns an empty
  // pair, so the comparison fails and the missing entry is not read.
  const auto refusal = [](SlideSettingsFixture& f) {
    f.ui().clearCalls();
    QTest::mouseClick(f.control<QPushButton>("cmdCalibrate"), Qt::LeftButton);
    const auto boxes = f.boxes();
    EXPECT_EQ(boxes.size(), 1u);
    if (boxes.empty()) return std::pair<std::string, std::string>();
    EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Exclamation));
    return std::pair(boxes[0].text, boxes[0].title);
  };
  {
    SCOPED_TRACE("no motor");
    SlideSettingsFixture f(
        Start{.motors = 0, .types = {MC::TYPE_VD}, .role = korrin::UserRoles::DEVELOPER});
    f.open();
    EXPECT_EQ(refusal(f), Box("Make sure the motor to be calibrated is connected correctly",
                              "No connected motor"));
  }
  {
    SCOPED_TRACE("a Drivon motor");
    SlideSettingsFixture f(
        Start{.motors = 3, .types = {MC::TYPE_DV}, .role = korrin::UserRoles::DEVELOPER});
    f.open();
    // Gives the Drivon motor a Tamble slide, which is what makes the button appear. The motor
    // itself is still a Drivon one, so the type has to be checked again at the press.
    f.choose("cmbSlideModel", "VD40");
    EXPECT_EQ(refusal(f), Box("Motor MotorX is not correct type for this calibration process.",
                              "Wrong motor type"));
  }
  {
    SCOPED_TRACE("a motor that does not answer");
    SlideSettingsFixture f(Start{.motors = 2,
                                 .emulated = true,
                                 .types = {MC::TYPE_VD, MC::TYPE_OZ},
                                 .role = korrin::UserRoles::DEVELOPER});
    f.open();
    // Silenced only after opening, because the window has to load with a motor that answers; the
    // refusal must come from the press alone.
    f.chain().updateMotor(1, [](testing::EmulatedMotor& m) { m.mute = true; });
    EXPECT_EQ(refusal(f), Box("Can't communicate with the motor MotorX!", "Communication failed"));
  }
}

// --- The mended faults ---

TEST(ConfigurationWindowFaults, AKeyboardChangeOfMotorKeepsTheEditsInTheRecord) {
  // Edits are made on one motor and the list is then moved with the arrow keys. The page must be
  // stored into the first motor's record before the second one is shown, or the edits would be
  // lost or end up with the wrong motor.
  SlideSettingsFixture f(Start{.motors = 3, .types = {MC::TYPE_DV}});
  f.open();
  f.type("txtMotorName", "Lift");
  f.type("txtEffectiveStroke", "120");
  f.type("txtInput_1", "Sensor");
  auto* motors = f.control<QComboBox>("cmbMotors");
  motors->setFocus();
  // On a closed list the arrow key changes the entry directly, without the list being opened.
  QTest::keyClick(motors, Qt::Key_Down);
  EXPECT_EQ(motors->currentIndex(), 1);
  EXPECT_EQ(f.text("txtMotorName"), "Motor2");
  EXPECT_EQ(f.record(1).name(), "Lift");
  EXPECT_EQ(f.record(1).effectiveStroke(), 120);
  // The boxes count from 0 and the labels in the record from 1, so txtInput_1 is item 2.
  EXPECT_EQ(f.record(1).inputLabels()->item(2).toString(), "Sensor");
  QTest::keyClick(motors, Qt::Key_Up);
  EXPECT_EQ(f.text("txtMotorName"), "Lift");
  EXPECT_EQ(f.text("txtEffectiveStroke"), "120");
  QTest::mouseClick(f.control<QPushButton>("cmdApply"), Qt::LeftButton);
  EXPECT_EQ(f.motorColumn(1, "name"), "Lift");
}

// The stored values are unlike a slide's defaults, where a stroke of 200 would give 200 and -200.
// If an event from elsewhere filled the page with those defaults, the first check in the loop
// would show it.
TEST(ConfigurationWindowFaults, AnUnrelatedEventLeavesTheStoredValuesOnThePage) {
  SlideSettingsFixture f(
      Start{.motors = 3, .types = {MC::TYPE_DV}, .sql = recordValues(1, 150, 1, -10)});
  // With a homed motor, the Apply at the end would end the homed state and warn if an event had
  // changed an offset behind the user's back.
  f.configuration().storeConfigValue("simulation_isHomed_1", "1");
  f.open();
  for (const char* source : {"dataset", "bcd", "main"}) {
    f.configuration().raiseConfigChangedEvent(source);
    EXPECT_EQ(f.text("txtEffectiveStroke"), "150");
    EXPECT_EQ(f.text("txtPositiveHomingOffset"), "-10");
    EXPECT_EQ(f.text("txtNegativeHomingOffset"), "1");
  }
  f.ui().clearCalls();
  QTest::mouseClick(f.control<QPushButton>("cmdApply"), Qt::LeftButton);
  EXPECT_TRUE(f.boxes().empty());
  EXPECT_TRUE(f.motor(1).isHomed());
  EXPECT_EQ(f.motorColumn(1, "positiveHomingOffset"), "-10");
}

// Goes through the program's own registration and not the fixture's way of opening. Showing the
// window a second time must return the one that is loaded, since two of them would edit the same
// records.
TEST(ConfigurationWindowOpeners, TheSettingsWindowIsRegisteredAsOneInstance) {
  SlideSettingsFixture f(Start{.motors = 3});
  registerDeviceWindows();
  QWidget& first = shell::showWindow(shell::kConfigurationWindow);
  EXPECT_NE(dynamic_cast<ConfigurationWindow*>(&first), nullptr);
  EXPECT_EQ(first.objectName(), "frmConfiguration");
  EXPECT_TRUE(first.isVisible());
  EXPECT_EQ(&shell::showWindow(shell::kConfigurationWindow), &first);
  first.close();
  // Until this delivers the pending deletion, the window would still be reported as loaded.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shell::loadedWindow(shell::kConfigurationWindow), nullptr);
  // The registration lasts beyond the test, so it is taken back for the ones that follow.
  shell::unregisterWindow(shell::kConfigurationWindow.formName);
}

TEST(ConfigurationWindowOpeners, ExternalIOOpensTheExternalIOWindowModally) {
  SlideSettingsFixture f(Start{.motors = 3});
  f.open();
  std::vector<QWidget*> owners;
  // Registers a small dialog in place of the real window for the length of this test and notes the
  // owner it is given.
  shell::ScopedWindowRegistration externalIO(shell::kExternalIOWindow.formName,
                                             [&](QWidget* owner) {
                                               owners.push_back(owner);
                                               auto* dialog = new QDialog(owner);
                                               // Runs once the dialog's own event loop has started
                                               // and closes it. Without it the click below would
                                               // not return, because the dialog is modal.
                                               QTimer::singleShot(0, dialog, &QDialog::accept);
                                               return dialog;
                                             });
  QTest::mouseClick(f.control<QPushButton>("cmdExternalIO"), Qt::LeftButton);
  // Compares the whole list, so the dialog must have been made exactly once and with the
  // configuration window as its owner.
  EXPECT_EQ(owners, std::vector<QWidget*>{f.window()});
}

// The rule dialog as a stand-in: it records its init and, on OK, stores a rule as the real one
// does.
class SimulateInputStandIn : public QDialog, public shell::SimulateInputWindow {
 public:
  // The timer is started here but fires only when events are handled, after the opener has called
  // init. The motor and input it stores the rule for are therefore set by then. Both references
  // belong to the test and must outlive the dialog.
  SimulateInputStandIn(QWidget* owner, SlideSettingsFixture& f, std::vector<std::string>& inits)
      : QDialog(owner), f_(f), inits_(inits) {
    QTimer::singleShot(0, this, [this] {
      f_.configuration().getSimulationData(motor_)->setSimulatedInputs(input_, "2Y1");
      accept();
    });
  }
  // Notes its arguments as one text, such as "1/5/In5" for motor 1, input 5 and its label, which
  // the test can compare at once.
  void init(int16_t motorIndex, int16_t inputNumber, const std::string& label) override {
    motor_ = motorIndex;
    input_ = inputNumber;
    inits_.push_back(std::to_string(motorIndex) + "/" + std::to_string(inputNumber) + "/" + label);
  }

 private:
  SlideSettingsFixture& f_;
  std::vector<std::string>& inits_;
  int16_t motor_ = 0;
  int16_t input_ = 0;
};

TEST(ConfigurationWindowOpeners, ADoubleClickOnAnInputEditsItsRuleAndColoursTheBoxAgain) {
  SlideSettingsFixture f(
      Start{.motors = 3, .sql = "INSERT INTO Simulation (motorKey) VALUES (1), (2);"});
  std::vector<std::string> inits;
  shell::ScopedWindowRegistration dialog(shell::kSimulateInputWindow.formName, [&](QWidget* owner) {
    EXPECT_EQ(owner, f.window());
    return new SimulateInputStandIn(owner, f, inits);
  });
  f.open();
  auto* box = f.control<QLineEdit>("txtInput_4");
  EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white));
  QTest::mouseDClick(box, Qt::LeftButton);
  // Box 4 counts from 0, so the dialog is asked for input 5. The label passed on is the one the
  // box shows.
  EXPECT_EQ(inits, std::vector<std::string>{"1/5/In5"});
  // The rule is stored while the dialog is open, so the colour can only be right if the window
  // looks at the rules again after the dialog has closed.
  EXPECT_NE(box->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST(ConfigurationWindowOpeners, TheRuleDialogStoresTheRuleOfTheDoubleClickedInput) {
  SlideSettingsFixture f(Start{.motors = 3});
  teach::registerVirtualModeWindows();
  f.open();
  std::string shownInput;
  // Set before the double click, which does not return until the modal dialog has been closed by
  // this action.
  f.shell().onWindow("frmSimulateInput", [&](QWidget* dialog) {
    shownInput = dialog->findChild<QLabel*>("lblInput")->text().toStdString();
    dialog->findChild<QLineEdit*>("txtSimulateInput")->setText(" 2N1 ");
    dialog->findChild<QPushButton*>("cmdOK")->click();
  });
  auto* box = f.control<QLineEdit>("txtInput_4");
  EXPECT_EQ(box->palette().color(QPalette::Base), QColor(Qt::white));
  QTest::mouseDClick(box, Qt::LeftButton);
  EXPECT_EQ(shownInput, "1I5 =");
  // The blanks around the typed rule are gone, and it lies in the column of input 5.
  EXPECT_EQ(f.sql("SELECT in5 FROM Simulation WHERE motorKey = 1;"), "2N1\n");
  EXPECT_NE(box->palette().color(QPalette::Base), QColor(Qt::white));
}

TEST(ConfigurationWindowOpeners, AWindowThisVersionLacksIsToldAndLogged) {
  SlideSettingsFixture f(Start{.motors = 3});
  // The program registers the external I/O window; here it is missing.
  shell::unregisterWindow(shell::kExternalIOWindow.formName);
  f.open();
  f.ui().clearCalls();
  QTest::mouseClick(f.control<QPushButton>("cmdExternalIO"), Qt::LeftButton);
  const std::string refusal = "The external I/O window is not available in this version.";
  // A missing window leads to one message and a line in the log; the configuration window goes on
  // working.
  EXPECT_EQ(f.boxTexts(), std::vector<std::string>{refusal});
  EXPECT_NE(f.shell().logText().find(refusal), std::string::npos);
}

// The same stored rule is looked at twice. With simulated motors it colours its input box; on the
// emulated motor link, which counts as real mode, the hint is hidden, the simulation settings are
// locked and a double click is ignored.
TEST(ConfigurationWindowOpeners, InputsShowTheirRulesAndADoubleClickInRealModeDoesNothing) {
  const std::string rule = "INSERT INTO Simulation (motorKey, in3) VALUES (1, '2Y1');";
  {
    SlideSettingsFixture f(Start{.motors = 3, .sql = rule});
    f.open();
    EXPECT_FALSE(f.control<QLabel>("lblInputSimulate")->isHidden());
    const auto base = [&](const char* box) {
      return f.control<QLineEdit>(box)->palette().color(QPalette::Base);
    };
    // The rule is stored for in3, which is box 2. Its neighbour has none and stays white.
    EXPECT_NE(base("txtInput_2"), QColor(Qt::white));
    EXPECT_EQ(base("txtInput_1"), QColor(Qt::white));
    f.choose("cmbMotors", "MotorY");
    // The colour belongs to the motor shown: the second motor has no rule for this input, so the
    // same box must turn white again.
    EXPECT_EQ(base("txtInput_2"), QColor(Qt::white));
  }
  {
    SlideSettingsFixture f(Start{.motors = 2, .emulated = true, .types = {1, 1}, .sql = rule});
    f.open();
    EXPECT_TRUE(f.control<QLabel>("lblInputSimulate")->isHidden());
    EXPECT_FALSE(f.control<QGroupBox>("frmSimulation")->isEnabled());
    f.ui().clearCalls();
    QTest::mouseDClick(f.control<QLineEdit>("txtInput_2"), Qt::LeftButton);
    EXPECT_TRUE(f.boxes().empty());
  }
}

// Made mainly for the picture: a developer's view of a Tamble slide, where the Calibrate... button
// and the standby power are on the page. The button is checked first, so that the picture is not
// kept without a word when it is missing.
TEST(ConfigurationWindowScreens, ATambleSlidesMotorPage) {
  SlideSettingsFixture f(Start{.motors = 3,
                               .types = {MC::TYPE_VD},
                               .role = korrin::UserRoles::DEVELOPER,
                               .sql = fitSlide(1, "VD40", 19.05, 150)});
  f.open();
  EXPECT_FALSE(f.control<QPushButton>("cmdCalibrate")->isHidden());
  testing::keepScreenshot(*f.window(), "configuration-tamble-motor");
}

}  // namespace
}  // namespace tavlo::devices
