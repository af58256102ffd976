// The animation window of virtual mode on the real library's simulated motors: the movie and
// variables it hands its player (a recording one), the values per tick during simulated moves
// and runs, the painted player's pixels, and the window's own behaviour.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/main_window.h"
#include "app/shell/state_settings.h"
#include "app/shell/window_registry.h"
#include "app/teach/simulation_window.h"
#include "app/teach/slide_animation_player.h"
#include "app/teach/tests/virtual_slides.h"
#include "library/foundation/log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/imotion.h"
#include "library/settings/motor_data.h"
#include "platform/headless_ui_services.h"
#include "platform/number_text.h"
#include "platform/value_rules.h"
#include "testsupport/comma_locale.h"
#include "testsupport/logged_messages.h"
#include "testsupport/screenshot.h"
#include "testsupport/streamed_run.h"

namespace tavlo::teach {
namespace {

using testing::RecordingPlayer;
using testing::VirtualSlides;

// The window with a recording player; the window owns the player.
struct RecordedWindow {
  // A plain pointer kept beside the owner, valid only while the window lives. It must stay
  // declared before the window, whose initialiser passes it on.
  RecordingPlayer* player = new RecordingPlayer;
  std::unique_ptr<SimulationWindow> window = std::make_unique<SimulationWindow>(player);
};

// Expected values go through the same conversion at full precision, so the tests compare exact
// text instead of rounded numbers.
std::string text(double value) {
  return tavlo::doubleToText(value);
}

// Only one, two and three motors have a movie of their own; 0, 4 and 8 fall back to flash.swf.
TEST(SimulationWindow, ChoosesTheMovieByMotorCountAndSetsTheStrokesAtLoad) {
  const struct {
    int motors;
    const char* movie;
  } rows[] = {{0, "flash.swf"},  {1, "flash1.swf"}, {2, "flash2.swf"},
              {3, "flash3.swf"}, {4, "flash.swf"},  {8, "flash.swf"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.motors);
    // The motors must exist before the window does, since the window reads their number and
    // strokes while it is being built.
    VirtualSlides slides(row.motors);
    RecordedWindow recorded;
    // The order counts as well as the content. For two motors the list is the movie, play,
    // nMotors=2, l1var=200 and l2var=200.
    std::vector<std::string> expected = {std::string("movie ") + row.movie, "play",
                                         "nMotors=" + std::to_string(row.motors)};
    for (int i = 1; i <= row.motors; ++i)
      expected.push_back("l" + std::to_string(i) + "var=200");
    EXPECT_EQ(recorded.player->calls, expected);
    EXPECT_EQ(recorded.player->movie.toStdString(),
              slides.shell().file(std::string("data/") + row.movie));
    EXPECT_TRUE(recorded.window->timer().isActive());
    EXPECT_EQ(recorded.window->timer().interval(), 20);
    // Without motors a tick sets nothing.
    recorded.player->calls.clear();
    // Called by hand, so the check does not have to wait for the timer.
    recorded.window->tick();
    EXPECT_EQ(recorded.player->calls.empty(), row.motors == 0);
  }
}

TEST(SimulationWindow, EachTickSetsStrokeThenPositionOfEveryMotorInMillimetres) {
  VirtualSlides slides(3);
  // Only motor 2 is sent anywhere, so a value taken from the wrong motor would show in the list
  // below.
  slides.motor(2).goToPosition(30000, 200000, 100);
  RecordedWindow recorded;
  // Loading has already set the strokes once; dropping those calls leaves exactly one tick to
  // compare.
  recorded.player->calls.clear();
  slides.step(40);
  recorded.window->tick();
  EXPECT_EQ(recorded.player->calls,
            (std::vector<std::string>{"l1var=200", "x1var=" + text(slides.millimetres(1)),
                                      "l2var=200", "x2var=" + text(slides.millimetres(2)),
                                      "l3var=200", "x3var=" + text(slides.millimetres(3))}));
}

TEST(SimulationWindow, DuringASimulatedMoveThePlayerReadsThePositionBackUnderACommaLocale) {
  VirtualSlides slides(3);
  std::unique_ptr<testing::ScopedCommaLocale> comma;
  // A machine on which the comma locale can't be set up skips the test instead of failing it.
  try {
    comma = std::make_unique<testing::ScopedCommaLocale>();
  } catch (const std::runtime_error& failure) {
    GTEST_SKIP() << failure.what();
  }
  // A default-constructed QLocale copies the current default. It is put back by hand at the end,
  // so a fatal assertion in between would leave the German locale to later tests.
  const QLocale saved;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  // Built without a player, the window makes its own painted one, which the cast below relies on.
  SimulationWindow window;
  window.resize(640, 480);
  auto& player = static_cast<SlideAnimationPlayer&>(window.player());
  slides.motor(1).goToPosition(8000, 200000, 100);
  slides.motor(2).goToPosition(60000, 200000, 100);
  slides.motor(3).goToPosition(20000, 200000, 100);
  // A value below the start of the move, so the first frame passes the check for movement.
  double earlier = -1;
  for (int frame = 1; frame <= 4; ++frame) {
    slides.step(25);
    window.tick();
    const double expected = slides.millimetres(2);
    // The library's own 10 ms timer also steps the move whenever events run, so on a slow
    // machine the motor may arrive before the last frame.
    EXPECT_TRUE(expected != earlier || slides.motor(2).position() == 60000)
        << "the motor moves between frames until it arrives";
    earlier = expected;
    EXPECT_EQ(player.variable("x2var").toStdString(), text(expected));
    // Parsing must give back the identical double, so the text may lose no digits.
    EXPECT_EQ(tavlo::parseDecimal(player.variable("x2var").toStdString()), expected);
    testing::keepScreenshot(window, "simulation-3-motors-frame-" + QString::number(frame));
  }
  QLocale::setDefault(saved);
}

TEST(SimulationWindow, WatchesAVirtualCoordinatedRun) {
  VirtualSlides slides(3);
  RecordedWindow recorded;
  auto path = korrin::NodePath::create();
  // Axis 1 travels from 4000 to 20000 while the other two stay at 4000. The final 50 mm for 20000
  // means 400 counts per millimetre, so the run starts at 10 mm.
  for (const int32_t x : {4000, 20000}) {
    auto node = korrin::Node::create();
    for (int16_t axis = 1; axis <= 3; ++axis) {
      node->setAxis(axis, axis == 1 ? x : 4000);
      node->setCurrentAxis(axis, axis == 1 ? x : 4000);
    }
    path->addNode(node);
  }
  // These start values fail the checks below if the event never arrives during the run.
  bool streaming = false;
  std::string during;
  double duringExpected = -1;
  // The handler runs inside drawPath, so its tick happens in the middle of the run. Each event
  // overwrites the values, and the last one is what gets checked.
  auto connection = slides.slides().getMotion()->motionEvent.connect([&](const std::string&) {
    streaming = slides.slides().coordinatedMotionStreaming();
    recorded.window->tick();
    during = recorded.player->values["x1var"];
    duringExpected = slides.millimetres(1);
  });
  slides.slides().drawPath(path, 50, 5, true, 0, 50);
  EXPECT_TRUE(streaming) << "the action ran while the run streamed";
  EXPECT_EQ(during, text(duringExpected));
  // Strictly between the ends of the path, which proves that the tick saw the axis on its way and
  // not at rest.
  EXPECT_GT(duringExpected, 10);
  EXPECT_LT(duringExpected, 50);
  // drawPath has returned and the run is over, so one more tick must show the end of the path.
  recorded.window->tick();
  EXPECT_EQ(recorded.player->values["x1var"], "50");
}

// Unlike the virtual run above, this one uses emulated motors on a chain, and a tick that comes
// during the stream must set nothing at all.
TEST(SimulationWindow, RealMotorsAreNotPolledWhileARunStreams) {
  testing::ShellFixture fixture;
  const testing::ShellFixture::DirectStart start{.motors = 3, .emulated = true, .types = {1, 1, 1}};
  fixture.logInDirectly(start);
  fixture.connectDirectly(start);
  RecordedWindow recorded;
  std::vector<std::string> duringRun;
  EXPECT_TRUE(testing::duringAStreamedRun(*fixture.library().library().linearSlides(),
                                          fixture.chain(), [&] {
                                            // Cleared inside the callback, so that only the tick
                                            // made during the stream is copied out.
                                            recorded.player->calls.clear();
                                            recorded.window->tick();
                                            duringRun = recorded.player->calls;
                                          }));
  EXPECT_EQ(duringRun, std::vector<std::string>{});
  recorded.player->calls.clear();
  recorded.window->tick();
  // Three motors with a stroke and a position each make the six calls.
  EXPECT_EQ(recorded.player->calls.size(), 6u) << "after the run the ticks read the motors again";
}

TEST(SimulationWindow, FollowsTheMotorCountOfEachTickWhileNMotorsStays) {
  VirtualSlides slides(3);
  RecordedWindow recorded;
  // The connection made again with two simulated motors.
  slides.slides().closeConnection(9600);
  // Changed between closing and opening, because the new connection takes its number of motors
  // from this setting.
  slides.configuration().storeConfigValue("softwareMotors", "2");
  slides.slides().openConnection(9600, "");
  ASSERT_EQ(slides.slides().motors()->count(), 2);
  recorded.player->calls.clear();
  recorded.window->tick();
  EXPECT_EQ(recorded.player->calls,
            (std::vector<std::string>{"l1var=200", "x1var=" + text(slides.millimetres(1)),
                                      "l2var=200", "x2var=" + text(slides.millimetres(2))}));
  // nMotors is set at load and not by a tick, so it keeps the first count although two motors are
  // now drawn.
  EXPECT_EQ(recorded.player->values["nMotors"], "3");
}

TEST(SimulationWindow, AMotorWithoutASlideIsSkippedWithOneWarning) {
  VirtualSlides slides(3);
  // The record of motor 2 loses its slide while the motors run.
  slides.configuration().motorsData()->itemAs<korrin::MotorData>(2)->setSlideData(nullptr);
  // Attached before the window is built, so a warning given while loading would be counted as
  // well.
  testing::LoggedMessages logged(*slides.library().log());
  RecordedWindow recorded;
  // Many ticks in a row show that the warning is not repeated on each of them.
  for (int i = 0; i < 60; ++i)
    recorded.window->tick();
  const auto warnings = logged.containing("Can't animate motor 2 -> ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, korrin::LogLevel::WARNING);
  // Asked with count, because the index operator of a map would insert the missing name.
  EXPECT_EQ(recorded.player->values.count("l2var"), 0u);
  // Motor 3 comes after the skipped one, so its value proves that the loop goes on.
  EXPECT_EQ(recorded.player->values["x3var"], text(slides.millimetres(3)));
}

TEST(SimulationWindow, StaysOnTopFillsItsWindowUnlessMinimisedAndKeepsItsPlace) {
  VirtualSlides slides(2);
  QRect placed;
  QPoint placedAt;
  {
    SimulationWindow window;
    EXPECT_EQ(window.windowTitle(), "Virtual Motor Simulation");
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    window.show();
    window.setGeometry(120, 90, 500, 300);
    EXPECT_EQ(window.player().geometry(), QRect(0, 0, 500, 300));
    // The resize that follows must not reach the player while the window is minimised, so it keeps
    // 500 by 300; returning to the normal state fits it to the window again.
    window.setWindowState(Qt::WindowMinimized);
    window.resize(700, 420);
    EXPECT_EQ(window.player().size(), QSize(500, 300)) << "a minimised window keeps the player";
    window.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(window.player().geometry(), QRect(QPoint(0, 0), window.size()));
    placed = window.geometry();
    // pos() includes the window frame and geometry() does not, so the place is compared by pos()
    // and the size by geometry().
    placedAt = window.pos();
    // Closing stops the timer. The state must also be stored by the end of this scope, since the
    // next window reads it while it is being built.
    window.close();
    EXPECT_FALSE(window.timer().isActive());
  }
  EXPECT_TRUE(shell::isStateSaved("SimulationWindowWidth"));
  SimulationWindow again;
  EXPECT_NEAR(again.width(), placed.width(), 1);
  EXPECT_NEAR(again.height(), placed.height(), 1);
  EXPECT_NEAR(again.pos().x(), placedAt.x(), 1);
  EXPECT_NEAR(again.pos().y(), placedAt.y(), 1);
}

TEST(SimulationWindow, AMovieCommandShowsItsArgumentsFromFlash) {
  VirtualSlides slides(1);
  SimulationWindow window;
  slides.shell().ui().clearCalls();
  // Emits the player's own signal in place of a movie. Only the arguments appear in the box, not
  // the command name.
  Q_EMIT window.player().command("anything", "stop at 3");
  const auto boxes = slides.shell().ui().calls("messageBox");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "stop at 3");
  EXPECT_EQ(boxes[0].title, "From flash!");
}

TEST(SimulationWindow, TheSimulationButtonOpensTheWindow) {
  testing::ShellFixture fixture;
  shell::MainWindow& main = fixture.startDirectly({.motors = 3});
  // Must come before the trigger, so that the button finds a window to open under its key.
  registerVirtualModeWindows();
  QAction* button = main.findChild<QAction*>("tbSimulation");
  ASSERT_NE(button, nullptr);
  button->trigger();
  QApplication::processEvents();
  // The cast gives null for a missing window and for one of another type, so the assertion below
  // covers both.
  auto* window = dynamic_cast<SimulationWindow*>(shell::loadedWindow(shell::kSimulationWindow));
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(static_cast<SlideAnimationPlayer&>(window->player()).variable("nMotors"), "3");
  // Unloaded here, while the fixture's shell and motors are still alive.
  shell::unloadWindow(shell::kSimulationWindow);
}

// --- The painted player ---

// The centre of the carriage's colour along the row through the track's carriage.
double carriageCentreAlongRow(const QImage& image, int row) {
  // Stays at -1 when the row has no such pixel; that result lies outside the image and fails the
  // comparisons.
  int first = -1;
  int last = -1;
  for (int x = 0; x < image.width(); ++x)
    if (image.pixel(x, row) == SlideAnimationPlayer::kCarriageColour) {
      if (first < 0) first = x;
      last = x;
    }
  // The middle of the outermost matches: columns 10 and 19 give 14.5, and dividing by 2.0 keeps
  // the half.
  return first < 0 ? -1 : (first + last) / 2.0;
}

// Searches a square of 7 by 7 pixels for the exact colour, so blended edge pixels do not count.
// The bounds are checked first, since a mark can lie close to the border.
bool hasColourNear(const QImage& image, QPointF at, QRgb colour) {
  for (int dy = -3; dy <= 3; ++dy)
    for (int dx = -3; dx <= 3; ++dx) {
      const QPoint p(static_cast<int>(at.x()) + dx, static_cast<int>(at.y()) + dy);
      if (image.rect().contains(p) && image.pixel(p) == colour) return true;
    }
  return false;
}

TEST(SlideAnimationPlayer, PlacesTheCarriageByPositionOverStrokeAndMarksAnEndItPasses) {
  SlideAnimationPlayer player;
  player.resize(400, 160);
  // The path does not exist, and the player still lays out its track.
  player.loadMovie("/nowhere/flash1.swf");
  player.play();
  player.setVariable("l1var", "100");
  player.setVariable("x1var", "25");
  auto track = player.tracks().at(0);
  EXPECT_FALSE(track.outside);
  QImage image = player.grab().toImage();
  // 25 of a stroke of 100 puts the carriage a quarter of the way along the line.
  const double quarter = track.line.x1() + 0.25 * (track.line.x2() - track.line.x1());
  EXPECT_NEAR(carriageCentreAlongRow(image, static_cast<int>(track.line.y1())), quarter, 1.0);

  // Past either end the share is held at 0 or 1, so the carriage rests at the end of the line and
  // the mark appears 20 pixels beyond it.
  const struct {
    const char* position;
    double share;
    QPointF mark;
  } ends[] = {{"-5", 0, track.line.p1() - QPointF(20, 0)},
              {"105", 1, track.line.p2() + QPointF(20, 0)}};
  for (const auto& end : ends) {
    SCOPED_TRACE(end.position);
    player.setVariable("x1var", end.position);
    // The track is a copy, so it has to be fetched again after each change of a variable.
    track = player.tracks().at(0);
    EXPECT_TRUE(track.outside);
    EXPECT_EQ(track.share, end.share);
    image = player.grab().toImage();
    EXPECT_NEAR(carriageCentreAlongRow(image, static_cast<int>(track.line.y1())),
                track.line.pointAt(end.share).x(), 1.0);
    EXPECT_TRUE(hasColourNear(image, end.mark, SlideAnimationPlayer::kEndMarkColour));
    if (end.share == 0) testing::keepScreenshot(player, "simulation-carriage-past-its-end");
  }
  // The last mark drawn was at the right end; back inside the stroke it must disappear.
  player.setVariable("x1var", "50");
  EXPECT_FALSE(hasColourNear(player.grab().toImage(), track.line.p2() + QPointF(20, 0),
                             SlideAnimationPlayer::kEndMarkColour));
}

TEST(SlideAnimationPlayer, TheWindowDrawsOneTrackPerMotorInEachLayout) {
  // Covers the three movies with their own layout, and five motors for the common one.
  for (const int motors : {1, 2, 3, 5}) {
    SCOPED_TRACE(motors);
    VirtualSlides slides(motors);
    // Each motor gets its own target, 20 mm further than the one before, so swapped tracks would
    // be noticed. Motor 5 goes to 100 mm, still within the stroke of 200.
    for (int i = 1; i <= motors; ++i)
      slides.motor(i).goToPosition(8000 * i, 400000, 1000);
    slides.step(200);
    SimulationWindow window;
    window.resize(640, 480);
    window.tick();
    auto& player = static_cast<SlideAnimationPlayer&>(window.player());
    const auto tracks = player.tracks();
    ASSERT_EQ(tracks.size(), static_cast<size_t>(motors));
    const QImage image = player.grab().toImage();
    for (int i = 1; i <= motors; ++i) {
      const auto& track = tracks[static_cast<size_t>(i - 1)];
      // The share is the position divided by the stroke: 20 mm of 200 gives 0.1.
      EXPECT_NEAR(track.share, slides.millimetres(i) / 200, 1e-9);
      EXPECT_TRUE(hasColourNear(image, track.carriage, SlideAnimationPlayer::kCarriageColour))
          << "motor " << i;
    }
    testing::keepScreenshot(window, "simulation-" + QString::number(motors) + "-motors");
  }
}

}  // namespace
}  // namespace tavlo::teach
