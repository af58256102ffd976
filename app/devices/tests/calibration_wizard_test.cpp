// The calibration wizard offscreen: the start step by the servo's state, the step tables and the
// whole road of a cylinder and of a rotary actuator on simulated motors; the travel in the
// display unit; the failures that keep the step; Start Over and Cancel, which stay available and
// end the wait while the motor calibrates (every other button waits); and on emulated Tamble
// motors the exact command lines, the calibration status table and the special commands.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <atomic>
#include <memory>

#include "app/devices/calibration_wizard.h"
#include "app/devices/tests/slide_settings_fixture.h"
#include "app/shell/mouse_pointer.h"
#include "library/motorlink/motor_simulation.h"
#include "library/settings/motor_constants.h"
#include "library/settings/slide_data.h"
#include "testsupport/screenshot.h"

namespace tavlo::devices {
namespace {

using testing::fitSlide;
using testing::SlideSettingsFixture;
using Start = SlideSettingsFixture::Options;
namespace MC = korrin::MotorConstants;

// The wizard puts this text before the reason of a failed command. A test whose reason is fixed
// compares the whole text; where the motor link supplies the reason, only this beginning is
// compared.
constexpr const char* kCommandFailure = "Received error while sending command to motor -> ";

// Motor 1 a cylinder (VD40, pitch 10, stroke 100), motor 2 a rotary actuator (OZ15).
std::string tambleSlides() {
  // The stroke of 100 mm is also the travel the wizard proposes: the inches test expects it back
  // as 100 / 25.4 = 3.93701.
  return fitSlide(1, "VD40", 10, 100) + fitSlide(2, "OZ15", 0.2);
}

// Drives a real wizard window by the object names of its controls, with mouse and key events, so a
// click on a disabled button does nothing, as for a user. A test acts through click and
// enterTravel and then asks cylinderStep or rotaryStep where the wizard stands. The window lives
// as long as this object, and the fixture it takes its slide from must outlive both.
class Wizard {
 public:
  // The wait is cut to 0.05 so that a test walking the whole road does not stand still at
  // Calibrate; tests that need to act during the wait set a longer one afterwards.
  Wizard(SlideSettingsFixture& f, int motor) {
    wizard_ = std::make_unique<CalibrationWizard>();
    wizard_->setCalibrationWait(0.05);
    wizard_->init(f.record(motor).slideData(), static_cast<int16_t>(motor));
    wizard_->show();
    // The focus checks need a window that is really shown. EXPECT is used because gtest's ASSERT
    // macros return from the function, which a constructor does not allow.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(wizard_.get(), 5000));
  }
  CalibrationWizard& widget() { return *wizard_; }

  template <class T>
  T* control(const QString& name) {
    return testing::ShellFixture::control<T>(wizard_.get(), name);
  }
  QPushButton* button(const QString& name) { return control<QPushButton>(name); }
  void click(const QString& name) { QTest::mouseClick(button(name), Qt::LeftButton); }
  // setText replaces the text without any key press, so it is the Return key that hands the travel
  // to the wizard. An empty text can be entered this way too.
  void enterTravel(const QString& text) {
    auto* travel = control<QLineEdit>("txtTravel");
    travel->setText(text);
    travel->setFocus();
    QTest::keyClick(travel, Qt::Key_Return);
  }
  QString caption(const char* frame) { return control<QGroupBox>(frame)->title(); }

  // The step the controls of a frame show: the index of the one enabled step control (-1: none
  // or more than one), and whether the focus is on it.
  struct Step {
    int step = -1;
    bool focused = false;
    // Both members are compared, so Step{2, true} also demands that the focus sits on the travel
    // box. Tests that make no claim about the focus read step alone.
    friend bool operator==(const Step&, const Step&) = default;
  };
  // The place in this list is the step number the tests use: 0 servo off, 1 position set, 2
  // travel, 3 calibrate, 4 verify, 5 done. It matches the number in the frame's caption, so step 2
  // goes with "(2/5)". Reordering the list changes what the expected numbers mean.
  Step cylinderStep() {
    return stepOf({button("cmdServoOff_0"), button("chkPositionSet_0"),
                   control<QLineEdit>("txtTravel"), button("cmdCalibrate_0"), button("cmdVerify"),
                   button("cmdDone")});
  }
  // A rotary actuator has no travel and no verification, so the same cmdDone that is step 5 for a
  // cylinder is step 3 here.
  Step rotaryStep() {
    return stepOf({button("cmdServoOff_1"), button("chkPositionSet_1"), button("cmdCalibrate_1"),
                   button("cmdDone")});
  }

 private:
  // Walks the controls and keeps the one that is enabled. A wizard that leaves a finished step
  // open is caught: with controls 0 and 3 enabled, the loop finds 0 first and returns the default
  // {-1, false} on reaching 3, which equals no expected step.
  Step stepOf(const std::vector<QWidget*>& controls) {
    Step found;
    for (size_t k = 0; k < controls.size(); ++k) {
      if (!controls[k]->isEnabled()) continue;
      if (found.step >= 0) return {};
      found.step = static_cast<int>(k);
      found.focused = QApplication::focusWidget() == controls[k];
    }
    return found;
  }

  std::unique_ptr<CalibrationWizard> wizard_;
};

// The leading colons name gtest's namespace; plain testing in this file is the one that holds the
// fixtures. gtest builds a new object for each test, so a servo switched off or a stored homed
// state does not reach the next test, though it does last from one wizard to the next within a
// test.
class CalibrationWizardTest : public ::testing::Test {
 protected:
  SlideSettingsFixture f{
      Start{.motors = 2, .role = korrin::UserRoles::DEVELOPER, .sql = tambleSlides()}};
};

// Opens the wizard four times on the same two motors. A servo already off means the first step is
// done, so the wizard begins at step 1 with the caption counting one step.
TEST_F(CalibrationWizardTest, ItStartsAtTheStepTheServosStateGives) {
  struct Case {
    int motor;
    bool servoOff;
    const char* frame;
    QString caption;
  };
  // The rows with the servo on must come first: stopServo is not undone between the rows, so a
  // motor once switched off stays off for the rest of the loop.
  const Case cases[] = {
      {1, false, "frmCalibrationVD", "Calibration Steps (0/5)"},
      {2, false, "frmCalibrationOZ", "Calibration Steps (0/3)"},
      {1, true, "frmCalibrationVD", "Calibration Steps (1/5)"},
      {2, true, "frmCalibrationOZ", "Calibration Steps (1/3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.motor) + (c.servoOff ? " off" : " on"));
    if (c.servoOff) f.motor(c.motor).stopServo();
    Wizard w(f, c.motor);
    EXPECT_EQ(w.caption(c.frame), c.caption);
    EXPECT_FALSE(w.control<QGroupBox>(c.frame)->isHidden());
    EXPECT_TRUE(
        w.control<QGroupBox>(c.motor == 1 ? "frmCalibrationOZ" : "frmCalibrationVD")->isHidden());
    const Wizard::Step expected{c.servoOff ? 1 : 0, true};
    EXPECT_EQ(c.motor == 1 ? w.cylinderStep() : w.rotaryStep(), expected);
    EXPECT_EQ(w.control<QLabel>("lblHeader")->text(),
              c.motor == 1 ? "Following are the steps involved in calibrating the MotorX"
                           : "Following are the steps involved in calibrating the MotorY");
    EXPECT_EQ(w.widget().windowTitle(), "Calibrate");
    // Start Over and Cancel are never disabled.
    EXPECT_TRUE(w.button("cmdStartOver")->isEnabled());
    EXPECT_TRUE(w.button("cmdCancel")->isEnabled());
    if (c.motor == 2 && c.servoOff) testing::keepScreenshot(w.widget(), "calibration-step-1-of-3");
  }
}

TEST_F(CalibrationWizardTest, ACylinderWalksItsFiveStepsInOrder) {
  // Marks the simulated motor as homed, so that the test can see which button takes the homed
  // state away: it is still there after Calibrate and gone after Verify.
  f.configuration().storeConfigValue("simulation_isHomed_1", "1");
  Wizard w(f, 1);
  EXPECT_EQ(w.cylinderStep(), (Wizard::Step{0, true}));
  w.click("cmdServoOff_0");
  EXPECT_TRUE(f.motor(1).isServoOff());
  EXPECT_EQ(w.cylinderStep(), (Wizard::Step{1, true}));
  EXPECT_EQ(w.caption("frmCalibrationVD"), "Calibration Steps (1/5)");
  w.click("chkPositionSet_0");
  EXPECT_EQ(w.cylinderStep(), (Wizard::Step{2, true}));
  EXPECT_TRUE(w.button("chkPositionSet_0")->isChecked());
  EXPECT_TRUE(w.control<QLabel>("lblLengthUnit")->isEnabled());
  testing::keepScreenshot(w.widget(), "calibration-step-2-of-5");
  w.enterTravel("80");
  // The travel reaches the motor in counts, at 400 to the millimetre: 80 * 400 = 32000. The cast
  // to a reference throws if the fixture did not supply a simulated motor.
  EXPECT_EQ(dynamic_cast<korrin::MotorSimulation&>(f.motor(1)).travel(), 32000);
  EXPECT_EQ(w.cylinderStep(), (Wizard::Step{3, true}));
  w.click("cmdCalibrate_0");
  EXPECT_EQ(w.cylinderStep(), (Wizard::Step{4, true}));
  EXPECT_EQ(shell::mousePointer(), shell::MousePointer::Default);
  EXPECT_TRUE(f.motor(1).isHomed());
  // Drops what was recorded before, so that the box counted next can only come from Verify.
  f.ui().clearCalls();
  w.click("cmdVerify");
  const auto boxes = f.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Calibration succeeded without any errors.");
  EXPECT_EQ(boxes[0].title, "Calibration success");
  EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::None));
  EXPECT_FALSE(f.motor(1).isHomed());
  EXPECT_EQ(w.cylinderStep(), (Wizard::Step{5, true}));
  EXPECT_TRUE(w.control<QLabel>("lblDoneMessage")->isEnabled());
  EXPECT_EQ(w.caption("frmCalibrationVD"), "Calibration Steps (5/5)");
  // Verify has already cleared the homed state. It is set again here because otherwise the last
  // check would pass even if Done cleared nothing.
  f.configuration().storeConfigValue("simulation_isHomed_1", "1");
  w.click("cmdDone");
  EXPECT_FALSE(w.widget().isVisible());
  EXPECT_FALSE(f.motor(1).isHomed());
}

TEST_F(CalibrationWizardTest, ARotaryActuatorWalksItsThreeSteps) {
  Wizard w(f, 2);
  EXPECT_EQ(w.rotaryStep(), (Wizard::Step{0, true}));
  // The closing message is on the window from the start but greyed out; it is enabled only with
  // the last step, which is why both states are checked.
  EXPECT_FALSE(w.control<QLabel>("lblDoneMessage")->isEnabled());
  EXPECT_FALSE(w.control<QLabel>("lblDoneMessage")->isHidden());
  w.click("cmdServoOff_1");
  EXPECT_EQ(w.rotaryStep(), (Wizard::Step{1, true}));
  w.click("chkPositionSet_1");
  EXPECT_EQ(w.rotaryStep(), (Wizard::Step{2, true}));
  w.click("cmdCalibrate_1");
  EXPECT_EQ(w.rotaryStep(), (Wizard::Step{3, true}));
  EXPECT_EQ(w.caption("frmCalibrationOZ"), "Calibration Steps (3/3)");
  EXPECT_TRUE(w.control<QLabel>("lblDoneMessage")->isEnabled());
  w.click("cmdDone");
  EXPECT_FALSE(w.widget().isVisible());
}

// Has a suite name of its own because it needs different start options, and gtest does not let
// TEST and TEST_F share a suite name.
TEST(CalibrationWizardUnits, WithInchesTheStrokeIsProposedInInchesAndEnterSendsItsCount) {
  SlideSettingsFixture f(
      Start{.motors = 2,
            .sql = tambleSlides() + "UPDATE Config SET keyValue = '3' WHERE keyName = 'unit';"});
  Wizard w(f, 1);
  EXPECT_EQ(w.control<QLabel>("lblLengthUnit")->text(), "inch");
  EXPECT_EQ(w.control<QLineEdit>("txtTravel")->text(), "3.93701");
  w.click("cmdServoOff_0");
  w.click("chkPositionSet_0");
  w.enterTravel(w.control<QLineEdit>("txtTravel")->text());
  // The box holds the rounded 3.93701 inch, which is 100.000054 mm or 40000.02 counts. The motor
  // must still get the whole count of the 100 mm stroke, 40000.
  EXPECT_EQ(dynamic_cast<korrin::MotorSimulation&>(f.motor(1)).travel(), 40000);
  EXPECT_EQ(w.cylinderStep(), (Wizard::Step{3, true}));
}

// Both texts fail in the conversion to a number. The wizard tells it and stays at the travel step,
// so the user can type again without starting over.
TEST_F(CalibrationWizardTest, ATravelThatIsNoNumberKeepsStepTwo) {
  Wizard w(f, 1);
  w.click("cmdServoOff_0");
  w.click("chkPositionSet_0");
  for (const QString text : {"abc", ""}) {
    SCOPED_TRACE(text.toStdString());
    f.ui().clearCalls();
    w.enterTravel(text);
    const auto boxes = f.boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, std::string(kCommandFailure) + "Type mismatch");
    EXPECT_EQ(boxes[0].title, "");
    EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::None));
    EXPECT_EQ(w.cylinderStep().step, 2);
    EXPECT_EQ(w.caption("frmCalibrationVD"), "Calibration Steps (2/5)");
  }
}

// Going back must also release the pressed Position Set button. If it stayed checked, the second
// walk would show that step as done already.
TEST_F(CalibrationWizardTest, StartOverAfterPositionSetGoesBackToTheFirstStep) {
  Wizard w(f, 1);
  w.click("cmdServoOff_0");
  w.click("chkPositionSet_0");
  w.click("cmdStartOver");
  EXPECT_EQ(w.cylinderStep(), (Wizard::Step{0, true}));
  EXPECT_FALSE(w.button("chkPositionSet_0")->isChecked());
  EXPECT_FALSE(w.button("chkPositionSet_0")->isEnabled());
  EXPECT_EQ(w.caption("frmCalibrationVD"), "Calibration Steps (0/5)");
}

// Cancel differs from Done in that the motor stays homed, even after its servo was switched off by
// the first step.
TEST_F(CalibrationWizardTest, CancelKeepsTheHomedState) {
  f.configuration().storeConfigValue("simulation_isHomed_1", "1");
  Wizard w(f, 1);
  w.click("cmdServoOff_0");
  w.click("cmdCancel");
  EXPECT_FALSE(w.widget().isVisible());
  EXPECT_TRUE(f.motor(1).isHomed());
}

TEST_F(CalibrationWizardTest, WhileTheMotorCalibratesOnlyStartOverAndCancelAreAvailable) {
  Wizard w(f, 1);
  // Longer than the 0.05 of the helper, to leave room for the look at the buttons and the
  // screenshot while the motor calibrates.
  w.widget().setCalibrationWait(0.2);
  w.click("cmdServoOff_0");
  w.click("chkPositionSet_0");
  w.enterTravel("50");
  QStringList enabled;
  bool hourglass = false;
  // Runs inside the wait of Calibrate, which lets the events through.
  QTimer::singleShot(0, &w.widget(), [&] {
    // Goes through the push buttons of the whole window, so the special commands on the other tab
    // are covered as well as the steps.
    for (QPushButton* b : w.widget().findChildren<QPushButton*>())
      if (b->isEnabled()) enabled << b->objectName();
    hourglass = shell::mousePointer() == shell::MousePointer::Hourglass;
    testing::keepScreenshot(w.widget(), "calibration-wizard-calibrating");
  });
  // The click returns only when the wait is over, so the two variables the timer fills are set by
  // the time they are compared. The names are sorted because the order of the window's children is
  // not what is tested.
  w.click("cmdCalibrate_0");
  enabled.sort();
  EXPECT_EQ(enabled, (QStringList{"cmdCancel", "cmdStartOver"}));
  EXPECT_TRUE(hourglass);
  EXPECT_EQ(w.cylinderStep(), (Wizard::Step{4, true}));
  EXPECT_TRUE(w.button("cmdStartOver")->isEnabled());
  EXPECT_TRUE(w.button("cmdMiscReset")->isEnabled());
  EXPECT_EQ(shell::mousePointer(), shell::MousePointer::Default);
}

// Start Over pressed while the motor calibrates ends the wait at once and goes back to the first
// step; the special commands are available again.
TEST_F(CalibrationWizardTest, StartOverDuringTheWaitEndsItAndGoesBackToTheFirstStep) {
  // The rotary actuator is used because its road to Calibrate is shorter, with no travel to enter.
  Wizard w(f, 2);
  // The wait of 20 seconds lies well above the limit of 10,000 ms checked below, so the test
  // passes only if the press really cuts the wait short.
  w.widget().setCalibrationWait(20);
  w.click("cmdServoOff_1");
  w.click("chkPositionSet_1");
  // This press happens while the click on Calibrate is still being handled. When the wait ends,
  // that outer handler must not carry on to step 3; the check for step 0 below would catch it.
  QTimer::singleShot(0, &w.widget(), [&] { w.click("cmdStartOver"); });
  QElapsedTimer waited;
  waited.start();
  w.click("cmdCalibrate_1");
  EXPECT_LT(waited.elapsed(), 10000) << "the wait ran on";
  EXPECT_EQ(w.rotaryStep(), (Wizard::Step{0, true}));
  EXPECT_EQ(w.caption("frmCalibrationOZ"), "Calibration Steps (0/3)");
  EXPECT_TRUE(w.button("cmdMiscIgnoreLimitsON")->isEnabled());
  EXPECT_TRUE(w.button("cmdMiscDone")->isEnabled());
  EXPECT_EQ(shell::mousePointer(), shell::MousePointer::Default);
  EXPECT_TRUE(w.widget().isVisible());
}

// Cancel (and the window's close box, which acts as Cancel) pressed while the motor calibrates
// ends the wait at once and closes the window; the homed state stays.
TEST_F(CalibrationWizardTest, CancelDuringTheWaitEndsItAndClosesTheWindow) {
  // The homed state is stored and the wizard built anew in each pass, so the close box starts from
  // the same point as Cancel.
  for (const bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Cancel");
    f.configuration().storeConfigValue("simulation_isHomed_1", "1");
    Wizard w(f, 1);
    w.widget().setCalibrationWait(20);
    w.click("cmdServoOff_0");
    w.click("chkPositionSet_0");
    w.enterTravel("50");
    QTimer::singleShot(0, &w.widget(), [&] {
      if (closeBox)
        w.widget().close();
      else
        w.click("cmdCancel");
    });
    QElapsedTimer waited;
    waited.start();
    w.click("cmdCalibrate_0");
    EXPECT_LT(waited.elapsed(), 10000) << "the wait ran on";
    // Closing happened inside the click on Calibrate. The helper still owns the window, so it can
    // be asked here whether it is visible.
    EXPECT_FALSE(w.widget().isVisible());
    EXPECT_TRUE(f.motor(1).isHomed());
    EXPECT_EQ(shell::mousePointer(), shell::MousePointer::Default);
  }
}

// Uses a bare wizard because the helper would pass a real slide. The missing slide makes init
// fail, which is told in a box and not thrown at the caller; the window can still be shown, on its
// first tab. rfind with position 0 tests whether the text begins with the prefix.
TEST_F(CalibrationWizardTest, AFailingLoadIsShownAndTheWizardOpensAsFarAsItGot) {
  CalibrationWizard wizard;
  wizard.init(nullptr, 1);  // no slide
  wizard.show();
  const auto boxes = f.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("Received error while loading Calibration form -> ", 0), 0u)
      << boxes[0].text;
  EXPECT_EQ(boxes[0].title, "");
  EXPECT_TRUE(wizard.isVisible());
  EXPECT_EQ(wizard.findChild<QTabWidget*>("calibrateTab")->currentIndex(), 0);
}

TEST_F(CalibrationWizardTest, ConfigurationWindowOpensTheWizardForTheShownMotor) {
  f.open();
  f.choose("cmbMotors", "MotorY");
  QString header;
  // The action has to be in place before the click: the wizard is modal, so the click on
  // Calibrate... does not return until this action has pressed Cancel.
  f.shell().onWindow("frmCalibration", [&](QWidget* window) {
    header = window->findChild<QLabel*>("lblHeader")->text();
    EXPECT_EQ(window->parentWidget(), f.window());
    EXPECT_TRUE(window->isModal());
    window->findChild<QPushButton*>("cmdCancel")->click();
  });
  QTest::mouseClick(f.control<QPushButton>("cmdCalibrate"), Qt::LeftButton);
  EXPECT_EQ(header, "Following are the steps involved in calibrating the MotorY");
}

// --- On emulated Tamble motors ---

class CalibrationWizardWire : public ::testing::Test {
 protected:
  // The handler answers RCALIBRATE with the status the test has set and returns nullopt for other
  // commands, which leaves those to the emulator.
  CalibrationWizardWire() {
    f.chain().setCommandHandler(
        [this](testing::EmulatedMotor&, const std::string& command) -> std::optional<std::string> {
          if (command == "RCALIBRATE") return std::to_string(calibrationStatus);
          return std::nullopt;
        });
  }
  // Read by the emulator's thread; declared first, so it outlives the chain.
  std::atomic<int> calibrationStatus = 0;
  SlideSettingsFixture f{Start{.motors = 2,
                               .emulated = true,
                               .types = {MC::TYPE_VD, MC::TYPE_OZ},
                               .role = korrin::UserRoles::DEVELOPER}};
  using Lines = std::vector<std::string>;
};

TEST_F(CalibrationWizardWire, BothRoadsSendTheirCommandLines) {
  {
    Wizard w(f, 1);
    // Opening the wizard sends this one line. Tests that compare later commands clear the lines
    // first.
    EXPECT_EQ(f.lines(1), Lines{"RBo"});
    f.clearLines();
    w.click("cmdServoOff_0");
    EXPECT_EQ(f.lines(1), Lines{"OFF"});
    w.click("chkPositionSet_0");
    w.enterTravel(w.control<QLineEdit>("txtTravel")->text());
    EXPECT_EQ(w.control<QLineEdit>("txtTravel")->text(), "200");
    w.click("cmdCalibrate_0");
    w.click("cmdVerify");
    w.click("cmdDone");
    // 200 mm gives 200 * 400 = 80000 counts. Position Set sends nothing. Verify sends z=0 before
    // it asks for the status, and Done sends z=0 once more; these are the two buttons that end the
    // homed state on a simulated motor.
    EXPECT_EQ(f.lines(1), (Lines{"OFF", "TRAVEL=80000", "CALIBRATE", "z=0", "RCALIBRATE", "z=0"}));
  }
  f.clearLines();
  {
    Wizard w(f, 2);
    w.click("cmdServoOff_1");
    w.click("chkPositionSet_1");
    w.click("cmdCalibrate_1");
    w.click("cmdDone");
    // Calibrate is MECHZERO here, and the one z=0 comes from Done, as there is no Verify.
    EXPECT_EQ(f.lines(2), (Lines{"RBo", "OFF", "MECHZERO", "z=0"}));
  }
  // The lines of both motors were cleared before the second walk, so this shows that calibrating
  // motor 2 sends nothing to motor 1.
  EXPECT_TRUE(f.lines(1).empty());
}

// One wizard serves the whole table. A status other than 0 leaves Verify enabled and focused, so
// the next row can press it again; 7 stands for a status without a message, which shows no box and
// also keeps the step.
TEST_F(CalibrationWizardWire, VerifyShowsTheMotorsCalibrationStatus) {
  struct Case {
    int status;
    const char* text;  // null: no box
    const char* title;
    MessageIcon icon;
    int step;
  };
  // Verify may be pressed again after any status but 0; the success comes last.
  const Case cases[] = {
      {1, "Motor MotorX is not calibrated yet", "No Calibration", MessageIcon::Exclamation, 4},
      {2, "Calibration failed due to sensor failure.", "Calibration failed!", MessageIcon::Critical,
       4},
      {3, "Calibration failed due to motion failure.", "Calibration failed!", MessageIcon::Critical,
       4},
      {4, "Calibration failed due to NonVolatile write failure.", "Calibration failed!",
       MessageIcon::Critical, 4},
      {7, nullptr, nullptr, MessageIcon::None, 4},
      {0, "Calibration succeeded without any errors.", "Calibration success", MessageIcon::None, 5},
  };
  Wizard w(f, 1);
  w.click("cmdServoOff_0");
  w.click("chkPositionSet_0");
  w.enterTravel("100");
  w.click("cmdCalibrate_0");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Set before the press, because the emulator's thread reads it when RCALIBRATE arrives during
    // the click.
    calibrationStatus = c.status;
    f.ui().clearCalls();
    f.clearLines();
    w.click("cmdVerify");
    EXPECT_EQ(f.lines(1), (Lines{"z=0", "RCALIBRATE"}));
    const auto boxes = f.boxes();
    if (!c.text) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].title, c.title);
      EXPECT_EQ(boxes[0].icon, static_cast<int>(c.icon));
    }
    EXPECT_EQ(w.cylinderStep(), (Wizard::Step{c.step, true}));
  }
}

TEST_F(CalibrationWizardWire, TheSpecialCommands) {
  Wizard w(f, 1);
  w.control<QTabWidget>("calibrateTab")->setCurrentIndex(1);
  EXPECT_EQ(w.control<QLabel>("lblMiscHeader")->text(),
            "Following special commands can be sent to the MotorX");
  testing::keepScreenshot(w.widget(), "calibration-miscellaneous");
  f.clearLines();
  w.click("cmdMiscIgnoreLimitsON");
  w.click("cmdMiscIgnoreLimitsOFF");
  EXPECT_EQ(f.lines(1), (Lines{"IG_LIMS=1", "IG_LIMS=0"}));

  f.clearLines();
  // The answer is queued before the press, since the question is answered from the queue while the
  // click is being handled. With No, nothing may reach the motor.
  f.ui().queueMessageAnswer(MessageAnswer::No);
  w.click("cmdMiscReset");
  const auto boxes = f.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].title, "Reset non-volatile data?");
  EXPECT_EQ(boxes[0].text,
            "Do you really want to reset all non-volatile variables to their default "
            "settings?\r\nThis will also reset all calibration and BCD data.");
  EXPECT_EQ(boxes[0].buttons, static_cast<int>(MessageButtons::YesNo));
  EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Exclamation));
  EXPECT_TRUE(f.lines(1).empty());

  f.ui().queueMessageAnswer(MessageAnswer::Yes);
  w.click("cmdMiscReset");
  // The reset also sends z=0, so the motor does not count as homed after its stored values are
  // gone.
  EXPECT_EQ(f.lines(1), (Lines{"FGMQW", "z=0"}));

  f.clearLines();
  w.click("cmdMiscDone");
  EXPECT_FALSE(w.widget().isVisible());
  // This Done closes the window without a command, unlike the Done of the calibration steps, which
  // sends z=0.
  EXPECT_TRUE(f.lines(1).empty());
}

TEST_F(CalibrationWizardWire, CancelSendsNothing) {
  Wizard w(f, 1);
  f.clearLines();
  w.click("cmdCancel");
  EXPECT_FALSE(w.widget().isVisible());
  EXPECT_TRUE(f.lines(1).empty());
}

TEST_F(CalibrationWizardWire, AMotorThatStopsAnsweringKeepsTheStep) {
  Wizard w(f, 1);
  w.click("cmdServoOff_0");
  w.click("chkPositionSet_0");
  // The motor is cut off only after two steps went through, so the failure falls on the travel
  // command and not on loading the window.
  f.chain().updateMotor(1, [](testing::EmulatedMotor& m) { m.dead = true; });
  f.ui().clearCalls();
  w.enterTravel("100");
  const auto boxes = f.boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind(kCommandFailure, 0), 0u) << boxes[0].text;
  // The text must be longer than the prefix, so that the user is given a reason as well; its
  // wording is left open.
  EXPECT_GT(boxes[0].text.size(), std::string(kCommandFailure).size());
  EXPECT_EQ(w.cylinderStep().step, 2);
}

}  // namespace
}  // namespace tavlo::devices
