// The outside tools launcher with a stub tool in a temporary utils folder and the motor-chain
// emulator on a pseudo-terminal as the configured port: the link is released while the tool
// runs and reopened at its earlier rate after the tool has run (it stays closed when the tool
// did not start), the windows' timers keep ticking meanwhile, failures reach the main window's
// status bar, and exitTool ends only the tool it started.
#include "app/shell/tools.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <filesystem>

#include "app/shell/main_window.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "library/settings/configuration.h"
#include "platform/member_table.h"
#include "platform/ui/qt_ui_services.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

// Whether another process holds the serial device's lock (the library's open link holds it).
bool deviceLocked(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return locked;
}

class ToolsTest : public ::testing::Test {
 protected:
  ToolsTest() : previousUi(tavlo::uiServices()) {
    fixture.setUpShellState();
    // Tools start real processes.
    tavlo::setUiServices(std::make_shared<tavlo::QtUiServices>());
    slides().databaseRelatedInit("data.mdb");
    fixture.library().library().configuration()->setPortName(chain.portName());
    slides().openConnection(9600, chain.portName());
    slides().getCommunication()->setBaudRate(38400);
    main = new MainWindow;
    main->show();
    stub = QCoreApplication::applicationDirPath().toStdString() + "/tavlo_stub_tool";
    report = fixture.file("stub-report");
    hold = fixture.file("stub-hold");
    qputenv("TAVLO_STUB_DEVICE", QByteArray::fromStdString(chain.portName()));
    qputenv("TAVLO_STUB_REPORT", QByteArray::fromStdString(report));
    qputenv("TAVLO_STUB_HOLD", QByteArray::fromStdString(hold));
  }
  ~ToolsTest() override {
    delete main;
    slides().Class_Terminate();
    tavlo::setUiServices(previousUi);
    for (const char* name : {"TAVLO_STUB_DEVICE", "TAVLO_STUB_REPORT", "TAVLO_STUB_HOLD"})
      qunsetenv(name);
  }
  korrin::LinearSlides& slides() { return *shellState().linearSlides; }
  // Places the stub as the tuning utility.
  std::string installTuner() {
    const std::string utils = fixture.file("utils");
    std::filesystem::create_directories(utils);
    std::filesystem::copy_file(stub, utils + "/Tuner");
    return utils + "/Tuner";
  }
  QString statusText() { return main->statusBar()->findChild<QLabel*>("message")->text(); }
  std::string reported() { return testing::TempLibrary::readAll(report); }
  void expectReopenedAt38400() {
    EXPECT_EQ(slides().currentBaudRate(), 38400);
    EXPECT_EQ(chain.portBaudRate(), 38400);
    EXPECT_TRUE(deviceLocked(chain.portName()));
  }

  std::shared_ptr<tavlo::UiServices> previousUi;
  ShellFixture fixture;
  testing::MotorChainEmulator chain{{.motors = 2}};
  MainWindow* main = nullptr;
  std::string stub, report, hold;
  Tools tools;
};

TEST_F(ToolsTest, TheToolGetsThePortAndTheLinkComesBackAtItsRate) {
  const std::string tuner = installTuner();
  // A window's 10 ms timer keeps ticking while the tool runs; after ten ticks it lets the
  // tool end.
  int ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (++ticks == 10) std::ofstream(hold) << "end";
  });
  timer.start();
  main->displayMessage("", std::nullopt, false);
  EXPECT_TRUE(tools.launchTool(ToolIDs::TUNER_TOOL));
  EXPECT_GE(ticks, 10);
  // The stub opened and locked the device itself: the link had released it.
  EXPECT_EQ(reported(), "opened");
  expectReopenedAt38400();
  EXPECT_NE(fixture.logText().find("Launching Tool (" + tuner + ")"), std::string::npos);
  EXPECT_EQ(statusText(), "");
}

// A tool that does not start leaves the motor connection closed, and the status bar says why,
// that it is closed and how to open it again.
TEST_F(ToolsTest, AToolThatDidNotStartLeavesTheLinkClosedAndSaysSo) {
  struct Case {
    const char* name;
    int16_t toolID;
    std::string netEditCommand;
    QString failure;
  };
  const std::string missing = fixture.file("utils") + "/Tuner";
  std::ofstream(hold) << "end";
  const Case cases[] = {
      {"missing tuner", ToolIDs::TUNER_TOOL, "",
       QString::fromStdString("File not found: " + missing)},
      {"network tool without its setting", ToolIDs::NETEDIT_TOOL, "",
       "No program is set for the tool"},
      {"unknown tool", 7, "", "No program is set for the tool"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    slides().openConnection(38400, chain.portName());
    main->displayMessage("", std::nullopt, false);
    saveState(Tools::kNetEditCommandKey, c.netEditCommand);
    EXPECT_FALSE(tools.launchTool(c.toolID));
    EXPECT_EQ(statusText(), c.failure + " - " + Tools::kConnectionClosedText);
    EXPECT_EQ(slides().motors()->count(), 0);
    EXPECT_FALSE(deviceLocked(chain.portName())) << "the port stays free";
    EXPECT_EQ(chain.portBaudRate(), 9600);
  }
  main->resize(900, 500);
  testing::keepScreenshot(*main, "tools-connection-closed");
  EXPECT_EQ(QString(Tools::kConnectionClosedText),
            "The motor connection is closed: press Diagnostics to open it again.");
}

TEST_F(ToolsTest, AToolThatRanGivesTheLinkBack) {
  std::ofstream(hold) << "end";
  main->displayMessage("", std::nullopt, false);
  saveState(Tools::kNetEditCommandKey, stub);
  EXPECT_TRUE(tools.launchTool(ToolIDs::NETEDIT_TOOL));
  EXPECT_EQ(statusText(), "");
  expectReopenedAt38400();
}

TEST_F(ToolsTest, ExitToolEndsOnlyTheToolItStarted) {
  // Before any start: nothing happens.
  tools.exitTool();
  installTuner();
  // The stub would run for 30 s; exitTool ends it once it has started.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (std::filesystem::exists(report)) tools.exitTool();
  });
  poll.start();
  QElapsedTimer elapsed;
  elapsed.start();
  EXPECT_TRUE(tools.launchTool(ToolIDs::TUNER_TOOL));
  EXPECT_LT(elapsed.elapsed(), 20000);
  poll.stop();
  expectReopenedAt38400();
  // After the end: nothing happens.
  tools.exitTool();
  EXPECT_EQ(slides().currentBaudRate(), 38400);
}

TEST(Tools, MemberTableInSlotOrder) {
  Tools tools;
  std::vector<std::string> names;
  for (const tavlo::MemberInfo& m : tools.classInfo().members())
    names.push_back(m.name);
  EXPECT_EQ(names, (std::vector<std::string>{"exitTool", "launchTool"}));
}

}  // namespace
}  // namespace tavlo::shell
