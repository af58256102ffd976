// The unit calculator on virtual motors (a linear and a rotary slide of pitch 10), driven as a
// user drives it: the start state, conversions of every kind through the library's Measurement,
// values that are no number, the result box that only copies, and quantity and motor changes.
#include "app/devices/unit_calculator_window.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <memory>

#include "app/devices/library_services.h"
#include "library/motorlink/imotor.h"
#include "library/settings/motor_constants.h"
#include "platform/headless_ui_services.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::devices {
namespace {

using testing::ShellFixture;

// Every test starts with a logged-in shell, three connected motors and an open calculator. The
// helpers act on its controls by object name, and they keep apart a choice that signals the user's
// action and one that just changes the current entry.
class UnitCalculatorTest : public ::testing::Test {
 protected:
  UnitCalculatorTest() {
    // Motor 1 drives a linear slide of pitch 10, motor 2 a rotary one of ratio 1.
    const ShellFixture::DirectStart start{
        .motors = 3,
        .types = {1, 4, 1},
        .sql = "UPDATE Slide SET pitch = 1 WHERE model = 'Fixture2';"};
    // The order matters: the login and the settings come first, then the motors, and the window
    // last, as it lists the connected motors when it opens. The same start record serves both
    // calls.
    fixture.logInDirectly(start);
    fixture.connectDirectly(start);
    window = std::make_unique<UnitCalculatorWindow>();
    window->show();
  }
  ~UnitCalculatorTest() override {
    // The window goes before the shell it works on is taken down.
    window.reset();
    // The default locale belongs to the whole process, so a test that changed it would otherwise
    // alter number texts in the tests that follow.
    QLocale::setDefault(QLocale::c());
  }

  QComboBox* list(const char* name) { return ShellFixture::control<QComboBox>(window.get(), name); }
  QLineEdit* box(const char* name) { return ShellFixture::control<QLineEdit>(window.get(), name); }
  QStringList entries(const char* name) {
    QStringList texts;
    for (int i = 0; i < list(name)->count(); ++i)
      texts << list(name)->itemText(i);
    return texts;
  }
  // A user's choice in a list that acts on the choice (motor, quantity).
  void activate(const char* name, const QString& entry) {
    QComboBox* combo = list(name);
    const int index = combo->findText(entry);
    // A failed ASSERT leaves this helper but not the test that called it, and the test goes on
    // with the old choice.
    ASSERT_GE(index, 0) << entry.toStdString();
    combo->setCurrentIndex(index);
    // Setting the index from code does not emit activated, the signal of a user's choice, so it is
    // sent by hand.
    Q_EMIT combo->activated(index);
  }
  void choose(const char* name, const QString& entry) {
    const int index = list(name)->findText(entry);
    ASSERT_GE(index, 0) << entry.toStdString();
    // This relies on the change of index alone. Choosing the entry that is already current changes
    // nothing and sends no signal.
    list(name)->setCurrentIndex(index);
  }
  void type(const QString& text) {
    box("txtFrom")->clear();
    QTest::keyClicks(box("txtFrom"), text);
  }
  std::string result() { return box("txtTo")->text().toStdString(); }

  ShellFixture fixture;
  // Declared after the fixture, so that it would also be destroyed before it.
  std::unique_ptr<UnitCalculatorWindow> window;
};

TEST_F(UnitCalculatorTest, OpensOnTheFirstMotorWithBothUnitsOnTheirSecondEntry) {
  EXPECT_EQ(window->windowTitle(), "Unit Conversion Calculator");
  EXPECT_EQ(entries("cmbMotors"), (QStringList{"MotorX", "MotorY", "MotorZ"}));
  EXPECT_EQ(list("cmbMotors")->currentIndex(), 0);
  EXPECT_EQ(entries("cmbUnit"), (QStringList{"Position", "Velocity", "Acceleration", "Time"}));
  EXPECT_EQ(list("cmbUnit")->currentText(), "Position");
  EXPECT_EQ(entries("cmbFrom"), (QStringList{"DVU POSITION UNIT", "MM", "IN"}));
  EXPECT_EQ(list("cmbFrom")->currentText(), "MM");
  EXPECT_EQ(list("cmbTo")->currentText(), "MM");
  EXPECT_EQ(box("txtFrom")->text(), "1");
  // Both units are MM at the start, so 1 converts to itself.
  EXPECT_EQ(result(), "1");
}

TEST_F(UnitCalculatorTest, ConvertsEachQuantityOfBothMotorTypes) {
  struct Case {
    const char* motor;
    const char* quantity;
    const char* from;
    const char* to;
    const char* value;
    const char* result;
  };
  // One turn is 4000 position units. With a pitch of 10 mm that makes 400 per mm, so 1016 units
  // are 2.54 mm or 0.1 inch, and 90 degrees are 1000 units. A servo sample lasts 245.76
  // microseconds: one second holds 4069 of them, and half a second 2034.5, rounded to 2035. 36000
  // revolutions per minute squared are 10 per second squared, which gives 160.
  const Case cases[] = {
      {"MotorX", "Position", "MM", "DVU POSITION UNIT", "1", "400"},
      {"MotorX", "Position", "IN", "MM", "1", "25.4"},
      {"MotorX", "Position", "DVU POSITION UNIT", "IN", "1016", "0.1"},
      {"MotorX", "Velocity", "DVU VELOCITY UNIT", "MM/SEC", "64425", "10"},
      {"MotorX", "Velocity", "IN/SEC", "MM/SEC", "2", "50.8"},
      {"MotorX", "Acceleration", "MM/SEC*SEC", "DVU ACCELERATION UNIT", "10", "16"},
      // Servo samples are whole (24576 x 10 ns each).
      {"MotorX", "Time", "SEC", "DVU TIME UNIT", "1", "4069"},
      {"MotorX", "Time", "DVU TIME UNIT", "SEC", "24576", "6.0398"},
      {"MotorY", "Angle", "DEGREE", "DVU ANGLE UNIT", "90", "1000"},
      {"MotorY", "Angle", "DVU ANGLE UNIT", "DEGREE", "1", "0.09"},
      {"MotorY", "Velocity", "DVU VELOCITY UNIT", "RPM", "64425", "60"},
      {"MotorY", "Acceleration", "REV/MIN*MIN", "DVU ACCELERATION UNIT", "36000", "160"},
      {"MotorY", "Time", "SEC", "DVU TIME UNIT", "0.5", "2035"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.motor) + " " + c.quantity + " " + c.from + " -> " + c.to);
    // From the outside in: a motor change resets the quantity, and a quantity change resets the
    // units and puts 1 back into the value. Any other order would undo a choice already made.
    activate("cmbMotors", c.motor);
    activate("cmbUnit", c.quantity);
    choose("cmbFrom", c.from);
    choose("cmbTo", c.to);
    type(c.value);
    EXPECT_EQ(result(), c.result);
  }
}

TEST_F(UnitCalculatorTest, ARotaryMotorOffersAngleWithItsOwnUnits) {
  activate("cmbMotors", "MotorY");
  EXPECT_EQ(entries("cmbUnit"), (QStringList{"Angle", "Velocity", "Acceleration", "Time"}));
  EXPECT_EQ(entries("cmbFrom"), (QStringList{"DVU ANGLE UNIT", "DEGREE"}));
  // The list carries the unit's number as item data, and it differs from the position: the second
  // entry has 7 and the first has 1.
  EXPECT_EQ(list("cmbFrom")->currentData().toInt(), 7);
  list("cmbFrom")->setCurrentIndex(0);
  EXPECT_EQ(list("cmbFrom")->currentData().toInt(), 1);
  activate("cmbUnit", "Velocity");
  EXPECT_EQ(entries("cmbTo"), (QStringList{"DVU VELOCITY UNIT", "RPM"}));
  activate("cmbUnit", "Acceleration");
  EXPECT_EQ(entries("cmbTo"), (QStringList{"DVU ACCELERATION UNIT", "REV/MIN*MIN"}));
  activate("cmbUnit", "Time");
  EXPECT_EQ(list("cmbTo")->currentData().toInt(), 6);
  activate("cmbUnit", "Angle");
  choose("cmbTo", "DVU ANGLE UNIT");
  testing::keepScreenshot(*window, "unit-calculator-rotary-motor");
}

TEST_F(UnitCalculatorTest, AValueThatIsNoNumberGivesInvalidValue) {
  for (const char* text : {"abc", "", "1.2.3", "1e", "--1"}) {
    SCOPED_TRACE(text);
    // Each text starts from a valid 5, so the invalid result must come from this text and not from
    // the one before.
    type("5");
    ASSERT_EQ(result(), "5");
    box("txtFrom")->selectAll();
    // An empty text has no keys to send. Backspace on the selected value empties the box as a user
    // would.
    if (*text)
      QTest::keyClicks(box("txtFrom"), text);
    else
      QTest::keyClick(box("txtFrom"), Qt::Key_Backspace);
    EXPECT_EQ(result(), "Invalid Value");
  }
}

TEST_F(UnitCalculatorTest, TheResultCannotBeTypedIntoButCanBeCopied) {
  choose("cmbTo", "DVU POSITION UNIT");
  // 2.5 mm at 400 units per mm are 1000.
  type("2.5");
  ASSERT_EQ(result(), "1000");
  QLineEdit* to = box("txtTo");
  to->setFocus();
  // Typing, deleting and pasting are tried in turn, and the result must survive all three.
  QTest::keyClicks(to, "77");
  QTest::keyClick(to, Qt::Key_Backspace);
  QTest::keyClick(to, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(result(), "1000");
  to->selectAll();
  // The clipboard is emptied first, so the text found afterwards can come from this copy alone.
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(to, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "1000");
}

TEST_F(UnitCalculatorTest, AQuantityChangeResetsTheValuesAndAMotorChangeConvertsThem) {
  choose("cmbTo", "DVU POSITION UNIT");
  type("3");
  ASSERT_EQ(result(), "1200");
  // Velocity from mm/s to mm/s would give 1 as well; from IN/SEC it would not: nothing converts.
  activate("cmbUnit", "Velocity");
  EXPECT_EQ(box("txtFrom")->text(), "1");
  EXPECT_EQ(result(), "1");
  EXPECT_EQ(list("cmbFrom")->currentText(), "MM/SEC");
  choose("cmbFrom", "DVU VELOCITY UNIT");
  // 64425 units are 10 mm/s, so one unit is about 0.000155 mm/s, shown rounded.
  EXPECT_EQ(result(), "0.00016");
  // A motor change starts from the first quantity and converts 1 between its second units.
  activate("cmbMotors", "MotorY");
  EXPECT_EQ(list("cmbUnit")->currentText(), "Angle");
  EXPECT_EQ(box("txtFrom")->text(), "1");
  EXPECT_EQ(result(), "1");
  choose("cmbTo", "DVU ANGLE UNIT");
  // One degree is 4000 / 360 = 11.1 position units, shown as the whole number 11.
  EXPECT_EQ(result(), "11");
}

TEST_F(UnitCalculatorTest, NumbersFollowTheUsersLocale) {
  // The locale changes while the window is already open, so the conversions have to ask for the
  // default locale each time they read or write a number.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  activate("cmbUnit", "Position");
  choose("cmbFrom", "IN");
  // With a decimal comma this is one and a half inches: 1.5 x 25.4 = 38.1 mm, written with a comma
  // again.
  type("1,5");
  EXPECT_EQ(result(), "38,1");
  // In German the point separates groups of thousands, and a group of one digit is not a valid
  // number.
  type("1.5");
  EXPECT_EQ(result(), "Invalid Value");
}

TEST_F(UnitCalculatorTest, AMotorTypeWithoutQuantitiesSaysSo) {
  fixture.ui().clearCalls();
  korrin::IMotor& motor = connectedMotor(3);
  // Type 0 has no quantities to offer. The motor object is the connected one, so the window sees
  // the change when the motor is chosen.
  motor.setMotorType(0);
  activate("cmbMotors", "MotorZ");
  // The type is put back right after the choice, before the checks, so a failing ASSERT below
  // cannot leave the motor with type 0.
  motor.setMotorType(korrin::MotorConstants::TYPE_DV);
  EXPECT_EQ(list("cmbUnit")->count(), 0);
  const auto boxes = fixture.ui().calls("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Wrong unit selected!");
  EXPECT_EQ(boxes[0].title, "Wrong unit");
  EXPECT_EQ(boxes[0].icon, static_cast<int>(tavlo::MessageIcon::Exclamation));
}

}  // namespace
}  // namespace tavlo::devices
