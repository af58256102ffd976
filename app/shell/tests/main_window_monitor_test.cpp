// The teach pendant's position monitor and its boxes offscreen on the real main window (shell
// fixture's direct start): positions, indicators and servo boxes from the motor-chain emulator
// on a pseudo-terminal and from simulated motors, the servo and automatic-brake boxes with the
// exact lines per motor, and "Visual Trace" with a recording dataset window in the registry.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QTimer>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/shape_indicator.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/pendant_test_helpers.h"
#include "app/shell/window_registry.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/imotion.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "platform/headless_ui_services.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/window_stand_ins.h"

namespace tavlo::shell {
namespace {

using testing::EmulatedMotor;
using testing::ShellFixture;
using namespace pendant_tests;

// Fill colours the indicators must have: kSet while their status bit is on, kClear while it is
// off, and kGrey once monitoring has stopped.
constexpr uint32_t kSet = 0x80;
constexpr uint32_t kClear = 0x80FF80;
constexpr uint32_t kGrey = 0xE0E0E0;

// Returns the four fills in a fixed order: negative limit, positive limit, position error, servo.
// The expected vectors below depend on it, so {kSet, kClear, kSet, kClear} reads as negative limit
// and position error on.
std::vector<uint32_t> indicatorColours(const AxisRow& row) {
  return {row.shpNegativeLimit->fillColor(), row.shpPositiveLimit->fillColor(),
          row.shpPositionError->fillColor(), row.shpMotorServo->fillColor()};
}

// The dataset window as a stand-in that records the marker's positions.
class RecordingDatasetWindow : public QWidget, public DatasetWindow {
 public:
  // Keeps a reference to the test's vector, so the vector must outlive each window made with it.
  explicit RecordingDatasetWindow(std::vector<std::pair<double, double>>& moves)
      : QWidget(nullptr, Qt::Window), moves_(moves) {}
  void init(std::shared_ptr<Application>) override {}
  void movePosition(double x, double y) override { moves_.emplace_back(x, y); }

 private:
  std::vector<std::pair<double, double>>& moves_;
};

// Each case writes its unit into Config before the start and ticks once by hand. At 400 counts per
// mm, 4938000 counts give 12345 mm, and 12345 / 25.4 gives 486.02 inch. The locale decides the
// separators, while a plain count stays ungrouped even in German.
TEST(PositionMonitor, ShowsPositionsAndStatusBitsOfEveryMotor) {
  const struct {
    const char* name;
    QLocale locale;
    int16_t unit;
    const char* text;
  } cases[] = {
      {"counts", QLocale(QLocale::German, QLocale::Germany), 1, "4938000"},
      {"mm en", QLocale(QLocale::English, QLocale::UnitedStates), 2, "12,345.00"},
      {"mm de", QLocale(QLocale::German, QLocale::Germany), 2, "12.345,00"},
      {"inch", QLocale(QLocale::English, QLocale::UnitedStates), 3, "486.02"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    // Declared before the fixture, so the locale is in place when the main window starts and still
    // holds while the fixture is destroyed.
    ScopedQtLocale locale(test.locale);
    ShellFixture fixture;
    MainWindow& main = fixture.startDirectly(
        {.motors = 2,
         .emulated = true,
         .types = {1, 1},
         .sql = "DELETE FROM Config WHERE keyName = 'unit'; INSERT INTO Config (keyName, "
                "keyValue) VALUES ('unit', '" +
                std::to_string(test.unit) + "');"});
    MainWindowControls& c = main.controls();
    // Pitch 10 mm: 4938000 counts are 12345 mm. Motor 2 on its left limit with a position
    // error.
    fixture.chain().updateMotor(1, [](EmulatedMotor& m) { m.position = 4938000; });
    fixture.chain().updateMotor(2, [](EmulatedMotor& m) {
      m.position = 0;
      m.statusBits = (1 << 10) | (1 << 5);
    });
    // Checking the box starts the timer, at 200 ms with emulated motors. The test then calls
    // monitorTick() itself, so the results do not depend on waiting for the timer.
    c.chkMonitor->setChecked(true);
    EXPECT_EQ(c.tmrMonitor->interval(), 200) << "real motors";
    EXPECT_TRUE(c.tmrMonitor->isActive());
    EXPECT_TRUE(c.chkVisualTrace->isEnabled());
    main.monitorTick();
    EXPECT_EQ(c.axis[0].txtPosition->text().toStdString(), test.text);
    EXPECT_EQ(indicatorColours(c.axis[0]), (std::vector<uint32_t>{kClear, kClear, kClear, kClear}));
    // The second row shows motor 2. Its two bits belong to the negative limit and the position
    // error, so the positive limit and the servo stay clear.
    EXPECT_EQ(indicatorColours(c.axis[1]), (std::vector<uint32_t>{kSet, kClear, kSet, kClear}));
    if (test.unit == 2 && test.locale.language() == QLocale::English)
      testing::keepScreenshot(main, "teach-pendant-monitor-mm");

    // Unchecking greys every row and empties the boxes.
    c.chkMonitor->setChecked(false);
    EXPECT_FALSE(c.tmrMonitor->isActive());
    EXPECT_FALSE(c.chkVisualTrace->isEnabled());
    for (int r = 0; r < 2; ++r) {
      EXPECT_TRUE(c.axis[r].txtPosition->text().isEmpty());
      EXPECT_EQ(indicatorColours(c.axis[r]), (std::vector<uint32_t>{kGrey, kGrey, kGrey, kGrey}));
    }
  }
}

// Without .emulated the motors are simulated and the interval is 20 ms in place of 200. Unit 1
// makes the box show the bare count, so each row can be compared with the position() of its motor.
TEST(PositionMonitor, SimulatedMotorsAreWatchedEvery20Milliseconds) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3, .types = {1, 1, 1}});
  MainWindowControls& c = main.controls();
  configuration().setUnit(1);
  c.chkMonitor->setChecked(true);
  EXPECT_EQ(c.tmrMonitor->interval(), 20);
  main.monitorTick();
  for (int i = 1; i <= 3; ++i) {
    // Motors are counted from 1 in the chain and rows from 0 in the controls, so motor i is shown
    // in axis[i - 1].
    const int32_t counts =
        shellState().linearSlides->motors()->itemAs<korrin::IMotor>(i)->position();
    EXPECT_EQ(c.axis[i - 1].txtPosition->text(), QString::number(counts));
  }
  EXPECT_TRUE(c.tmrMonitor->isActive());
  // "Visual Trace" checks "Monitor All" when it was off.
  c.chkMonitor->setChecked(false);
  // Unchecking the monitor disables this box, as the first test shows, so it is enabled by hand
  // before it is checked.
  c.chkVisualTrace->setEnabled(true);
  c.chkVisualTrace->setChecked(true);
  EXPECT_TRUE(c.chkMonitor->isChecked());
}

// Bit 7 of the status word means that the servo is off, and the servo box is checked for off. The
// tick copies that state into the box, enables the brake box and sends nothing but its own two
// queries.
TEST(PositionMonitor, TheServoBitSetsTheBoxesWithoutSendingAndTheBrakeFollows) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}});
  MainWindowControls& c = main.controls();
  AxisRow& row = c.axis[0];
  c.chkMonitor->setChecked(true);
  fixture.chain().updateMotor(1, [](EmulatedMotor& m) { m.statusBits = 1 << 7; });
  // Taking the commands empties the record, so the list compared after the tick holds no lines
  // left over from the start.
  takeCommands(fixture, 1);
  main.monitorTick();
  EXPECT_TRUE(row.chkMotorServo->isChecked());
  EXPECT_TRUE(row.chkAutoBrake->isEnabled());
  EXPECT_EQ(row.shpMotorServo->fillColor(), kSet);
  // RP and RW are the tick's queries for position and status. A ZS or OFF here would mean that
  // setting the box had run the operator's click path, which sends those two.
  EXPECT_EQ(takeCommands(fixture, 1), (Texts{"RP", "RW"}));
  EXPECT_TRUE(main.servoClickEnabled());

  // The brake released by the operator; the servo coming on takes the box back, which engages
  // the automatic brake of the motor's family once.
  fixture.ui().queueMessageAnswer(MessageAnswer::Yes);
  row.chkAutoBrake->setChecked(true);
  EXPECT_EQ(takeCommands(fixture, 1), Texts{"BRKRLS"});
  EXPECT_EQ(row.chkAutoBrake->text(), "Auto Brake is OFF");
  fixture.chain().updateMotor(1, [](EmulatedMotor& m) { m.statusBits = 0; });
  main.monitorTick();
  main.monitorTick();
  // The first tick sees the servo on and sends BRKSRV after its queries; the second finds the
  // boxes already in place and sends queries alone. The joint list proves that the brake is
  // engaged once and not at each tick.
  EXPECT_EQ(takeCommands(fixture, 1), (Texts{"RP", "RW", "BRKSRV", "RP", "RW"}));
  EXPECT_FALSE(row.chkMotorServo->isChecked());
  EXPECT_FALSE(row.chkAutoBrake->isChecked());
  EXPECT_FALSE(row.chkAutoBrake->isEnabled());
  EXPECT_EQ(row.chkAutoBrake->text(), "Auto Brake is ON");
}

// A bad answer stops the timer, so the failure is not logged again at each interval. The box stays
// checked, which means that a checked box alone does not tell whether the timer runs.
TEST(PositionMonitor, AStatusThatIsNoNumberStopsTheTimerAndKeepsTheBox) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1, .emulated = true, .types = {1}});
  MainWindowControls& c = main.controls();
  fixture.chain().setCommandHandler(
      [](EmulatedMotor&, const std::string& command) -> std::optional<std::string> {
        // An empty string is an answer without a number. That differs from nullopt, which gives no
        // answer of the handler's own and is returned for the other commands.
        if (command == "RW") return std::string();
        return std::nullopt;
      });
  c.chkMonitor->setChecked(true);
  main.monitorTick();
  EXPECT_FALSE(c.tmrMonitor->isActive());
  EXPECT_TRUE(c.chkMonitor->isChecked());
  EXPECT_NE(fixture.logText().find("Monitor motor status failed! -> "), std::string::npos)
      << fixture.logText();
}

// Runs a tick from inside a motion event, while a coordinated run is streaming. Such a tick must
// leave the line alone, for a query would mix with the data of the run. It skips its work but
// keeps the timer on for later.
TEST(PositionMonitor, WhileARunStreamsTheTickSendsNothingAndTheTimerRunsOn) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3, .emulated = true, .types = {1, 1, 1}});
  MainWindowControls& c = main.controls();
  testing::MotorChainEmulator& chain = fixture.chain();
  chain.setTimeScale(20.0);
  for (int m = 1; m <= 3; ++m)
    chain.updateMotor(m, [](EmulatedMotor& motor) { motor.trajectory.detectUnderflow = false; });
  c.chkMonitor->setChecked(true);
  main.monitorTick();
  const QString shown = c.axis[0].txtPosition->text();
  korrin::LinearSlides& slides = *shellState().linearSlides;
  // The starting values tell a callback that ran from one that did not: sent begins as "(not
  // run)", which cannot pass for the empty string expected below.
  bool streaming = false, timerRuns = false;
  std::string sent = "(not run)", logBefore, logAfter;
  QString during;
  // The callback acts on the first event that finds the run streaming and on no later one. It sets
  // the flag before calling the tick, so an event raised within the tick would return at once.
  auto connection = slides.getMotion()->motionEvent.connect([&](const std::string&) {
    if (!slides.coordinatedMotionStreaming() || streaming) return;
    streaming = true;
    logBefore = fixture.logText();
    // Cleared right before the tick, so the bytes read after it are those the tick caused and none
    // of the run's own.
    chain.clearReceived();
    main.monitorTick();
    sent = chain.receivedBytes();
    logAfter = fixture.logText();
    timerRuns = c.tmrMonitor->isActive();
    during = c.axis[0].txtPosition->text();
  });
  auto path = korrin::NodePath::create();
  // Two nodes make a path with one move: axis 1 goes from 0 to 6000 while axes 2 and 3 stay at 0.
  // The axis and current axis values of a node are given the same number.
  for (const int32_t x : {0, 6000}) {
    auto node = korrin::Node::create();
    for (int16_t axis = 1; axis <= 3; ++axis) {
      node->setAxis(axis, axis == 1 ? x : 0);
      node->setCurrentAxis(axis, axis == 1 ? x : 0);
    }
    path->addNode(node);
  }
  slides.drawPath(path, 10, 1, true, 0, 50);
  // Must hold before the rest is compared: without the callback both log strings would still be
  // empty and equal.
  ASSERT_TRUE(streaming);
  EXPECT_EQ(sent, "");
  EXPECT_EQ(logAfter, logBefore);
  EXPECT_TRUE(timerRuns);
  EXPECT_EQ(during, shown);
}

// Compares the recorded marker positions with fixed motor counts. Just the exact text "true" swaps
// the axes, so (10, 3.085) becomes (3.085, 10); "True" and an empty value keep the order. With one
// motor the second value is 0, and the swap gives (0, 10).
TEST(PositionMonitor, VisualTraceMovesTheDatasetWindowsMarker) {
  // Declared before the registration and so destroyed after it, since the maker and its windows
  // hold references to this vector.
  std::vector<std::pair<double, double>> moves;
  ScopedWindowRegistration datasets("frmDatasets",
                                    [&](QWidget*) { return new RecordingDatasetWindow(moves); });
  const struct {
    int motors;
    const char* switchAxes;
    bool swapped;
  } cases[] = {{2, "true", true}, {2, "True", false}, {2, "", false}, {1, "true", true}};
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.motors) + " " + test.switchAxes);
    ShellFixture fixture;
    MainWindow& main =
        fixture.startDirectly({.motors = test.motors, .emulated = true, .types = {1, 1}});
    MainWindowControls& c = main.controls();
    configuration().storeConfigValue("switchAxes", test.switchAxes);
    // 4000 counts are 10 mm, 1234 counts 3.085 mm (shown as 3.09: the marker takes the value).
    fixture.chain().updateMotor(1, [](EmulatedMotor& m) { m.position = 4000; });
    if (test.motors > 1)
      fixture.chain().updateMotor(2, [](EmulatedMotor& m) { m.position = 1234; });
    c.chkMonitor->setChecked(true);
    c.chkVisualTrace->setChecked(true);
    // Drops whatever checking the boxes may have recorded, so the next check is about the tick
    // alone.
    moves.clear();
    // Not loaded: nothing to move.
    main.monitorTick();
    EXPECT_TRUE(moves.empty());
    loadWindow(kDatasetWindow);
    // Two ticks on motors that stand still must give two equal entries: the marker is moved at
    // each tick, not just when a position changes.
    main.monitorTick();
    main.monitorTick();
    EXPECT_TRUE(c.tmrMonitor->isActive()) << "one motor keeps the monitor running";
    const double second = test.motors > 1 ? 3.085 : 0;
    const std::pair<double, double> expected =
        test.swapped ? std::pair{second, 10.0} : std::pair{10.0, second};
    EXPECT_EQ(moves, (std::vector<std::pair<double, double>>{expected, expected}));
    c.chkVisualTrace->setChecked(false);
    main.monitorTick();
    // Still the two earlier entries: with the trace off, a tick moves no marker although the
    // window is loaded.
    EXPECT_EQ(moves.size(), 2u);
    // Unloaded at the end of each case, because the next one begins by checking that a tick
    // without the window records nothing.
    unloadWindow(kDatasetWindow);
  }
}

// Checking the box asks the operator first. Yes sends BRKRLS and leaves the box checked. No takes
// the check back and sends the engaging line of the motor's type: BRKSRV for 1, BRKSTP for 2 and
// 4, and nothing for 8.
TEST(MotorBoxes, AutoBrakeByAnswerAndFamily) {
  const struct {
    int16_t type;
    MessageAnswer answer;
    Texts lines;
    const char* caption;
    bool checked;
  } cases[] = {
      {1, MessageAnswer::Yes, {"BRKRLS"}, "Auto Brake is OFF", true},
      {2, MessageAnswer::Yes, {"BRKRLS"}, "Auto Brake is OFF", true},
      {1, MessageAnswer::No, {"BRKSRV"}, "Auto Brake is ON", false},
      {2, MessageAnswer::No, {"BRKSTP"}, "Auto Brake is ON", false},
      {4, MessageAnswer::No, {"BRKSTP"}, "Auto Brake is ON", false},
      {8, MessageAnswer::No, {}, "Auto Brake is ON", false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::to_string(test.type) + (test.checked ? " yes" : " no"));
    ShellFixture fixture;
    MainWindow& main = fixture.startDirectly(
        {.motors = 1, .emulated = true, .types = {test.type}, .names = {"Gate"}});
    AxisRow& row = main.controls().axis[0];
    // The brake box is disabled while the servo is on, so the test enables it directly instead of
    // switching the servo off first.
    row.chkAutoBrake->setEnabled(true);
    takeCommands(fixture, 1);
    fixture.ui().clearCalls();
    fixture.ui().queueMessageAnswer(test.answer);
    row.chkAutoBrake->setChecked(true);
    // One question for one check: taking the check back after No must not ask again.
    const auto boxes = fixture.ui().calls("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Caution: Gate Brake Release");
    EXPECT_EQ(boxes[0].text, "Release the automatic brake on Gate?");
    EXPECT_EQ(boxes[0].buttons, static_cast<int>(MessageButtons::YesNo));
    EXPECT_EQ(boxes[0].icon, static_cast<int>(MessageIcon::Exclamation));
    EXPECT_EQ(takeCommands(fixture, 1), test.lines);
    EXPECT_EQ(row.chkAutoBrake->text().toStdString(), test.caption);
    EXPECT_EQ(row.chkAutoBrake->isChecked(), test.checked);
  }
}

// The box is checked for servo off. Unchecking turns the servo on through a move to the present
// position, P=777, so the motor holds where it stands; any other target would make it move.
TEST(MotorBoxes, TheServoBoxSwitchesTheServo) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2, .emulated = true, .types = {1, 1}});
  AxisRow& row = main.controls().axis[1];
  fixture.chain().updateMotor(2, [](EmulatedMotor& m) { m.position = 777; });
  takeCommands(fixture, 2);
  row.chkMotorServo->setChecked(true);
  EXPECT_EQ(takeCommands(fixture, 2), (Texts{"ZS", "OFF"}));
  EXPECT_TRUE(row.chkAutoBrake->isEnabled());
  row.chkMotorServo->setChecked(false);
  const Texts lines = takeCommands(fixture, 2);
  // Guards front() and back(), which are undefined on an empty list. The lines between are looked
  // up in any order, but G must be last because it starts the move with the values sent before it.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), "ZS");
  for (const char* line : {"P=777", "V=500000", "A=100"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  EXPECT_EQ(lines.back(), "G");
  EXPECT_FALSE(row.chkAutoBrake->isEnabled());
  EXPECT_EQ(fixture.logText().find("Can't toggle"), std::string::npos);
}

}  // namespace
}  // namespace tavlo::shell
