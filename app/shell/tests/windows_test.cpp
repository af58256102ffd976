// The small windows of the shell and the least main window, offscreen. With TAVLO_SCREENSHOT_DIR
// set, each window is also saved there as a PNG for a look.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "app/shell/main_window.h"
#include "app/shell/progress_window.h"
#include "app/shell/qt_text.h"
#include "app/shell/splash_window.h"
#include "app/shell/status_panels.h"
#include "app/shell/wizard_window.h"
#include "library/context/library.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::keepScreenshot;
using testing::ShellFixture;

class ShellWindowsTest : public ::testing::Test {
 protected:
  ShellWindowsTest() {
    fixture.setUpShellState();
    fixture.logAsDeveloper();
  }
  ShellFixture fixture;
};

TEST_F(ShellWindowsTest, TheSplashShowsTitleVersionAndTheSafetyNotice) {
  SplashWindow splash;
  splash.show();
  EXPECT_EQ(splash.objectName(), "frmSplash");
  EXPECT_EQ(ShellFixture::control<QLabel>(&splash, "lbTitle")->text(), "Tavlo Operating Software");
  EXPECT_EQ(ShellFixture::control<QLabel>(&splash, "lblVersion")->text(),
            "Tavlo Operating Software v1.9.1");
  EXPECT_EQ(ShellFixture::control<QLabel>(&splash, "lblDisclaimer")->text(),
            "Warning: Electric slides may create rapid motion without warning.  Keep hands away "
            "while power is applied to avoid injury.");
  keepScreenshot(splash, "splash");
}

TEST_F(ShellWindowsTest, TheProgressBarTakesTheWindowsHeight) {
  ProgressWindow progress;
  progress.show();
  progress.resize(300, 64);
  QCoreApplication::processEvents();
  EXPECT_EQ(progress.progressBar()->objectName(), "prgBar");
  EXPECT_EQ(progress.progressBar()->height(), 64);
  EXPECT_EQ(progress.progressBar()->width(), 300);
  EXPECT_NE(progress.statusBar()->findChild<QLabel*>("progressMessage"), nullptr);
  progress.showMinimized();
  progress.resize(200, 30);
  QCoreApplication::processEvents();
  EXPECT_EQ(progress.progressBar()->height(), 64);
  keepScreenshot(progress, "progress");
}

TEST_F(ShellWindowsTest, TheWizardIsAnEmptyWindow) {
  WizardWindow wizard;
  wizard.show();
  wizard.resize(100, 100);
  EXPECT_EQ(wizard.objectName(), "frmWizard");
  EXPECT_EQ(wizard.windowTitle(), "Tavlo Wizard");
  EXPECT_TRUE(wizard.findChildren<QWidget*>().isEmpty());
}

TEST_F(ShellWindowsTest, TheMainWindowShowsMessagesAndOffersStop) {
  auto* main = new MainWindow;
  main->show();
  EXPECT_EQ(main->objectName(), "frmMain");
  // The developer's caption: product, version and the GUI thread's id.
  EXPECT_TRUE(QRegularExpression(R"(^Tavlo Operating Software v1\.9\.1\[Thread=\d+\]$)")
                  .match(main->windowTitle())
                  .hasMatch())
      << utf8(main->windowTitle());
  main->displayMessage("2 Motors found.", 30, false);
  auto* message = main->statusBar()->findChild<QLabel*>("message");
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->text(), "2 Motors found.");
  keepScreenshot(*main, "main");

  auto* stop = main->findChild<QAction*>("tbStop");
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->text(), "Stop");
  EXPECT_EQ(stop->toolTip(), "Stop All Motor Motion");
  // The general stop sets the library's program stop flag; without a connection there are no
  // motors to stop: the command's failure box.
  stop->trigger();
  EXPECT_TRUE(korrin::Library::current().flags().programStop);
  const auto calls = fixture.ui().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, "messageBox");
  EXPECT_EQ(calls[0].title, "Command failed.");
  EXPECT_EQ(calls[0].text.rfind("Can't execute the command. -> ", 0), 0u) << calls[0].text;
  delete main;
}

// The status message: the load's count of motors for 30 s, a countdown that a new time starts
// again, a message without a time that a running countdown still clears, and one that stays.
TEST_F(ShellWindowsTest, TheStatusMessageIsClearedWhenItsTimeRunsOut) {
  MainWindow main;
  main.show();
  auto* message = statusPanel(*main.statusBar(), "message");
  auto* countdown = main.findChild<QTimer*>("tmrStatusDisplay");
  ASSERT_NE(message, nullptr);
  ASSERT_NE(countdown, nullptr);
  // No motors connected: the singular text.
  EXPECT_EQ(message->text(), "0 Motor found.");
  EXPECT_TRUE(message->toolTip().startsWith("Message received at ")) << utf8(message->toolTip());
  EXPECT_TRUE(countdown->isActive());
  EXPECT_EQ(countdown->interval(), 30000);

  main.displayMessage("Homing done.", 10, false);
  EXPECT_EQ(countdown->interval(), 10000);
  main.displayMessage("Homing done.", 30, false);
  EXPECT_EQ(countdown->interval(), 30000);

  // A message without a time under a running countdown of one second: cleared with it.
  main.displayMessage("Short", 1, false);
  main.displayMessage("Replaced", std::nullopt, false);
  EXPECT_EQ(message->text(), "Replaced");
  EXPECT_TRUE(QTest::qWaitFor([&] { return message->text().isEmpty(); }, 10000));
  EXPECT_EQ(message->toolTip(), "");
  EXPECT_FALSE(countdown->isActive());

  // Without a running countdown it stays until replaced.
  main.displayMessage("Stays", std::nullopt, false);
  EXPECT_FALSE(countdown->isActive());
  EXPECT_EQ(message->text(), "Stays");
  keepScreenshot(main, "main-status");
}

}  // namespace
}  // namespace tavlo::shell
