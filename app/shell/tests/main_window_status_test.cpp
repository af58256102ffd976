// The main window's motor status panels, configuration changes and the motor-dependent parts
// taken down and built again, offscreen on the shell fixture's direct start: virtual motors, and
// the motor-chain emulator on a pseudo-terminal where the wire matters; the motor monitor as a
// recording stand-in in the window registry.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/profile.h"
#include "app/shell/qt_text.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/status_panels.h"
#include "app/shell/tests/pendant_test_helpers.h"
#include "app/shell/window_registry.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/calibration.h"
#include "library/motorlink/imotor.h"
#include "library/settings/configuration.h"
#include "testsupport/logged_messages.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/streamed_run.h"
#include "testsupport/window_stand_ins.h"

namespace tavlo::shell {
namespace {

using testing::EmulatedMotor;
using testing::ShellFixture;
using Texts = std::vector<std::string>;

QLabel& panel(MainWindow& main, const QString& key) {
  QLabel* found = statusPanel(*main.controls().statusBar, key);
  if (!found) throw std::logic_error("no panel " + key.toStdString());
  return *found;
}

Texts panelKeys(MainWindow& main) {
  Texts keys;
  for (const QString& key : statusPanelKeys(*main.controls().statusBar))
    keys.push_back(utf8(key));
  return keys;
}

korrin::Configuration& configuration() {
  return *shellState().serviceLocator->configuration();
}

void morph(int16_t profile) {
  shellState().profile->morph("frmMain", profile);
}

TEST(MainWindowStatus, EachMotorPanelShowsNameHomedStateAndFamily) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly(
      {.motors = 3,
       .types = {1, 2, 4},
       .names = {"Lift", "Feed", "Turn"},
       .sql = "INSERT INTO Config (keyName, keyValue) VALUES ('simulation_isHomed_1', '-1'), "
              "('simulation_isHomed_3', '1');"});
  const struct {
    const char* key;
    const char* text;
    const char* tip;
    const char* picture;
  } expected[] = {{"motor1", "Lift", "Drivon Lift is homed.", "greenDV"},
                  {"motor2", "Feed", "Vandry Feed is not homed.", "redVD"},
                  {"motor3", "Turn", "Oskel Turn is homed.", "greenOZ"}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.key);
    QLabel& p = panel(main, e.key);
    EXPECT_EQ(p.text(), e.text);
    EXPECT_EQ(p.toolTip(), e.tip);
    EXPECT_EQ(panelPictureKey(p), e.picture);
  }
  // The configured names reach the motors, the axis frames and the homing entries.
  const MainWindowControls& c = main.controls();
  EXPECT_EQ(shellState().linearSlides->motors()->itemAs<korrin::IMotor>(2)->name(), "Feed");
  EXPECT_EQ(c.axis[1].frmInnerAxis->title().toStdString().rfind("Feed", 0), 0u);
  EXPECT_EQ(c.mnuHomeMotorNegative[2]->text(), "Turn - Negative Direction (Default)");
  EXPECT_EQ(c.mnuHomeMotorPositive[2]->text(), "Turn - Positive Direction");

  // A click logs the motor's status and refreshes its panel.
  configuration().storeConfigValue("simulation_isHomed_2", "1");
  QTest::mouseClick(&panel(main, "motor2"), Qt::LeftButton);
  EXPECT_EQ(panel(main, "motor2").toolTip(), "Vandry Feed is homed.");
  EXPECT_EQ(panelPictureKey(panel(main, "motor2")), "greenVD");
  EXPECT_NE(fixture.logText().find("Feed[2] status = "), std::string::npos) << fixture.logText();
  // Clicks on other panels do nothing.
  const std::string before = fixture.logText();
  for (const char* key : {"message", "port", "time"})
    QTest::mouseClick(&panel(main, key), Qt::LeftButton);
  EXPECT_EQ(fixture.logText(), before);

  // A motor without a panel: the failure is logged, nothing else changes.
  main.updateStatusBarPanel(5);
  EXPECT_NE(fixture.logText().find("Can't update status panel -> "), std::string::npos);
}

// On a real chain the update asks the motor ("Rz"); a motor of no known family keeps the panel's
// picture.
TEST(MainWindowStatus, OnARealChainTheUpdateAsksTheMotor) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2, .emulated = true, .types = {1, 0}});
  fixture.chain().updateMotor(1, [](EmulatedMotor& m) {
    m.variables["z"] = "1";
    m.commands.clear();
  });
  fixture.chain().updateMotor(2, [](EmulatedMotor& m) { m.commands.clear(); });
  main.updateStatusBarPanel(1);
  main.updateStatusBarPanel(2);
  EXPECT_EQ(fixture.chain().motor(1).commands, Texts{"Rz"});
  EXPECT_EQ(fixture.chain().motor(2).commands, Texts{"Rz"});
  EXPECT_EQ(panel(main, "motor1").toolTip(), "Drivon Motor1 is homed.");
  EXPECT_EQ(panelPictureKey(panel(main, "motor1")), "greenDV");
  EXPECT_EQ(panel(main, "motor2").toolTip(), "Motor Motor2 is not homed.");
  EXPECT_EQ(panelPictureKey(panel(main, "motor2")), "");
}

TEST(MainWindowStatus, ADoubleClickOnAMotorPanelOpensItsMonitor) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3});
  // Without the monitor window: the refusal is logged.
  QTest::mouseDClick(&panel(main, "motor2"), Qt::LeftButton);
  EXPECT_NE(fixture.logText().find("Can't show the motor monitor -> The motor monitor window is "
                                   "not available in this version."),
            std::string::npos)
      << fixture.logText();

  std::vector<int16_t> inits;
  int made = 0;
  ScopedWindowRegistration monitor(kMotorMonitorWindow.formName, [&](QWidget*) {
    ++made;
    return new testing::RecordingMotorMonitor(inits);
  });
  QTest::mouseDClick(&panel(main, "message"), Qt::LeftButton);
  QTest::mouseDClick(&panel(main, "unit"), Qt::LeftButton);
  EXPECT_EQ(made, 0);
  QTest::mouseDClick(&panel(main, "motor2"), Qt::LeftButton);
  QTest::mouseDClick(&panel(main, "motor3"), Qt::LeftButton);
  EXPECT_EQ(made, 1) << "one monitor";
  EXPECT_EQ(inits, (std::vector<int16_t>{2, 3}));
  ASSERT_NE(loadedWindow(kMotorMonitorWindow), nullptr);
  EXPECT_TRUE(loadedWindow(kMotorMonitorWindow)->isVisible());
}

// While a run streams its samples the link refuses queries: the update leaves the panel and
// neither sends nor logs anything.
TEST(MainWindowStatus, DuringAStreamingRunTheUpdateSendsAndLogsNothing) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3, .emulated = true, .types = {1, 1, 1}});
  testing::MotorChainEmulator& chain = fixture.chain();
  const QString tipBefore = panel(main, "motor1").toolTip();
  std::string sent = "(not run)";
  std::string logBefore, logAfter;
  const bool streaming = testing::duringAStreamedRun(*shellState().linearSlides, chain, [&] {
    logBefore = fixture.logText();
    chain.clearReceived();
    main.updateStatusBarPanel(1);
    sent = chain.receivedBytes();
    logAfter = fixture.logText();
  });
  EXPECT_TRUE(streaming);
  EXPECT_EQ(sent, "");
  EXPECT_EQ(logAfter, logBefore);
  EXPECT_EQ(panel(main, "motor1").toolTip(), tipBefore);
}

TEST(MainWindowStatus, MainAndConfigChangesRefreshUnitAndPortOthersDoNot) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3});
  EXPECT_EQ(panel(main, "unit").text(), "MM") << "the fresh settings' unit";
  EXPECT_EQ(panel(main, "unit").toolTip(), "Displayed measurements are in mm.");
  const struct {
    const char* source;
    const char* unit;
    const char* port;
    const char* unitText;
    const char* unitTip;
    const char* portText;
  } changes[] = {
      {"dataset", "3", "COM7", "MM", "Displayed measurements are in mm.", ""},
      {"bcd", "3", "COM7", "MM", "Displayed measurements are in mm.", ""},
      {"config", "3", "COM7", "INCH", "Displayed measurements are in inches.", "COM7"},
      {"main", "1", "COM2", "DVU", "Displayed measurements are in DrivonUnit.", "COM2"},
      // A unit outside the table leaves the panel; the port still follows.
      {"main", "9", "COM4", "DVU", "Displayed measurements are in DrivonUnit.", "COM4"},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(std::string(c.source) + " unit " + c.unit);
    configuration().storeConfigValue("unit", c.unit);
    configuration().setPortName(c.port);
    configuration().raiseConfigChangedEvent(c.source);
    EXPECT_EQ(panel(main, "unit").text(), c.unitText);
    EXPECT_EQ(panel(main, "unit").toolTip(), c.unitTip);
    EXPECT_EQ(panel(main, "port").text(), c.portText);
    if (*c.portText) {
      EXPECT_EQ(utf8(panel(main, "port").toolTip()),
                "3 Motors are connected to " + std::string(c.portText) + " serial port.");
    }
  }
  // A unit that is no number: a warning, and the port and motor panels still follow.
  configuration().storeConfigValue("unit", "mm");
  configuration().setPortName("COM5");
  configuration().raiseConfigChangedEvent("config");
  EXPECT_EQ(panel(main, "port").text(), "COM5");
  EXPECT_NE(fixture.logText().find("Can't show the changed configuration -> "), std::string::npos);
}

TEST(MainWindowStatus, WithoutMotorsAChangeKeepsThePortTip) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 0});
  const QString tip = panel(main, "port").toolTip();
  configuration().setPortName("COM3");
  configuration().raiseConfigChangedEvent("config");
  EXPECT_EQ(panel(main, "port").text(), "COM3");
  EXPECT_EQ(panel(main, "port").toolTip(), tip);
}

// The motor-dependent parts taken down and built again around an operation that releases the
// motors; the emulated motors receive their stored gains again.
TEST(MainWindowStatus, TheMotorPartsGoAndComeBackWithTheMotors) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly(
      {.motors = 3,
       .emulated = true,
       .types = {1, 1, 1},
       .sql = "UPDATE Motor SET kp = 1, ki = 2, kd = 3, kl = 4, ks = 5, kv = 6, ka = 7, kg = 8;"});
  const MainWindowControls& c = main.controls();
  testing::MotorChainEmulator& chain = fixture.chain();
  c.chkMonitor->setChecked(true);

  morph(ProfileConstants::NOMOTORS_PROFILE);
  EXPECT_EQ(panelKeys(main), (Texts{"time", "db", "port", "unit", "message"}));
  EXPECT_FALSE(c.tpTab->isTabEnabled(kTeachPendantTab));
  EXPECT_FALSE(c.tpTab->isTabEnabled(kMotorTerminalTab));
  EXPECT_EQ(c.tpTab->currentIndex(), kLogsTab);
  EXPECT_FALSE(c.chkMonitor->isChecked());
  EXPECT_FALSE(c.mnuCalibration->menuAction()->isEnabled());

  for (int m = 1; m <= 3; ++m)
    chain.updateMotor(m, [](EmulatedMotor& motor) { motor.commands.clear(); });
  int mainChanges = 0;
  auto counting = configuration().configChanged.connect(
      [&](const std::string& source) { mainChanges += source == "main"; });
  for (int build = 1; build <= 2; ++build) {
    SCOPED_TRACE(build);
    morph(ProfileConstants::YESMOTORS_PROFILE);
    EXPECT_EQ(panelKeys(main),
              (Texts{"time", "db", "port", "unit", "message", "motor1", "motor2", "motor3"}));
    EXPECT_TRUE(c.tpTab->isTabEnabled(kTeachPendantTab));
    EXPECT_TRUE(c.mnuCalibration->menuAction()->isEnabled());
    EXPECT_EQ(mainChanges, build);
    EXPECT_EQ(panel(main, "motor3").text(), "Motor3");
  }
  // Every build sends each motor its eight stored gains and the update (F).
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    const Texts lines = chain.motor(m).commands;
    for (const char* gain : {"KP=", "KI=", "KD=", "KL=", "KS=", "KV=", "KA=", "KG="}) {
      const auto sent = std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind(gain, 0) == 0;
      });
      EXPECT_EQ(sent, 2) << gain;
    }
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "F"), 2);
  }

  // The connection released and made again on a chain with one motor fewer: the third row's
  // parts are hidden, its homing entries too (they stay loaded).
  testing::MotorChainEmulator shorter({.motors = 2});
  morph(ProfileConstants::NOMOTORS_PROFILE);
  korrin::LinearSlides& slides = *shellState().linearSlides;
  slides.closeConnection(9600);
  configuration().setPortName(shorter.portName());
  slides.openConnection(9600, shorter.portName());
  morph(ProfileConstants::YESMOTORS_PROFILE);
  EXPECT_EQ(panelKeys(main), (Texts{"time", "db", "port", "unit", "message", "motor1", "motor2"}));
  EXPECT_TRUE(c.mnuHomeMotorNegative[1]->isVisible());
  ASSERT_NE(c.mnuHomeMotorNegative[2], nullptr);
  EXPECT_FALSE(c.mnuHomeMotorNegative[2]->isVisible());
  EXPECT_FALSE(c.mnuHomeMotorPositive[2]->isVisible());
  EXPECT_FALSE(c.axis[2].frmInnerAxis->isVisibleTo(c.pctTP));
  EXPECT_TRUE(c.axis[1].frmInnerAxis->isVisibleTo(c.pctTP));
  // The chain of three goes away with the test: leave the library on the shorter one.
}

// The motor parts taken down, as the tuning does while the servo gain window is open (which
// invalidates every motor's homing once the Tuner ran): the homing event and a configuration
// change find no motor panel to refresh and log no error; the panels built again show the state.
TEST(MainWindowStatus, WithoutMotorPanelsTheEventsRefreshNoPanelAndLogNoError) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3, .types = {1, 1, 1}});
  auto calibration =
      std::dynamic_pointer_cast<korrin::Calibration>(shellState().serviceLocator->calibration());
  ASSERT_TRUE(calibration->homeMotor(0, -1, false, -1.0, -1.0));
  morph(ProfileConstants::NOMOTORS_PROFILE);
  testing::LoggedMessages logged(*shellState().serviceLocator->log());
  for (int16_t i = 1; i <= 3; ++i)
    calibration->invalidateHoming(i);
  configuration().raiseConfigChangedEvent("main");
  EXPECT_TRUE(logged.containing("Can't update status panel").empty()) << fixture.logText();
  for (const auto& message : logged.all())
    EXPECT_NE(message.level, korrin::LogLevel::Error) << message.text;
  EXPECT_EQ(panelKeys(main), (Texts{"time", "db", "port", "unit", "message"}));

  morph(ProfileConstants::YESMOTORS_PROFILE);
  for (const char* key : {"motor1", "motor2", "motor3"})
    EXPECT_EQ(panelPictureKey(panel(main, key)), "redDV") << key;
}

// Resizing only lays the window out: no configuration-change event, no exchange with the chain.
// The clock shows the time in the user's short format; a format with seconds is kept current
// every second, not only at the minute.
TEST(MainWindowStatus, TheClockKeepsTheSecondsItShowsCurrent) {
  const pendant_tests::ScopedQtLocale locale(QLocale::c());
  ASSERT_TRUE(QLocale().timeFormat(QLocale::ShortFormat).contains('s'));
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 1});
  QLabel& clock = panel(main, "time");
  const QString shown = clock.text();
  EXPECT_EQ(QTime::fromString(shown, QLocale().timeFormat(QLocale::ShortFormat)).isValid(), true)
      << shown.toStdString();
  QDeadlineTimer bound(2500);
  while (clock.text() == shown && !bound.hasExpired())
    QTest::qWait(20);
  EXPECT_NE(clock.text(), shown) << "the seconds did not move on";
}

TEST(MainWindowStatus, ResizingOnlyLaysOut) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2, .emulated = true});
  int changes = 0;
  auto counting = configuration().configChanged.connect([&](const std::string&) { ++changes; });
  fixture.chain().clearReceived();
  for (int i = 0; i < 50; ++i) {
    main.resize(700 + 7 * i, 500 + 3 * i);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(fixture.chain().receivedBytes(), "");
  // At its smallest the window still holds every part.
  main.resize(main.minimumSizeHint());
  QCoreApplication::processEvents();
  EXPECT_GT(main.controls().pctRHS->height(), 0);
}

TEST(MainWindowStatus, EightMotorsScrollInTheTeachPendant) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 8});
  const MainWindowControls& c = main.controls();
  for (int r = 0; r < kAxisRows; ++r)
    EXPECT_TRUE(c.axis[r].frmInnerAxis->isVisibleTo(c.pctTP)) << r;
  EXPECT_EQ(c.axis[7].cmdPositive->text(), "+X8");
  QScrollBar& bar = *c.pctTPOuter->verticalScrollBar();
  EXPECT_GT(bar.maximum(), 0) << "eight rows do not fit";
  bar.setValue(bar.maximum());
  testing::keepScreenshot(main, "main-8-motors-scrolled");
}

}  // namespace
}  // namespace tavlo::shell
