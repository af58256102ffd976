// The teach pendant's manual motion offscreen on the real main window (shell fixture's direct
// start): sliders, axis captions, jogging and typed positions, against the motor-chain emulator
// on a pseudo-terminal (exact lines per motor) and the simulated motors of virtual mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/shell/jog_controller.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/pendant_test_helpers.h"
#include "library/settings/configuration.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::EmulatedMotor;
using testing::ShellFixture;
using namespace pendant_tests;

// Counts of WARNING lines holding the text.
size_t occurrences(const std::string& log, const std::string& text) {
  // Each search restarts one character past the last match, so overlapping matches count too: "aa"
  // is found twice in "aaa".
  size_t count = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
    ++count;
  return count;
}

// A click that ends before the jog timer is a step: RP reads the position, and the target is that
// position plus or minus 100, sent as an absolute P line. V=500000 and A=100 are the step's own
// rates, whatever the sliders say.
TEST(TeachPendantJog, AQuickClickStepsOneHundredCountsAtTheDefaultRates) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2, .emulated = true, .types = {1, 1}});
  MainWindowControls& c = main.controls();
  // The sliders do not apply to a step.
  c.sldPercentageSpeed->setValue(77);
  takeCommands(fixture, 1);
  const struct {
    QPushButton* button;
    int32_t step;
  } cases[] = {{c.axis[1].cmdPositive, 100}, {c.axis[1].cmdNegative, -100}};
  for (const auto& click : cases) {
    SCOPED_TRACE(click.step);
    // Read anew for each click, since the second starts where the first ended: from a start at 0
    // the targets are 100 and then 0.
    const int32_t start = fixture.chain().motor(2).position;
    takeCommands(fixture, 2);
    QTest::mouseClick(click.button, Qt::LeftButton);
    EXPECT_EQ(takeCommands(fixture, 2),
              (Texts{"ZS", "MP", "RP", "P=" + std::to_string(start + click.step), "V=500000",
                     "A=100", "G"}));
    // The wait runs the event loop until the motor has arrived. Without it the next case could
    // take its start from a position in mid-move.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return fixture.chain().motor(2).position == start + click.step; }, 10000));
    // Controllers are indexed from 0, so index 1 belongs to motor 2.
    EXPECT_FALSE(main.jogController(1).pressed());
    EXPECT_FALSE(c.tmrJog->isActive());
    const Texts others = takeCommands(fixture, 1);
    // A jog must start its own motor alone: other lines to motor 1 are tolerated, but no G.
    EXPECT_EQ(std::find(others.begin(), others.end(), "G"), others.end());
  }
}

// A hold has three stages: the press sends ZS, the end of the timer sends rates, target and G, and
// the release sends X. The target is a far position whose sign gives the direction, 10000000 for
// the positive button and -10000000 for the negative one.
TEST(TeachPendantJog, AHeldButtonRunsAtTheSliderSpeedUntilReleased) {
  ShellFixture fixture;
  // Pitch 10 mm, maximum speed 100 mm/s and acceleration 500 mm/s^2.
  MainWindow& main = fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}});
  MainWindowControls& c = main.controls();
  // Rates are percentages of the maxima. 10 % of 100 mm/s is V=64425, and 50 % is five times that,
  // V=322125. Acceleration scales the same way, from A=80 at 10 % to A=160 at 20 %.
  const struct {
    QPushButton* button;
    int speed;
    int acceleration;
    const char* velocityLine;
    const char* accelerationLine;
    const char* targetLine;
  } cases[] = {
      // 10 mm/s = 4000 counts/s; 50 mm/s^2.
      {c.axis[0].cmdPositive, 10, 10, "V=64425", "A=80", "P=10000000"},
      {c.axis[0].cmdNegative, 50, 20, "V=322125", "A=160", "P=-10000000"},
      // A slider at 0 starts velocity mode at zero speed; the release still stops it.
      {c.axis[0].cmdPositive, 0, 10, "V=0", "A=80", "P=10000000"},
  };
  for (const auto& hold : cases) {
    SCOPED_TRACE(hold.velocityLine);
    c.sldPercentageSpeed->setValue(hold.speed);
    c.sldPercentageAcceleration->setValue(hold.acceleration);
    takeCommands(fixture, 1);
    QTest::mousePress(hold.button, Qt::LeftButton);
    EXPECT_EQ(takeCommands(fixture, 1), Texts{"ZS"});
    // The jog timer is the 300 ms one-shot; its end is fired here.
    EXPECT_TRUE(c.tmrJog->isActive());
    EXPECT_TRUE(c.tmrJog->isSingleShot());
    EXPECT_EQ(c.tmrJog->interval(), 300);
    // Called in place of the timer's timeout, so the case need not wait and the lines of the press
    // and of the start can be checked apart.
    main.jogController(0).startContinuous();
    EXPECT_TRUE(main.jogContinuous());
    const Texts running = takeCommands(fixture, 1);
    EXPECT_EQ(running.front(), hold.velocityLine);
    // Acceleration and target may stand anywhere in the list; the velocity must come first and the
    // starting or stopping line last.
    EXPECT_NE(std::find(running.begin(), running.end(), hold.accelerationLine), running.end());
    EXPECT_NE(std::find(running.begin(), running.end(), hold.targetLine), running.end());
    // Velocity 0 is a stop already.
    EXPECT_EQ(running.back(), hold.speed > 0 ? "G" : "X");
    QTest::mouseRelease(hold.button, Qt::LeftButton);
    // The release sends X in each case, also after the start at zero speed, whose last line was an
    // X already.
    EXPECT_EQ(takeCommands(fixture, 1), Texts{"X"});
    EXPECT_FALSE(main.jogContinuous());
  }
}

// Here the timer itself starts the run, inside the event loop of qWaitFor(), which returns once
// the motion is continuous and gives up after 10 seconds. The single G proves one start between ZS
// and X.
TEST(TeachPendantJog, AHoldInRealTimeStartsAfterTheTimerAndStopsAtTheRelease) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}});
  MainWindowControls& c = main.controls();
  takeCommands(fixture, 1);
  QTest::mousePress(c.axis[0].cmdPositive, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.jogContinuous(); }, 10000));
  QTest::mouseRelease(c.axis[0].cmdPositive, Qt::LeftButton);
  const Texts lines = takeCommands(fixture, 1);
  EXPECT_EQ(lines.front(), "ZS");
  EXPECT_EQ(lines.back(), "X");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "G"), 1);
}

// A held button can lose its release, and a motor that got no X would run on towards its far
// target. So each of these five ends must send X at once, clear pressed() and leave nothing for a
// late release to do.
TEST(TeachPendantJog, EveryEndOfAPressStopsTheMotor) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}});
  MainWindowControls& c = main.controls();
  QPushButton* jog = c.axis[0].cmdPositive;
  const struct {
    const char* end;
    // Each lambda has a type of its own; std::function gives them a common one, so they fit in one
    // array.
    std::function<void()> act;
  } ends[] = {
      // What the log list does on an Error: the Logs tab hides the held button.
      {"tab switched", [&] { c.tpTab->setCurrentIndex(kLogsTab); }},
      {"button disabled", [&] { jog->setEnabled(false); }},
      {"button hidden", [&] { c.axis[0].frmInnerAxis->hide(); }},
      {"released elsewhere", [&] { QTest::mouseRelease(c.txtRequest, Qt::LeftButton); }},
      {"focus lost", [&] { c.sldPercentageSpeed->setFocus(Qt::OtherFocusReason); }},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.end);
    // Undoes what the earlier cases left behind: a switched tab, a hidden frame, a disabled
    // button. The window is made active as well, because focus changes reach the widgets of an
    // active window.
    c.tpTab->setCurrentIndex(kTeachPendantTab);
    c.axis[0].frmInnerAxis->show();
    jog->setEnabled(true);
    main.activateWindow();
    QApplication::setActiveWindow(&main);
    takeCommands(fixture, 1);
    QTest::mousePress(jog, Qt::LeftButton);
    main.jogController(0).startContinuous();
    // Takes the lines of the press and the start, so the X expected next can come from the end of
    // the press alone.
    takeCommands(fixture, 1);
    end.act();
    EXPECT_EQ(takeCommands(fixture, 1), Texts{"X"});
    EXPECT_FALSE(main.jogController(0).pressed());
    // The button's own release later moves nothing.
    QTest::mouseRelease(jog, Qt::LeftButton);
    EXPECT_TRUE(takeCommands(fixture, 1).empty());
  }
}

// The clicks fail at the position query and the hold at the mode query, with one log entry each.
// The counts of exactly 1 also show that the release after the failed hold adds no entry of its
// own.
TEST(TeachPendantJog, FailuresAreLoggedWithTheirTexts) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}});
  MainWindowControls& c = main.controls();
  fixture.chain().updateMotor(1, [](EmulatedMotor& m) { m.mute = true; });
  // A silent motor does not answer the position (click) or the mode (hold) queries.
  QTest::mouseClick(c.axis[0].cmdPositive, Qt::LeftButton);
  QTest::mouseClick(c.axis[0].cmdNegative, Qt::LeftButton);
  QTest::mousePress(c.axis[0].cmdPositive, Qt::LeftButton);
  main.jogController(0).startContinuous();
  QTest::mouseRelease(c.axis[0].cmdPositive, Qt::LeftButton);
  // Read once after all three attempts, so each count covers the whole test.
  const std::string log = fixture.logText();
  EXPECT_EQ(occurrences(log, "Can't jog the motor in positive direction -->"), 1u) << log;
  EXPECT_EQ(occurrences(log, "Can't jog the motor in negative direction -->"), 1u) << log;
  EXPECT_EQ(occurrences(log, "Can't jog the motors -->"), 1u) << log;
}

// The chain has one motor and the controller is for motor 3, so each action fails and must end in
// the log. The press logs by button: the positive one gives the text about the motors, the
// negative one the text with its direction.
TEST(TeachPendantJog, AControllerOfAnotherWindowOnAMotorTheChainLacksLogsEachFailure) {
  ShellFixture fixture;
  fixture.startDirectly({.motors = 1});
  // The controller on buttons, timer and sliders of a window of its own, as the demo panel
  // drives it.
  QWidget panel;
  auto* negative = new QPushButton("<<", &panel);
  auto* positive = new QPushButton(">>", &panel);
  auto* speed = new QSlider(&panel);
  auto* acceleration = new QSlider(&panel);
  QTimer timer;
  // Declared after the panel and the timer, so it is destroyed before the timer, the sliders and
  // the buttons it works with; the panel owns the widgets.
  JogController jog(3, *negative, *positive, timer, *speed, *acceleration);
  panel.show();
  const struct {
    QPushButton* button;
    bool hold;
    Texts texts;
  } cases[] = {
      {positive,
       false,
       {"Can't jog the motors -->", "Can't jog the motor in positive direction -->"}},
      {negative,
       false,
       {"Can't jog the motor in negative direction -->",
        "Can't jog the motor in negative direction -->"}},
      {positive,
       true,
       {"Can't jog the motors -->", "Can't jog the motors -->",
        "Can't jog the motor in positive direction -->"}},
  };
  for (const auto& test : cases) {
    const std::string before = fixture.logText();
    QTest::mousePress(test.button, Qt::LeftButton);
    // The start of the run fails too, which puts a third text between those of the press and the
    // release.
    if (test.hold) jog.startContinuous();
    QTest::mouseRelease(test.button, Qt::LeftButton);
    // The log grows at its end, so cutting off the earlier length leaves just the entries of this
    // case.
    const std::string log = fixture.logText().substr(before.size());
    size_t at = 0;
    // Each search starts behind the previous hit. That checks the order and makes two equal texts
    // need two entries.
    for (const std::string& text : test.texts) {
      at = log.find(text, at);
      ASSERT_NE(at, std::string::npos) << text << "\n" << log;
      ++at;
    }
  }
}

// Captions show the slider's percentage of the slide's maxima: 37 % of 100 mm/s is 37, and 5 % of
// 500 mm/s^2 is 25. In unit 3, 50 mm/s becomes 50 / 25.4 = 1.97 inch/s, while the rotary slide
// shows rpm in units 2 and 3 alike.
TEST(TeachPendantSliders, TipsFollowTheSlidersAndCaptionsTheirRates) {
  ShellFixture fixture;
  // Motor 2's slide is rotary (an Oskel actuator, of the Tamble family).
  MainWindow& main =
      fixture.startDirectly({.motors = 2, .types = {1, 4}, .names = {"Lift", "Turn"}});
  MainWindowControls& c = main.controls();
  c.sldPercentageSpeed->setValue(37);
  c.sldPercentageAcceleration->setValue(5);
  EXPECT_EQ(c.sldPercentageSpeed->toolTip(), "V = 37%");
  EXPECT_EQ(c.sldPercentageAcceleration->toolTip(), "A = 5%");
  EXPECT_EQ(c.axis[0].frmInnerAxis->title(), "Lift [V=37 mm/s, A=25 mm/s^2]");

  const struct {
    int16_t unit;
    const char* lift;
    const char* turn;
  } units[] = {
      {1, "Lift [V=322125 dvu, A=400 dvu]", "Turn [V=5369 dvu, A=0 dvu]"},
      {2, "Lift [V=50 mm/s, A=250 mm/s^2]", "Turn [V=50 rpm, A=250 rev/min^2]"},
      {3, "Lift [V=1.97 inch/s, A=9.84 inch/s^2]", "Turn [V=50 rpm, A=250 rev/min^2]"},
  };
  for (const auto& u : units) {
    SCOPED_TRACE(u.unit);
    configuration().setUnit(u.unit);
    // A saved configuration resets the sliders: 50 % with a Tamble motor on the chain.
    configuration().raiseConfigChangedEvent("config");
    EXPECT_EQ(c.sldPercentageSpeed->value(), 50);
    EXPECT_EQ(c.sldPercentageAcceleration->value(), 50);
    EXPECT_EQ(c.axis[0].frmInnerAxis->title().toStdString(), u.lift);
    EXPECT_EQ(c.axis[1].frmInnerAxis->title().toStdString(), u.turn);
  }
  // The user's decimal separator, never a group separator.
  ScopedQtLocale german(QLocale(QLocale::German, QLocale::Germany));
  // Unit 3 and sliders at 50 % are still in force from the loop, so this caption differs from the
  // last one just in its decimal commas.
  configuration().raiseConfigChangedEvent("main");
  EXPECT_EQ(c.axis[0].frmInnerAxis->title(), "Lift [V=1,97 inch/s, A=9,84 inch/s^2]");
}

// The reset value depends on the chain: 10 with two motors of type 1, and 50 when one of the two
// is of type 2. Changes from "dataset" and "bcd" must leave the operator's setting alone.
TEST(TeachPendantSliders, OnlyMainAndConfigChangesResetThem) {
  const struct {
    std::vector<int16_t> types;
    int reset;
  } chains[] = {{{1, 1}, 10}, {{1, 2}, 50}};
  for (const auto& chain : chains) {
    SCOPED_TRACE(chain.reset);
    ShellFixture fixture;
    MainWindow& main = fixture.startDirectly({.motors = 2, .types = chain.types});
    MainWindowControls& c = main.controls();
    EXPECT_EQ(c.sldPercentageSpeed->value(), chain.reset);
    for (const char* source : {"dataset", "bcd", "config", "main"}) {
      SCOPED_TRACE(source);
      // 33 and 44 differ from each other and from both reset values, so a slider that was reset by
      // mistake or mixed up with the other is noticed.
      c.sldPercentageSpeed->setValue(33);
      c.sldPercentageAcceleration->setValue(44);
      configuration().raiseConfigChangedEvent(source);
      const bool resets = std::string(source) == "config" || std::string(source) == "main";
      EXPECT_EQ(c.sldPercentageSpeed->value(), resets ? chain.reset : 33);
      EXPECT_EQ(c.sldPercentageAcceleration->value(), resets ? chain.reset : 44);
      EXPECT_EQ(c.sldPercentageSpeed->pageStep(), 5);
      EXPECT_EQ(c.sldPercentageSpeed->maximum(), 100);
    }
  }
}

// Counts are mm / pitch * 4000: 1234.5 mm at pitch 10 is 493800, and 1 inch is 25.4 mm or 10160.
// Blanks around the number are allowed, and group separators follow the locale, so 1,234.5 and
// 1.234,5 name the same position.
TEST(TeachPendantTypedPosition, EnterMovesToTheTypedPositionInTheDisplayUnit) {
  const struct {
    const char* name;
    QLocale locale;
    int16_t unit;
    double pitch;
    const char* text;
    const char* target;
  } cases[] = {
      // 12.5 mm at 32 mm a turn is 1562.5 counts: the half goes to the even count.
      {"half count", QLocale::c(), 2, 32, "12.5", "P=1562"},
      {"grouping en", QLocale(QLocale::English, QLocale::UnitedStates), 2, 10, "1,234.5",
       "P=493800"},
      {"grouping de", QLocale(QLocale::German, QLocale::Germany), 2, 10, "1.234,5", "P=493800"},
      {"counts", QLocale::c(), 1, 10, " -250 ", "P=-250"},
      {"inch", QLocale::c(), 3, 10, "1", "P=10160"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    ScopedQtLocale locale(test.locale);
    ShellFixture fixture;
    MainWindow& main = fixture.startDirectly(
        {.motors = 1,
         .emulated = true,
         .types = {1},
         .sql = "UPDATE Slide SET pitch = " + std::to_string(test.pitch) +
                "; DELETE FROM Config WHERE keyName = 'unit'; INSERT INTO Config (keyName, "
                "keyValue) VALUES ('unit', '" +
                std::to_string(test.unit) + "');"});
    MainWindowControls& c = main.controls();
    // Switched on so that Enter has a monitor to turn off; one left running would write the
    // current position over the text in the box.
    c.chkMonitor->setChecked(true);
    takeCommands(fixture, 1);
    c.axis[0].txtPosition->setText(test.text);
    QTest::keyClick(c.axis[0].txtPosition, Qt::Key_Return);
    EXPECT_FALSE(c.chkMonitor->isChecked());
    const Texts lines = takeCommands(fixture, 1);
    // Fatal, because front() and back() are undefined on an empty list.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "ZS");
    EXPECT_NE(std::find(lines.begin(), lines.end(), test.target), lines.end()) << lines.size();
    // The sliders' rates (10 % of 100 mm/s and 500 mm/s^2 at this pitch).
    const double countsPerMm = 4000 / test.pitch;
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "V=" + std::to_string(std::lround(10 * countsPerMm * 16.1062))),
              lines.end());
    EXPECT_EQ(lines.back(), "G");
  }
}

// The text must be rejected before any line is sent: not even the ZS that opens a typed move may
// reach the motor.
TEST(TeachPendantTypedPosition, TextThatIsNoNumberMovesNothing) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}});
  MainWindowControls& c = main.controls();
  takeCommands(fixture, 1);
  c.chkMonitor->setChecked(true);
  // Any key typed stops the monitor.
  QTest::keyClicks(c.axis[0].txtPosition, "abc");
  // Typing has to stop the monitor, for a tick between two keys would replace what has been typed
  // so far.
  EXPECT_FALSE(c.chkMonitor->isChecked());
  // Key_Enter is the key of the number pad and Key_Return, used in the test above, the main one;
  // both must finish the entry.
  QTest::keyClick(c.axis[0].txtPosition, Qt::Key_Enter);
  EXPECT_TRUE(takeCommands(fixture, 1).empty());
  // The log quotes the typed text, which also shows that no position had been written over it.
  EXPECT_NE(fixture.logText().find("Can't go to position abc-->Type mismatch"), std::string::npos)
      << fixture.logText();
}

}  // namespace
}  // namespace tavlo::shell
