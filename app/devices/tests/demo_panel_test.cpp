// The demo panel on virtual motors and on the motor-chain emulator: unit labels, the dataset and
// point lists, "GO", the status lamp, the jog buttons, a streaming run and a motor that stops
// answering.
#include "app/devices/demo_panel.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <memory>

#include "app/devices/tests/slide_settings_fixture.h"
#include "app/shell/main_window.h"
#include "app/shell/shape_indicator.h"
#include "app/shell/state_settings.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "library/model/measurement.h"
#include "library/motorlink/motor_simulation.h"
#include "library/settings/slide_data.h"
#include "platform/value_rules.h"
#include "testsupport/screenshot.h"
#include "testsupport/streamed_run.h"

namespace tavlo::devices {
namespace {

using testing::EmulatedMotor;
using testing::SlideSettingsFixture;
using Start = SlideSettingsFixture::Options;
using Texts = std::vector<std::string>;

// Dataset 2 "Pallet" with two points (axis values in counts), dataset 3 "Empty" without any.
const std::string kPlant = R"(
INSERT INTO Dataset (datasetKey, datasetName) VALUES (2, 'Pallet'), (3, 'Empty');
INSERT INTO Node (nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey,
                  orderNumber, speed, acceleration, mode) VALUES
  (11, 'Near', 400, 800, 0, 0, 0, 0, 0, 0, 0, 2, 1, 10, 10, 0),
  (12, 'Far', 4000, 8000, 0, 0, 0, 0, 0, 0, 0, 2, 2, 10, 10, 0);
)";

// Puts a bar after each line, the last one included, so an empty list gives an empty string. It
// only feeds failure messages.
std::string join(const Texts& lines) {
  std::string text;
  for (const std::string& line : lines)
    text += line + "|";
  return text;
}

// Owns one shown panel. Each test builds it after its fixture, because the panel opens on the
// settings and motors the fixture has set up. Being declared later, it is also destroyed first,
// while these still exist.
struct Panel {
  std::unique_ptr<DemoPanel> window = std::make_unique<DemoPanel>();
  Panel() { window->show(); }
  template <class T>
  T* control(const QString& name) const {
    return testing::ShellFixture::control<T>(window.get(), name);
  }
  QString text(const QString& label) const { return control<QLabel>(label)->text(); }
  uint32_t lamp() const { return control<shell::ShapeIndicator>("shpStatus")->fillColor(); }
  // Gives null if the window has no such child. The tests use the result unchecked, so the name
  // must match the panel's object name.
  QTimer* statusTimer() const { return window->findChild<QTimer*>("tmrStatus"); }
  // Works by text, so the entry must already be in the list: findText gives -1 for an unknown one,
  // which clears the selection. Choosing the current entry again changes no index and so triggers
  // no index-change signal.
  void choose(const QString& list, const QString& entry) const {
    auto* combo = control<QComboBox>(list);
    combo->setCurrentIndex(combo->findText(entry));
  }
};

TEST(DemoPanel, UnitLabelsFollowTheDisplayUnit) {
  struct Case {
    int16_t unit;
    QString position, velocity, acceleration;
  };
  // With dvu the velocity and acceleration labels repeat the bare unit, without "/s" or "/s^2".
  for (const Case& c : {Case{korrin::Units::mm, "mm", "mm/s", "mm/s^2"},
                        Case{korrin::Units::Inch, "inch", "inch/s", "inch/s^2"},
                        Case{korrin::Units::dvu, "dvu", "dvu", "dvu"}}) {
    SlideSettingsFixture f(Start{.motors = 2, .types = {1, 1}});
    // The unit is set before the panel exists, so the case checks the labels as they stand on
    // opening. A fresh fixture for each unit keeps the cases apart.
    f.configuration().setUnit(c.unit);
    Panel p;
    EXPECT_EQ(p.text("lblPositionUnit1"), c.position) << c.unit;
    EXPECT_EQ(p.text("lblPositionUnit2"), c.position) << c.unit;
    EXPECT_EQ(p.text("lblVelocityUnit"), c.velocity) << c.unit;
    EXPECT_EQ(p.text("lblAccelerationUnit"), c.acceleration) << c.unit;
  }
}

TEST(DemoPanel, DatasetsListTheirPointsAndGoNeedsOne) {
  SlideSettingsFixture f(Start{.motors = 2, .types = {1, 1}, .sql = kPlant});
  Panel p;
  auto* datasets = p.control<QComboBox>("cmbDatasets");
  // kPlant adds only two datasets, so at least one more entry is expected in the list.
  ASSERT_GE(datasets->count(), 3);
  EXPECT_EQ(p.window->windowTitle(), "ZEQ Demo Cell");
  EXPECT_EQ(p.statusTimer()->interval(), 20);
  EXPECT_TRUE(p.statusTimer()->isActive());
  for (const char* slider : {"sldPercentageSpeed", "sldPercentageAcceleration"}) {
    auto* s = p.control<QSlider>(slider);
    // Range, steps and start value go into one string, so a failure shows all five. The page step
    // of 5 and the value of 10 are what the tooltip checks below build on.
    EXPECT_EQ(QString("%1 %2 %3 %4 %5")
                  .arg(s->minimum())
                  .arg(s->maximum())
                  .arg(s->singleStep())
                  .arg(s->pageStep())
                  .arg(s->value()),
              "0 100 1 5 10");
  }
  p.choose("cmbDatasets", "Pallet");
  auto* points = p.control<QComboBox>("cmbPoints");
  EXPECT_EQ(points->count(), 2);
  EXPECT_EQ(points->itemText(0) + "," + points->itemText(1), "Near,Far");
  // Filling the list also selects its first point, which is why "GO" is enabled without a further
  // choice.
  EXPECT_EQ(points->currentIndex(), 0);
  EXPECT_TRUE(p.control<QPushButton>("cmdGo")->isEnabled());
  p.choose("cmbDatasets", "Empty");
  // The same combo box is read again, so a change of dataset has to empty and refill it, not
  // replace it.
  EXPECT_EQ(points->count(), 0);
  EXPECT_FALSE(p.control<QPushButton>("cmdGo")->isEnabled());

  auto* speed = p.control<QSlider>("sldPercentageSpeed");
  // Runs the slider's own page step: 10 + 5 gives 15. The single step down on the other slider
  // gives 10 - 1 = 9.
  speed->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(speed->toolTip(), "V = 15%");
  auto* acceleration = p.control<QSlider>("sldPercentageAcceleration");
  acceleration->triggerAction(QAbstractSlider::SliderSingleStepSub);
  EXPECT_EQ(acceleration->toolTip(), "A = 9%");
}

TEST(DemoPanel, GoRunsTheLineAtTheSlidersShareOfMotorOnesSlide) {
  // The slide's limit is 80 mm/s and the speed slider opens at 10 %, so the line should run at 8
  // mm/s. Motor 1 starts at 200 and motor 2 at 600 counts, each 200 short of "Near" at 400 and
  // 800.
  SlideSettingsFixture f(Start{.motors = 2,
                               .types = {1, 1},
                               .role = korrin::UserRoles::DEVELOPER,
                               .sql = kPlant + "UPDATE Slide SET maxSpeed = 80 WHERE model = "
                                               "'Fixture1';"});
  // Near the point, so that the line at 8 mm/s is short.
  for (int m = 1; m <= 2; ++m)
    dynamic_cast<korrin::MotorSimulation&>(f.motor(m)).setRealTimePosition(m * 400 - 200);
  Panel p;
  p.choose("cmbDatasets", "Pallet");
  p.window->statusTick();
  // The positions are checked below without any wait, so the click has to return only after the
  // line has ended.
  QTest::mouseClick(p.control<QPushButton>("cmdGo"), Qt::LeftButton);
  const auto slide = f.configuration().slideOfMotor(1);
  // Converts the expected 8 mm/s to motor units with the pitch and motor type of motor 1's slide,
  // the same slide whose limit the percentage refers to.
  const double speed = shell::shellState().serviceLocator->measurement()->getVelocity(
      korrin::Units::mm, korrin::Units::KORRIN, 8, slide->pitch(), slide->motorType());
  const std::string log = f.shell().logText();
  EXPECT_NE(log.find("drawLine : toNode = "), std::string::npos) << log;
  // The leading space and the trailing comma fence the number in, so a longer number that merely
  // starts with the same digits does not match.
  EXPECT_NE(log.find(" maxSpeed = " + tavlo::doubleToText(speed) + ","), std::string::npos) << log;
  EXPECT_EQ(log.find("Got error while going to point"), std::string::npos) << log;
  EXPECT_EQ(f.motor(1).position(), 400);
  EXPECT_EQ(f.motor(2).position(), 800);
  // The labels are read after a fresh status step, which brings in the new positions: 400 counts /
  // 4000 * 10 mm = 1 mm, and 800 counts give 2 mm. Label suffixes count from 0, motors from 1.
  p.window->statusTick();
  // In millimetres: 4000 counts a turn of a 10 mm pitch.
  EXPECT_EQ(p.text("lblPosition_0") + " " + p.text("lblPosition_1"), "1 2");

  // At 0 % the line cannot run: the failure is logged and nothing moves.
  p.control<QSlider>("sldPercentageSpeed")->setValue(0);
  // "Far" lies at 4000 and 8000, away from where the motors stand. With "Near" still chosen,
  // unchanged positions would not prove that nothing moved.
  p.choose("cmbPoints", "Far");
  QTest::mouseClick(p.control<QPushButton>("cmdGo"), Qt::LeftButton);
  // The same text was absent after the first run, so finding it now ties it to this click.
  EXPECT_NE(f.shell().logText().find("Got error while going to point -> "), std::string::npos)
      << f.shell().logText();
  EXPECT_EQ(f.motor(1).position(), 400);
  EXPECT_EQ(f.motor(2).position(), 800);
  EXPECT_TRUE(f.boxes().empty());
}

// Motor 1 named X, motor 2 named Y, both homed, still, within limits and with the servo on until
// a case changes them.
void setMotor(SlideSettingsFixture& f, int motor, int32_t bits, bool homed) {
  // The bits replace the whole status word and are not merged into it, so each call must give the
  // motor's full state and nothing lingers from the case before.
  f.chain().updateMotor(motor, [&](EmulatedMotor& m) {
    m.statusBits = bits;
    m.variables["z"] = homed ? "1" : "0";
  });
}

TEST(DemoPanel, TheLampNamesTheFirstMotorThatIsNotReady) {
  SlideSettingsFixture f(Start{.motors = 2, .emulated = true, .types = {1, 1}});
  Panel p;
  // With the timer off, only the explicit calls of statusTick talk to the chain, so the recorded
  // lines belong to a known step.
  p.statusTimer()->stop();
  struct Case {
    int32_t bits1;
    bool homed1;
    int32_t bits2;
    bool homed2;
    uint32_t lamp;
    QString message;
  };
  // Several cases set two conditions at once to pin which one is reported. Motion of motor 1 hides
  // an unhomed motor 2; a missing home position hides the negative limit; the positive limit (bit
  // 9) hides a position error (bit 5), which in turn hides the servo being off (bit 7).
  const std::vector<Case> cases{
      {0, true, 0, true, DemoPanel::kReadyColor, "Ready"},
      {1 << 0, true, 0, false, DemoPanel::kMovingColor, "Motors are moving."},
      {0, true, 0, false, DemoPanel::kFaultColor, "MotorY is not homed."},
      {1 << 10, false, 0, true, DemoPanel::kFaultColor, "MotorX is not homed."},
      {1 << 10, true, 0, true, DemoPanel::kFaultColor, "MotorX is touching the negative limit."},
      {1 << 9 | 1 << 5, true, 0, true, DemoPanel::kFaultColor,
       "MotorX is touching the positive limit."},
      {1 << 5 | 1 << 7, true, 0, true, DemoPanel::kFaultColor, "MotorX has position error."},
      {0, true, 1 << 7, true, DemoPanel::kFaultColor, "MotorY has servo turned off."},
  };
  for (const Case& c : cases) {
    setMotor(f, 1, c.bits1, c.homed1);
    setMotor(f, 2, c.bits2, c.homed2);
    f.clearLines();
    p.window->statusTick();
    EXPECT_EQ(p.lamp(), c.lamp) << c.message.toStdString();
    EXPECT_EQ(p.text("lblStatus"), c.message);
  }
  // A fault on motor 1 ends the status step: motor 2 gives its position only.
  setMotor(f, 1, 1 << 5, true);
  // Motor 2 gets a fault of its own, so the message shows that the step stopped at motor 1.
  setMotor(f, 2, 0, false);
  f.clearLines();
  p.window->statusTick();
  EXPECT_EQ(p.text("lblStatus"), "MotorX has position error.");
  // Compares the full list, so any further question to motor 2, such as one about its status or
  // homing, fails the test.
  EXPECT_EQ(f.lines(2), Texts{"RP"});
  testing::keepScreenshot(*p.window, "demo-panel-red-lamp");
  setMotor(f, 2, 0, true);
  setMotor(f, 1, 0, true);
  p.window->statusTick();
  testing::keepScreenshot(*p.window, "demo-panel-green-lamp");
}

TEST(DemoPanel, AMotorThatStopsAnsweringStopsTheStatusUpdates) {
  SlideSettingsFixture f(Start{.motors = 2, .emulated = true, .types = {1, 1}});
  Panel p;
  // Muted only once the panel is open, so that the failure falls in the status step and not in the
  // opening.
  f.chain().updateMotor(2, [](EmulatedMotor& m) { m.mute = true; });
  p.window->statusTick();
  EXPECT_FALSE(p.statusTimer()->isActive());
  EXPECT_EQ(p.lamp(), DemoPanel::kFaultColor);
  EXPECT_TRUE(p.text("lblStatus").startsWith("Status updates stopped -> "))
      << p.text("lblStatus").toStdString();
  const std::string log = f.shell().logText();
  const auto first = log.find("Status updates stopped -> ");
  // Must abort here: npos + 1 wraps to 0, so the search for a second entry would start from the
  // beginning, find nothing and pass.
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_EQ(log.find("Status updates stopped -> ", first + 1), std::string::npos) << log;
  // Reopened, the panel updates again.
  f.chain().updateMotor(2, [](EmulatedMotor& m) { m.mute = false; });
  // The first panel is still open with its timer stopped. The new one has its own timer, so the
  // stop must not carry over to other windows.
  Panel again;
  EXPECT_TRUE(again.statusTimer()->isActive());
}

// The button suffix counts from 0, so cmdPositive_1 drives motor 2 and cmdNegative_0 motor 1. A
// release straight after the press sends the step P=100; a press that outlasts tmrJog starts a run
// that lasts until the release.
TEST(DemoPanel, JogButtonsTapAndHold) {
  SlideSettingsFixture f(Start{.motors = 2, .emulated = true, .types = {1, 1}});
  Panel p;
  p.statusTimer()->stop();
  auto* positive = p.control<QPushButton>("cmdPositive_1");
  f.clearLines();
  QTest::mousePress(positive, Qt::LeftButton);
  QTest::mouseRelease(positive, Qt::LeftButton);
  const Texts tap = f.lines(2);
  EXPECT_NE(std::find(tap.begin(), tap.end(), "P=100"), tap.end()) << join(tap);
  EXPECT_TRUE(f.lines(1).empty());

  f.clearLines();
  auto* negative = p.control<QPushButton>("cmdNegative_0");
  QTest::mousePress(negative, Qt::LeftButton);
  auto* jogTimer = p.window->findChild<QTimer*>("tmrJog");
  // Keeps the event loop turning while the button stays down, since the timer cannot fire
  // otherwise. It goes on as soon as the timer has run out, and gives up after 10 seconds.
  QTRY_VERIFY_WITH_TIMEOUT(!jogTimer->isActive(), 10000);
  QApplication::processEvents();
  const Texts hold = f.lines(1);
  // The motor runs towards its far end until the release stops it.
  EXPECT_NE(std::find(hold.begin(), hold.end(), "G"), hold.end()) << join(hold);
  // Drops the lines of the running jog, so that the stop is the one line the release may send.
  f.clearLines();
  QTest::mouseRelease(negative, Qt::LeftButton);
  EXPECT_EQ(f.lines(1), Texts{"X"});
}

TEST(DemoPanel, WhileARunStreamsTheLampSaysMovingWithoutAsking) {
  testing::ShellFixture fixture;
  fixture.startDirectly({.motors = 3, .emulated = true, .types = {1, 1, 1}});
  Panel p;
  p.statusTimer()->stop();
  // A starting text that differs from the expected empty string: if the callback never ran, the
  // comparison below would fail instead of passing by default.
  std::string sent = "(not run)";
  const bool streaming =
      testing::duringAStreamedRun(*shell::shellState().linearSlides, fixture.chain(), [&] {
        // The streamed run has sent bytes of its own by now. Clearing right before the step leaves
        // only what the panel sends.
        fixture.chain().clearReceived();
        p.window->statusTick();
        sent = fixture.chain().receivedBytes();
        testing::keepScreenshot(*p.window, "demo-panel-yellow-lamp");
      });
  EXPECT_TRUE(streaming);
  EXPECT_EQ(sent, "");
  // Read after the run, yet still the state set during it, because the stopped timer allows no
  // later step to repaint the lamp.
  EXPECT_EQ(p.lamp(), DemoPanel::kMovingColor);
  EXPECT_EQ(p.text("lblStatus"), "Motors are moving.");
}

TEST(DemoPanel, TheCompanyButtonOfZeqOpensItOnce) {
  testing::ShellFixture fixture;
  shell::MainWindow& main = fixture.startDirectly({.motors = 2, .company = "zeq"});
  // Has to be in place before the button is triggered, since it supplies the function that creates
  // the panel for this window.
  shell::ScopedWindowRegistration registered(shell::kZeqWindow.formName,
                                             [](QWidget*) { return new DemoPanel; });
  QAction* company = main.findChild<QAction*>("tbCompany");
  ASSERT_NE(company, nullptr);
  company->trigger();
  auto* panel = dynamic_cast<DemoPanel*>(shell::loadedWindow(shell::kZeqWindow));
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  company->trigger();
  // The same pointer shows that the second trigger reused the open window instead of creating
  // another.
  EXPECT_EQ(shell::loadedWindow(shell::kZeqWindow), panel);
  panel->close();
  // An object given to deleteLater goes only when its deferred-delete event is handled, and no
  // event loop runs here. Sending these events by hand completes the deletion before the window is
  // looked up again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(shell::loadedWindow(shell::kZeqWindow), nullptr);
  EXPECT_TRUE(shell::isStateSaved("ZEQWindowTop"));
}

}  // namespace
}  // namespace tavlo::devices
