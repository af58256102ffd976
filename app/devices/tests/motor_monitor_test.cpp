// The motor monitor on virtual motors and on the motor-chain emulator: indicators, temperature,
// inputs and outputs by motor type, the user's switches, pausing, a motor that stops answering,
// a streaming run, and the main window's opener.
#include "app/devices/motor_monitor_window.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/devices/tests/slide_settings_fixture.h"
#include "app/shell/bgr_color.h"
#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/shape_indicator.h"
#include "app/shell/state_settings.h"
#include "app/shell/window_registry.h"
#include "library/motorlink/motor_simulation.h"
#include "testsupport/screenshot.h"
#include "testsupport/streamed_run.h"

namespace tavlo::devices {
namespace {

using testing::EmulatedMotor;
using testing::SlideSettingsFixture;
using Start = SlideSettingsFixture::Options;
using Texts = std::vector<std::string>;

// Raw numbers as fillColor() returns them, so the indicator tests compare integers. The names
// follow a status bit shown directly; the trajectory indicator is the other way round and has kSet
// while its bit is 0.
constexpr uint32_t kSet = 0x80;
constexpr uint32_t kClear = 0x80FF80;
// Backgrounds of the input and output controls are read as QColor through background(), so they
// need constants of their own beside the raw indicator colours.
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

// Labels of the test's records: motor 2's first input and output, motor 1's third output.
const std::string kLabels =
    "UPDATE Motor SET in1 = 'Clamp', in2 = 'Door', out1 = 'Valve' WHERE motorKey = 2;"
    "UPDATE Motor SET out3 = 'Lamp' WHERE motorKey = 1;";

// The monitor as the main window opens it: made, given its motor, shown.
struct Monitor {
  // The initializer makes the window before the constructor body calls init(). In the tests a
  // Monitor is declared after its fixture, so it is destroyed first, while the motors it was given
  // still exist.
  std::unique_ptr<MotorMonitor> window = std::make_unique<MotorMonitor>();
  explicit Monitor(int16_t motor) {
    window->init(motor);
    window->show();
  }
  template <class T>
  T* control(const QString& name) const {
    return testing::ShellFixture::control<T>(window.get(), name);
  }
  QPushButton* button(const QString& name) const { return control<QPushButton>(name); }
  // The tests call tick() themselves instead of waiting for this timer; they look at it only to
  // learn whether automatic updates are running.
  QTimer* timer() const { return window->findChild<QTimer*>("tmrMonitor"); }
  // The order of the names fixes the columns of the expected colours in
  // IndicatorsShowTheStatusBitsOfARealMotor. Moving a name here means moving its column there.
  std::vector<uint32_t> indicators() const {
    std::vector<uint32_t> colours;
    for (const char* name :
         {"shpNegativeLimit", "shpPositiveLimit", "shpPositionError", "shpTemperatureError",
          "shpMotorServo", "shpTrajectoryOn", "shpSyntaxError", "shpExcessCurrent"})
      colours.push_back(control<shell::ShapeIndicator>(name)->fillColor());
    return colours;
  }
  // The outputs shown, by their captions.
  QStringList visibleOutputs() const {
    // isHidden() reads the button's own flag, so the result does not depend on whether its parents
    // are on screen. The captions come in output number order.
    QStringList shown;
    for (int j = 0; j < MotorMonitor::kOutputs; ++j)
      if (!button("chkOutput_" + QString::number(j))->isHidden())
        shown << button("chkOutput_" + QString::number(j))->text();
    return shown;
  }
};

// The widget names its own background role, so the same function serves the push buttons and the
// labels, which paint their backgrounds from different roles.
QColor background(QWidget* widget) {
  return widget->palette().color(widget->backgroundRole());
}

TEST(MotorMonitor, OutputsFollowTheMotorTypeAndLabelsComeFromTheRecord) {
  SlideSettingsFixture f(
      Start{.motors = 3, .types = {1, 2, 1}, .names = {"Lift", "Gate", "Spin"}, .sql = kLabels});
  // A motor of none of the types (virtual mode needs a slide type to start its motors).
  f.motor(3).setMotorType(0);
  Monitor m(2);
  EXPECT_EQ(m.window->windowTitle(), "Motor Monitor");
  auto* list = m.control<QComboBox>("cmbMotors");
  ASSERT_EQ(list->count(), 3);
  EXPECT_EQ(list->itemText(0) + list->itemText(1) + list->itemText(2), "LiftGateSpin");
  // The list counts from 0 and motors from 1, so motor 2 is row 1.
  EXPECT_EQ(list->currentIndex(), 1);
  m.window->tick();
  // A Tamble actuator: ten outputs with the record's labels.
  EXPECT_EQ(m.visibleOutputs(), QStringList({"Valve", "Out2", "Out3", "Out4", "Out5", "Out6",
                                             "Out7", "Out8", "Out9", "Out10"}));
  // Control names also count from 0: chkOutput_0 is the record's out1, and chkInput_1 below is its
  // in2.
  EXPECT_EQ(m.button("chkOutput_0")->toolTip(), "Valve");
  // Virtual mode: inputs are buttons under their labels.
  EXPECT_TRUE(m.control<QLabel>("lblInput_0")->isHidden());
  EXPECT_EQ(m.button("chkInput_0")->text(), "Clamp");
  EXPECT_EQ(m.button("chkInput_1")->toolTip(), "Door");
  EXPECT_EQ(m.control<QLabel>("lblTemperatureError")->text(), "Temperature Error (86F)");
  testing::keepScreenshot(*m.window, "motor-monitor-tamble-virtual");

  struct Case {
    int16_t motor;
    int outputs;
  };
  // One window is switched through the motors without a tick, so init() alone must both hide and
  // show outputs: from the ten of motor 2 to six, then none, then ten again.
  for (const Case& c : {Case{1, 6}, Case{3, 0}, Case{2, 10}}) {
    m.window->init(c.motor);
    EXPECT_EQ(m.visibleOutputs().size(), c.outputs) << "motor " << c.motor;
  }
  // Only three motors exist, so init() has to refuse the number 4 by throwing.
  EXPECT_THROW(m.window->init(4), std::exception);
}

TEST(MotorMonitor, InVirtualModeTheUsersClicksSetSimulatedInputsAndOutputs) {
  SlideSettingsFixture f(Start{.motors = 2, .types = {1, 2}, .sql = kLabels});
  Monitor m(2);
  // The cast to a reference throws if motor 2 is not a simulated one, which ends the test here
  // instead of going on with a null pointer.
  auto& simulated = dynamic_cast<korrin::MotorSimulation&>(f.motor(2));
  // The backgrounds are checked only after a tick, because it is the tick that brings the motor's
  // states into the display.
  m.window->tick();
  EXPECT_EQ(background(m.button("chkInput_2")), kRed);
  QTest::mouseClick(m.button("chkInput_2"), Qt::LeftButton);
  // The simulation has the new state before the next tick, so the click itself writes it. Button 2
  // stands for input 3, and button 4 below for output 5.
  EXPECT_EQ(simulated.getInputState(3), 1);
  QTest::mouseClick(m.button("chkOutput_4"), Qt::LeftButton);
  EXPECT_EQ(simulated.getOutputState(5), 1);
  m.window->tick();
  EXPECT_TRUE(m.button("chkInput_2")->isChecked());
  EXPECT_EQ(background(m.button("chkInput_2")), kGreen);
  EXPECT_TRUE(m.button("chkOutput_4")->isChecked());
  EXPECT_EQ(background(m.button("chkOutput_4")), kGreen);
  // A state the monitor shows switches nothing: the motor changes, the display follows.
  simulated.setOutputState(5, 0);
  simulated.setInputState(3, 0);
  m.window->tick();
  EXPECT_FALSE(m.button("chkOutput_4")->isChecked());
  // Unchecking the box during the tick must not count as a click; the output still being 0 shows
  // that the display change was not turned into a switch of the motor.
  EXPECT_EQ(simulated.getOutputState(5), 0);
  EXPECT_EQ(background(m.button("chkInput_2")), kRed);
  EXPECT_TRUE(f.boxes().empty());
}

TEST(MotorMonitor, IndicatorsShowTheStatusBitsOfARealMotor) {
  SlideSettingsFixture f(Start{.motors = 1, .emulated = true, .types = {1}});
  Monitor m(1);
  // The bit is a position in the status word, and -1 stands for a word with no bit set. The
  // colours are in the order of Monitor::indicators().
  struct Case {
    int bit;
    std::vector<uint32_t> colours;
  };
  // Trajectory On lights green while the bit is set (the motor moves), red while it stands.
  const std::vector<Case> cases{
      {-1, {kClear, kClear, kClear, kClear, kClear, kSet, kClear, kClear}},
      {10, {kSet, kClear, kClear, kClear, kClear, kSet, kClear, kClear}},
      {9, {kClear, kSet, kClear, kClear, kClear, kSet, kClear, kClear}},
      {5, {kClear, kClear, kSet, kClear, kClear, kSet, kClear, kClear}},
      {6, {kClear, kClear, kClear, kSet, kClear, kSet, kClear, kClear}},
      {7, {kClear, kClear, kClear, kClear, kSet, kSet, kClear, kClear}},
      {0, {kClear, kClear, kClear, kClear, kClear, kClear, kClear, kClear}},
      {13, {kClear, kClear, kClear, kClear, kClear, kSet, kSet, kClear}},
      {15, {kClear, kClear, kClear, kClear, kClear, kSet, kClear, kSet}},
  };
  // Before the first tick nothing has been read, so all eight indicators have the idle colour, not
  // the colour of a clear bit.
  EXPECT_EQ(m.indicators(), std::vector<uint32_t>(8, shell::ShapeIndicator::kIdleColor));
  for (const Case& c : cases) {
    f.chain().updateMotor(1, [&](EmulatedMotor& motor) {
      // The whole word is replaced, so no bit of the case before remains: case 10 gives 1 << 10,
      // which is 1024, and case -1 gives 0.
      motor.statusBits = c.bit < 0 ? 0 : 1 << c.bit;
      motor.variables["TEMP"] = "40.5";
    });
    m.window->tick();
    EXPECT_EQ(m.indicators(), c.colours) << "bit " << c.bit;
  }
  // The motor reports Celsius and the label shows Fahrenheit: 40.5 * 9 / 5 + 32 = 104.9.
  EXPECT_EQ(m.control<QLabel>("lblTemperatureError")->text(), "Temperature Error (104.9F)");
  // Real motors: inputs are coloured labels, never buttons.
  f.chain().updateMotor(1, [](EmulatedMotor& motor) { motor.inputs[2] = 1; });
  m.window->tick();
  // The emulator's inputs count from 1, so its input 2 appears at the controls with suffix 1,
  // while input 1, which was not set, stays red at suffix 0.
  EXPECT_TRUE(m.button("chkInput_1")->isHidden());
  EXPECT_FALSE(m.control<QLabel>("lblInput_1")->isHidden());
  EXPECT_EQ(background(m.control<QLabel>("lblInput_1")), kGreen);
  EXPECT_EQ(background(m.control<QLabel>("lblInput_0")), kRed);
}

TEST(MotorMonitor, OutputsAreSwitchedOnlyByTheUsersClicks) {
  // The question names the motor as the connection named it.
  SlideSettingsFixture f(Start{.motors = 1, .emulated = true, .types = {1}, .sql = kLabels});
  Monitor m(1);
  // The output is turned on at the motor, not through the window, so the tick has to check the box
  // by itself; the first call of switches() then proves that this sent nothing.
  f.chain().updateMotor(1, [](EmulatedMotor& motor) { motor.outputs[3] = 1; });
  m.window->tick();
  EXPECT_EQ(m.button("chkOutput_2")->text(), "Lamp");
  EXPECT_TRUE(m.button("chkOutput_2")->isChecked());
  // Picks the assignments to outputs, such as O3=0, out of the lines motor 1 received, leaving out
  // queries without an equals sign. It clears the record as well, so each call returns just what
  // was sent since the previous one.
  auto switches = [&] {
    Texts sent;
    for (const std::string& line : f.lines(1))
      if (line.size() > 1 && line[0] == 'O' && line.find('=') != std::string::npos)
        sent.push_back(line);
    f.clearLines();
    return sent;
  };
  EXPECT_EQ(switches(), Texts{});
  QTest::mouseClick(m.button("chkOutput_2"), Qt::LeftButton);
  // The box was checked because output 3 was on, so the click unchecks it and sends a 0.
  EXPECT_EQ(switches(), Texts{"O3=0"});

  // All outputs: No asks once, puts the box back and sends nothing.
  f.ui().queueMessageAnswer(MessageAnswer::No);
  // The answer is queued beforehand because the question is asked and answered inside the click,
  // before mouseClick returns.
  QTest::mouseClick(m.button("chkAllOutputs"), Qt::LeftButton);
  ASSERT_EQ(f.boxes().size(), 1u);
  EXPECT_EQ(f.boxes()[0].text, "Do you really want to turn on all the outputs for MotorX?");
  EXPECT_EQ(f.boxes()[0].title, "Motor Monitor");
  EXPECT_FALSE(m.button("chkAllOutputs")->isChecked());
  EXPECT_EQ(switches(), Texts{});
  // Yes: every one of the ten outputs, the hidden ones of a Drivon motor too.
  f.ui().clearCalls();
  f.ui().queueMessageAnswer(MessageAnswer::Yes);
  QTest::mouseClick(m.button("chkAllOutputs"), Qt::LeftButton);
  EXPECT_EQ(switches(), (Texts{"O1=1", "O2=1", "O3=1", "O4=1", "O5=1", "O6=1", "O7=1", "O8=1",
                               "O9=1", "O10=1"}));
  EXPECT_TRUE(m.button("chkAllOutputs")->isChecked());
  f.ui().clearCalls();
  f.ui().queueMessageAnswer(MessageAnswer::Yes);
  QTest::mouseClick(m.button("chkAllOutputs"), Qt::LeftButton);
  // The Yes before left the box checked, so this click unchecks it and the question changes from
  // "on" to "off".
  EXPECT_EQ(f.boxTexts(), Texts{"Do you really want to turn off all the outputs for MotorX?"});
  EXPECT_EQ(switches().size(), 10u);
}

TEST(MotorMonitor, StopAndResumeUpdates) {
  SlideSettingsFixture f(Start{.motors = 1});
  Monitor m(1);
  QPushButton* update = m.button("chkUpdate");
  EXPECT_TRUE(m.timer()->isActive());
  EXPECT_EQ(m.timer()->interval(), 200);
  // The button is a toggle whose caption names what the next press will do: while updates are
  // stopped it offers to resume them.
  QTest::mouseClick(update, Qt::LeftButton);
  EXPECT_EQ(update->text(), "Resume updates");
  EXPECT_EQ(update->toolTip(), "Click to resume automatic update of status display");
  EXPECT_FALSE(m.timer()->isActive());
  QTest::mouseClick(update, Qt::LeftButton);
  EXPECT_EQ(update->text(), "Stop updates");
  EXPECT_EQ(update->toolTip(), "Click to stop automatic update of status display");
  EXPECT_TRUE(m.timer()->isActive());
}

// A failed update stops the updates and shows them paused, so the stale display does not look
// live; one press resumes.
TEST(MotorMonitor, AMotorThatStopsAnsweringPausesTheMonitor) {
  SlideSettingsFixture f(Start{.motors = 1, .emulated = true, .types = {1}});
  Monitor m(1);
  // A first tick with an answering motor shows that the failure below comes from muting it and not
  // from the setup.
  m.window->tick();
  f.chain().updateMotor(1, [](EmulatedMotor& motor) { motor.mute = true; });
  m.window->tick();
  const std::string log = f.shell().logText();
  const auto first = log.find("Monitor motor status failed! -> ");
  ASSERT_NE(first, std::string::npos) << log;
  // Searching on from just after the first match proves that the failure was logged exactly once.
  EXPECT_EQ(log.find("Monitor motor status failed! -> ", first + 1), std::string::npos);
  EXPECT_TRUE(f.boxes().empty());
  EXPECT_FALSE(m.timer()->isActive());
  QPushButton* update = m.button("chkUpdate");
  // The failure leaves the button in the same state as a user's press would, which is why a single
  // press is enough to resume.
  EXPECT_TRUE(update->isChecked());
  EXPECT_EQ(update->text(), "Resume updates");
  // The motor answers again before the updates are resumed, so a new tick would have no reason to
  // pause them once more.
  f.chain().updateMotor(1, [](EmulatedMotor& motor) { motor.mute = false; });
  QTest::mouseClick(update, Qt::LeftButton);
  EXPECT_TRUE(m.timer()->isActive());
  EXPECT_EQ(update->text(), "Stop updates");
}

TEST(MotorMonitor, DuringAStreamingRunTheTicksSendNothing) {
  testing::ShellFixture fixture;
  fixture.startDirectly({.motors = 3, .emulated = true, .types = {1, 1, 1}});
  Monitor m(2);
  m.window->tick();
  // The starting text differs from the expected empty string, so the comparison below cannot pass
  // if the callback never ran.
  std::string sent = "(not run)";
  const bool streaming =
      testing::duringAStreamedRun(*shell::shellState().linearSlides, fixture.chain(), [&] {
        // Cleared inside the callback, so bytes sent before this moment are not blamed on the
        // three ticks that follow.
        fixture.chain().clearReceived();
        for (int i = 0; i < 3; ++i)
          m.window->tick();
        sent = fixture.chain().receivedBytes();
      });
  EXPECT_TRUE(streaming);
  EXPECT_EQ(sent, "");
  // A tick skipped for the streaming run is no failure: the timer goes on and nothing is logged,
  // so the display can follow the motors again afterwards.
  EXPECT_TRUE(m.timer()->isActive());
  EXPECT_EQ(fixture.logText().find("Monitor motor status failed"), std::string::npos);
}

TEST(MotorMonitor, TheMainWindowOpensItAndUnloadsIt) {
  testing::ShellFixture fixture;
  shell::MainWindow& main = fixture.startDirectly({.motors = 2});
  shell::ScopedWindowRegistration registered(shell::kMotorMonitorWindow.formName,
                                             [](QWidget*) { return new MotorMonitor; });
  QAction* button = main.findChild<QAction*>("tbMotorMonitor");
  ASSERT_NE(button, nullptr);
  button->trigger();
  // The cast gives null both when no window is loaded and when it is of another class, so the
  // assertion covers both cases.
  auto* monitor = dynamic_cast<MotorMonitor*>(shell::loadedWindow(shell::kMotorMonitorWindow));
  ASSERT_NE(monitor, nullptr);
  EXPECT_TRUE(monitor->isVisible());
  EXPECT_EQ(testing::ShellFixture::control<QComboBox>(monitor, "cmbMotors")->currentIndex(), 0);
  // The guard becomes null when the window is destroyed, whereas the plain pointer would be left
  // dangling and could not be tested.
  QPointer<QWidget> guard(monitor);
  main.unloadMotorMonitor();
  // A window released with deleteLater() lives until its deferred delete event is handled. No
  // event loop runs here, so the event is delivered by hand before the guard is checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(guard.isNull());
  EXPECT_EQ(shell::loadedWindow(shell::kMotorMonitorWindow), nullptr);
  EXPECT_TRUE(shell::isStateSaved("MotorMonitorWindowTop"));
}

}  // namespace
}  // namespace tavlo::devices
