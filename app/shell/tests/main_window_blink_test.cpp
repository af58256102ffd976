// The blinking motor icon of the main window's status bar and the progress window under it,
// offscreen on the shell fixture's direct start: virtual motors, and the motor-chain emulator on
// a pseudo-terminal where the wire matters.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/progress_window.h"
#include "app/shell/shell_state.h"
#include "app/shell/status_panels.h"
#include "library/foundation/no_value.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"
#include "testsupport/screenshot.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/streamed_run.h"

namespace tavlo::shell {
namespace {

using namespace std::chrono_literals;
using testing::ShellFixture;

QLabel& panel(MainWindow& main, const QString& key) {
  QLabel* found = statusPanel(*main.controls().statusBar, key);
  if (!found) throw std::logic_error("no panel " + key.toStdString());
  return *found;
}

// One tick of the blink timer, fired directly.
void tick(MainWindow& main) {
  QMetaObject::invokeMethod(main.controls().tmrMotorBlink, "timeout", Qt::DirectConnection);
}

TEST(MainWindowBlink, TheIconAlternatesAndStoppingRestoresIt) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly(
      {.motors = 3,
       .types = {1, 2, 4},
       .sql = "INSERT INTO Config (keyName, keyValue) VALUES ('simulation_isHomed_2', '-1');"});
  QTimer& timer = *main.controls().tmrMotorBlink;
  EXPECT_FALSE(timer.isActive()) << "off until an icon blinks";
  QLabel& motor2 = panel(main, "motor2");
  ASSERT_EQ(panelPictureKey(motor2), "greenVD");

  main.startBlinkMotorIcon(2);
  EXPECT_TRUE(timer.isActive());
  EXPECT_EQ(timer.interval(), 100);
  // The test ticks by hand: a real tick on a slow machine would shift the phases below.
  timer.stop();
  EXPECT_EQ(panelPictureKey(motor2), "");
  // The motor is no longer homed: the shown phase tells it.
  shellState().serviceLocator->configuration()->storeConfigValue("simulation_isHomed_2", "0");
  const char* const expected[] = {"", "redVD", "", "redVD", ""};
  for (const char* picture : expected) {
    tick(main);
    EXPECT_EQ(panelPictureKey(motor2), picture);
    EXPECT_EQ(motor2.text(), "Motor2") << "the text stays";
  }
  EXPECT_EQ(motor2.toolTip(), "Vandry Motor2 is not homed.");
  EXPECT_EQ(panelPictureKey(panel(main, "motor1")), "redDV") << "other icons stay";

  main.stopBlinkMotorIcon();
  EXPECT_FALSE(timer.isActive());
  EXPECT_EQ(panelPictureKey(motor2), "redVD");
  // Stopping twice, or without a blink, leaves the icon as it is.
  main.stopBlinkMotorIcon();
  EXPECT_EQ(panelPictureKey(motor2), "redVD");

  // A motor without a panel: logged, no timer.
  main.startBlinkMotorIcon(6);
  EXPECT_FALSE(timer.isActive());
  EXPECT_NE(fixture.logText().find("Can't blink the status icon of motor 6 -> "), std::string::npos)
      << fixture.logText();
}

// While a run streams its samples the link refuses every query: the ticks send nothing and show
// the picture the icon had.
TEST(MainWindowBlink, DuringAStreamingRunTheTicksSendNothing) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 3, .emulated = true, .types = {1, 1, 1}});
  testing::MotorChainEmulator& chain = fixture.chain();
  QLabel& motor1 = panel(main, "motor1");
  const QString picture = panelPictureKey(motor1);
  ASSERT_FALSE(picture.isEmpty());
  main.startBlinkMotorIcon(1);
  // The test ticks by hand: each tick lets events run, and a real tick among them on a slow
  // machine would shift the phases below.
  main.controls().tmrMotorBlink->stop();

  std::string sent = "(not run)";
  QStringList pictures;
  const bool streaming = testing::duringAStreamedRun(*shellState().linearSlides, chain, [&] {
    chain.clearReceived();
    for (int i = 0; i < 4; ++i) {
      tick(main);
      pictures << panelPictureKey(motor1);
    }
    sent = chain.receivedBytes();
  });
  EXPECT_TRUE(streaming);
  EXPECT_EQ(sent, "");
  EXPECT_EQ(pictures, QStringList({"", picture, "", picture}));
  EXPECT_EQ(fixture.logText().find("Can't blink"), std::string::npos) << fixture.logText();
  main.stopBlinkMotorIcon();
  EXPECT_EQ(panelPictureKey(motor1), picture);
}

TEST(MainWindowProgress, TheProgressWindowSitsUnderTheStatusBar) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2});
  shellState().progressWait = 20ms;
  // Events flow during the wait.
  bool firedDuringWait = false;
  QTimer::singleShot(0, [&] { firedDuringWait = true; });
  main.displayProgressBar(true, 40, "Copying points", 10, 200);
  EXPECT_TRUE(firedDuringWait);

  auto* window = main.findChild<ProgressWindow*>("frmProgressBar");
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_FALSE(window->isModal());
  EXPECT_EQ(window->progressBar()->minimum(), 10);
  EXPECT_EQ(window->progressBar()->maximum(), 200);
  EXPECT_EQ(window->progressBar()->value(), 40);
  QLabel& progressMessage = *statusPanel(*window->statusBar(), "progressMessage");
  EXPECT_EQ(progressMessage.text(), "Copying points");
  const QStatusBar& bar = *main.controls().statusBar;
  EXPECT_EQ(window->height(), 2 * bar.height());
  EXPECT_EQ(window->width(), panel(main, "message").width());
  testing::keepScreenshot(*window, "progress-window");
  if (!testing::screenshotFolder().isEmpty()) {
    // The main window with the progress window where it stands.
    QPixmap scene(main.frameGeometry().width(),
                  window->frameGeometry().bottom() - main.frameGeometry().top() + 1);
    scene.fill(Qt::darkGray);
    QPainter painter(&scene);
    painter.drawPixmap(main.geometry().topLeft() - main.frameGeometry().topLeft(), main.grab());
    painter.drawPixmap(window->geometry().topLeft() - main.frameGeometry().topLeft(),
                       window->grab());
    painter.end();
    scene.save(testing::screenshotFolder() + "/main-with-progress-window.png");
  }

  // Without a range and with an empty message: the range and the message stay.
  main.displayProgressBar(true, 120, "", korrin::NO_VALUE, korrin::NO_VALUE);
  EXPECT_EQ(window->progressBar()->maximum(), 200);
  EXPECT_EQ(window->progressBar()->value(), 120);
  EXPECT_EQ(progressMessage.text(), "Copying points");
  // Only one end given: the range stays.
  main.displayProgressBar(true, 5, "Half", 0, korrin::NO_VALUE);
  EXPECT_EQ(window->progressBar()->minimum(), 10);
  EXPECT_EQ(main.findChildren<ProgressWindow*>().size(), 1) << "one progress window";

  main.displayProgressBar(false, 0, "Points copied.", korrin::NO_VALUE, korrin::NO_VALUE);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(progressMessage.text(), "");
  EXPECT_EQ(panel(main, "message").text(), "Points copied.");
}

}  // namespace
}  // namespace tavlo::shell
