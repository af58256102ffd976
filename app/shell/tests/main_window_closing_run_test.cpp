// The main window asked to close while a coordinated run streams on simulated motors (inside the
// run's yield): the log-out dialog opens without stopping the run; Cancel lets it finish, OK lets
// the close follow once the run has returned, asking once.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include "app/shell/main_window.h"
#include "app/shell/shell_state.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/imotion.h"
#include "library/motion/linear_slides.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::shell {
namespace {

using testing::ShellFixture;

std::shared_ptr<korrin::NodePath> lineOnAxis1(int32_t to) {
  auto path = korrin::NodePath::create();
  for (const int32_t x : {0, to}) {
    auto node = korrin::Node::create();
    for (int16_t axis = 1; axis <= 2; ++axis) {
      node->setAxis(axis, axis == 1 ? x : 0);
      node->setCurrentAxis(axis, axis == 1 ? x : 0);
    }
    path->addNode(node);
  }
  return path;
}

// The shown log-out dialogs.
int shownLogoutDialogs() {
  int shown = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    shown += w->objectName() == "frmLogout" && w->isVisible() ? 1 : 0;
  return shown;
}

// Presses the button of the shown log-out dialog.
void answerLogout(const char* button) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "frmLogout" && w->isVisible())
      if (auto* b = w->findChild<QPushButton*>(button)) b->click();
}

struct RunRecord {
  bool dialogDuringRun = false;
  bool streamingAtAnswer = false;
  int dialogsAtAnswer = 0;
};

// Runs the path; at its event the window is asked to close, and at the run's next pass through
// the event loop (the run going on) the dialog gets its answer.
RunRecord runAndCloseDuringIt(MainWindow& main, const char* answer) {
  korrin::LinearSlides& slides = *shellState().linearSlides;
  RunRecord record;
  auto connection = slides.getMotion()->motionEvent.connect([&](const std::string&) {
    main.close();
    main.close();
    record.dialogDuringRun = shownLogoutDialogs() == 1;
    QTimer::singleShot(0, [&record, &slides, answer] {
      record.streamingAtAnswer = slides.coordinatedMotionStreaming();
      record.dialogsAtAnswer = shownLogoutDialogs();
      answerLogout(answer);
    });
  });
  slides.drawPath(lineOnAxis1(20000), 10, 1, true, 0, 5);
  return record;
}

TEST(MainWindowClosingDuringARun, CancelLetsTheRunFinishAndOkClosesAfterItAskingOnce) {
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = 2, .role = korrin::UserRoles::OPERATOR});

  const RunRecord cancelled = runAndCloseDuringIt(main, "cmdCancel");
  EXPECT_TRUE(cancelled.dialogDuringRun);
  EXPECT_TRUE(cancelled.streamingAtAnswer) << "the run went on while the dialog was up";
  EXPECT_EQ(cancelled.dialogsAtAnswer, 1);
  QCoreApplication::processEvents();
  ASSERT_EQ(fixture.mainWindow(), &main);
  EXPECT_TRUE(main.isVisible());

  const RunRecord confirmed = runAndCloseDuringIt(main, "cmdOK");
  EXPECT_TRUE(confirmed.streamingAtAnswer);
  EXPECT_EQ(confirmed.dialogsAtAnswer, 1);
  // The close follows from the main loop once the run has returned, without asking again.
  QElapsedTimer waited;
  waited.start();
  int dialogsSeen = 0;
  while (fixture.mainWindow() && waited.elapsed() < 20000) {
    dialogsSeen += shownLogoutDialogs();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  EXPECT_EQ(fixture.mainWindow(), nullptr);
  EXPECT_EQ(dialogsSeen, 0);
}

}  // namespace
}  // namespace tavlo::shell
