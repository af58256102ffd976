// The main window's chain repair ("Diagnostics") and the release of the connection, offscreen on
// the shell fixture's direct start with the motor-chain emulator on a pseudo-terminal.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/qt_text.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/status_panels.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "testsupport/logged_messages.h"
#include "testsupport/motor_wait_clock.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using namespace std::chrono_literals;
using testing::EmulatedMotor;
using testing::ShellFixture;
using Texts = std::vector<std::string>;

Texts panelKeys(MainWindow& main) {
  Texts keys;
  for (const QString& key : statusPanelKeys(*main.controls().statusBar))
    keys.push_back(utf8(key));
  return keys;
}

QString statusMessage(MainWindow& main) {
  return statusPanel(*main.controls().statusBar, "message")->text();
}

QAction& entry(MainWindow& main, const char* name) {
  QAction* action = main.findChild<QAction*>(name);
  if (!action) throw std::logic_error(std::string("no entry ") + name);
  return *action;
}

// The toolbar's button of an entry, as the user clicks it.
QToolButton& button(MainWindow& main, const char* key) {
  auto* tool =
      qobject_cast<QToolButton*>(main.controls().tbMain->widgetForAction(&entry(main, key)));
  if (!tool) throw std::logic_error(std::string("no button ") + key);
  return *tool;
}

void clickDiagnostics(MainWindow& main) {
  QToolButton& diagnostics = button(main, "tbDiagnostics");
  QTest::mouseClick(&diagnostics, Qt::LeftButton, {}, QPoint(4, diagnostics.height() / 2));
}

// Where each text first stands in the log, in the order given; npos for a missing one.
std::vector<size_t> positions(const std::string& log, const Texts& texts) {
  std::vector<size_t> at;
  for (const std::string& text : texts)
    at.push_back(log.find(text));
  return at;
}

const Texts kAllPanels = {"time", "db", "port", "unit", "message", "motor1", "motor2"};
const Texts kNoMotorPanels = {"time", "db", "port", "unit", "message"};

// The fixture's chain of two motors, every motor wait on a clock that steps fast, the motion
// run a thousand times faster than real time.
struct DiagnosticsFixture {
  ShellFixture shell;
  testing::ScopedMotorWaitClock clock{50ms};
  MainWindow& main = shell.startDirectly({.motors = 2, .emulated = true, .types = {1, 1}});
  testing::LoggedMessages logged{*shellState().serviceLocator->log()};
  DiagnosticsFixture() { shell.chain().setTimeScale(1000); }
  // The levels of the messages that hold the text.
  std::vector<int16_t> levels(const std::string& text) const {
    std::vector<int16_t> found;
    for (const auto& message : logged.containing(text))
      found.push_back(message.level);
    return found;
  }
};

TEST(MainWindowDiagnostics, ARepairThatWorksBuildsTheMotorPartsAgain) {
  DiagnosticsFixture f;
  clickDiagnostics(f.main);
  const std::string log = f.shell.logText();
  const std::vector<size_t> at = positions(
      log,
      {"Performing Diagnostics...", "Running diagnostics first time...", "Diagnostics succeeded."});
  for (size_t i = 0; i < at.size(); ++i) {
    ASSERT_NE(at[i], std::string::npos) << i << "\n" << log;
    if (i > 0) {
      EXPECT_LT(at[i - 1], at[i]) << i;
    }
  }
  EXPECT_EQ(log.find("Running diagnostics second time..."), std::string::npos);
  EXPECT_EQ(f.levels("Performing Diagnostics..."), std::vector<int16_t>{korrin::LogLevel::info});
  EXPECT_EQ(f.levels("Diagnostics succeeded."), std::vector<int16_t>{korrin::LogLevel::info});
  EXPECT_EQ(statusMessage(f.main), "Diagnostics succeeded.");
  EXPECT_EQ(panelKeys(f.main), kAllPanels);
  EXPECT_TRUE(f.main.controls().tpTab->isTabEnabled(kTeachPendantTab));
  EXPECT_TRUE(entry(f.main, "tbDiagnostics").isEnabled());
}

// No motor of the chain answers after the failed repair: the window stays without motors.
TEST(MainWindowDiagnostics, ASilentChainLeavesTheWindowWithoutMotors) {
  DiagnosticsFixture f;
  for (int m = 1; m <= 2; ++m)
    f.shell.chain().updateMotor(m, [](EmulatedMotor& motor) { motor.mute = true; });
  clickDiagnostics(f.main);
  const std::string log = f.shell.logText();
  EXPECT_NE(log.find("Auto Diagnostics failed to fix the problem after 3 tries!"),
            std::string::npos);
  EXPECT_NE(log.find("Diagnostics failed."), std::string::npos) << log;
  EXPECT_EQ(log.find("Diagnostics succeeded."), std::string::npos);
  EXPECT_EQ(f.levels("Diagnostics failed."), std::vector<int16_t>{korrin::LogLevel::Error});
  EXPECT_EQ(statusMessage(f.main), "Diagnostics failed.");
  const MainWindowControls& c = f.main.controls();
  EXPECT_TRUE(c.tmrStatusDisplay->isActive());
  EXPECT_EQ(c.tmrStatusDisplay->interval(), 30000);
  EXPECT_EQ(panelKeys(f.main), kNoMotorPanels);
  EXPECT_FALSE(c.tpTab->isTabEnabled(kTeachPendantTab));
  EXPECT_FALSE(c.tpTab->isTabEnabled(kMotorTerminalTab));
  EXPECT_TRUE(entry(f.main, "tbDiagnostics").isEnabled());
}

// A repair that cannot mend a motor that ignores moves fails, but both motors still answer: the
// window is built again for them.
TEST(MainWindowDiagnostics, AFailedRepairBuildsTheWindowForTheMotorsThatAnswer) {
  DiagnosticsFixture f;
  f.shell.chain().updateMotor(2, [](EmulatedMotor& motor) { motor.ignoresMotion = true; });
  clickDiagnostics(f.main);
  const std::string log = f.shell.logText();
  EXPECT_NE(log.find("Auto Diagnostics failed to fix the problem after 3 tries!"),
            std::string::npos)
      << log;
  EXPECT_EQ(f.levels("Diagnostics failed."), std::vector<int16_t>{korrin::LogLevel::Error});
  EXPECT_EQ(statusMessage(f.main), "Diagnostics failed.");
  EXPECT_EQ(panelKeys(f.main), kAllPanels);
  EXPECT_TRUE(f.main.controls().tpTab->isTabEnabled(kTeachPendantTab));
  EXPECT_TRUE(f.main.controls().tpTab->isTabEnabled(kMotorTerminalTab));
}

// Virtual mode: the simulated motors (the fresh settings file's cylinders) answer the health
// check as healthy motors do, so the first check passes and the motor parts come back.
TEST(MainWindowDiagnostics, InVirtualModeTheRepairPassesAndTheMotorsComeBack) {
  ShellFixture shell;
  // Homed, so that no start position lies near a limit switch.
  MainWindow& main = shell.startDirectly(
      {.motors = 2,
       .sql = "INSERT INTO Config (keyName, keyValue) VALUES ('simulation_isHomed_1', '-1'), "
              "('simulation_isHomed_2', '-1');"});
  clickDiagnostics(main);
  const std::string log = shell.logText();
  EXPECT_NE(log.find("Motors are working ok. Diagnostics is successful."), std::string::npos)
      << log;
  EXPECT_EQ(log.find("Got error while checking health of motor"), std::string::npos) << log;
  EXPECT_NE(log.find("Diagnostics succeeded."), std::string::npos);
  EXPECT_EQ(statusMessage(main), "Diagnostics succeeded.");
  EXPECT_EQ(panelKeys(main), kAllPanels);
  EXPECT_TRUE(main.controls().tpTab->isTabEnabled(kTeachPendantTab));
}

// A failure on the way (here the profile that shapes the window is gone) is logged with its
// number, source and help context; the button is available again.
TEST(MainWindowDiagnostics, AFailureOnTheWayIsLoggedWithItsNumber) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2});
  testing::LoggedMessages logged(*shellState().serviceLocator->log());
  const auto profile = std::exchange(shellState().profile, nullptr);
  clickDiagnostics(main);
  shellState().profile = profile;
  const auto errors = logged.containing("Diagnostics Error -> ");
  ASSERT_EQ(errors.size(), 1u) << fixture.logText();
  EXPECT_EQ(errors[0].level, korrin::LogLevel::Error);
  const std::string& text = errors[0].text;
  EXPECT_NE(text.find(" Code = 91 Source = "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with(" HelpContext = 0")) << text;
  EXPECT_TRUE(logged.containing("Diagnostics failed.").empty());
  EXPECT_TRUE(entry(main, "tbDiagnostics").isEnabled());
}

// The repair keeps events flowing: the Stop button works during it, and the Diagnostics button
// (its drop-down too) cannot start a second repair meanwhile.
TEST(MainWindowDiagnostics, DuringTheRepairStopWorksAndDiagnosticsIsRefused) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "run to its end");
    DiagnosticsFixture f;
    // Motor 1's first move never ends, so the repair waits (on the stepping clock) for it.
    f.shell.chain().updateMotor(1, [](EmulatedMotor& m) { m.trajectoryStuck = true; });
    bool enabledDuring = true;
    bool arrowEnabledDuring = true;
    int clicksDuring = 0;
    f.clock.onReading([&](int reading, auto) {
      if (reading != 5) return;
      // A timer's click, as a user's click arrives while the repair runs.
      QTimer::singleShot(0, [&] {
        enabledDuring = entry(f.main, "tbDiagnostics").isEnabled();
        arrowEnabledDuring = button(f.main, "tbDiagnostics").isEnabled() &&
                             entry(f.main, "tbReleaseConnection").isEnabled();
        ++clicksDuring;
        clickDiagnostics(f.main);
        if (stop) QTest::mouseClick(&button(f.main, "tbStop"), Qt::LeftButton);
      });
    });
    clickDiagnostics(f.main);
    f.clock.onReading({});
    ASSERT_EQ(clicksDuring, 1);
    EXPECT_FALSE(enabledDuring);
    EXPECT_FALSE(arrowEnabledDuring);
    const std::string log = f.shell.logText();
    size_t starts = 0;
    for (size_t at = log.find("Performing Diagnostics..."); at != std::string::npos;
         at = log.find("Performing Diagnostics...", at + 1))
      ++starts;
    EXPECT_EQ(starts, 1u) << "one repair";
    if (stop) {
      EXPECT_NE(log.find("The chain repair was stopped."), std::string::npos) << log;
      EXPECT_EQ(statusMessage(f.main), "Diagnostics failed.");
    }
    // Stopped or not, the motors still answer: the window is built for them again.
    EXPECT_EQ(panelKeys(f.main), kAllPanels);
    EXPECT_TRUE(entry(f.main, "tbDiagnostics").isEnabled());
    EXPECT_TRUE(button(f.main, "tbDiagnostics").isEnabled());
  }
}

TEST(MainWindowDiagnostics, ReleasingTheConnectionFreesThePort) {
  DiagnosticsFixture f;
  testing::MotorChainEmulator& chain = f.shell.chain();
  chain.clearReceived();
  entry(f.main, "tbReleaseConnection").trigger();
  EXPECT_NE(chain.receivedBytes().find("BAUD9600"), std::string::npos) << chain.receivedBytes();
  EXPECT_NE(f.shell.logText().find("Releasing connection on port " + chain.portName()),
            std::string::npos)
      << f.shell.logText();
  EXPECT_EQ(panelKeys(f.main), kNoMotorPanels);
  // The port is free for another program.
  const int fd = ::open(chain.portName().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  EXPECT_GE(fd, 0) << chain.portName();
  if (fd >= 0) ::close(fd);
  // The repair opens it again (what the status bar advises after a tool that did not start).
  clickDiagnostics(f.main);
  EXPECT_EQ(statusMessage(f.main), "Diagnostics succeeded.");
  EXPECT_EQ(panelKeys(f.main), kAllPanels);
}

// The drop-down of the Diagnostics button, for a person to look at.
TEST(MainWindowDiagnostics, TheDropDownOffersReleaseConnection) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2});
  QMenu* menu = entry(main, "tbDiagnostics").menu();
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (const QAction* action : menu->actions())
    captions << action->text();
  EXPECT_EQ(captions, QStringList{"Release Connection"});
  QToolButton& diagnostics = button(main, "tbDiagnostics");
  menu->popup(diagnostics.mapToGlobal(QPoint(0, diagnostics.height())));
  QApplication::processEvents();
  if (!testing::screenshotFolder().isEmpty()) {
    QPixmap scene = main.grab();
    QPainter painter(&scene);
    painter.drawPixmap(main.mapFromGlobal(menu->pos()), menu->grab());
    painter.end();
    scene.save(testing::screenshotFolder() + "/main-diagnostics-dropdown.png");
  }
  menu->hide();
}

}  // namespace
}  // namespace tavlo::shell
