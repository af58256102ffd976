// Running the selected path or point from the dataset window: the rates of the main window's
// sliders, runs on simulated motors in virtual time (where the motors stand afterwards, the
// elapsed-time text), what happens while a run keeps events flowing (Stop, a second run, a
// deleted path, a close, timers), and a chain that stops answering.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "app/shell/slide_rates.h"
#include "app/teach/tests/dataset_run_fixture.h"
#include "library/datasets/data_set.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/settings/slide_data.h"
#include "testsupport/virtual_timed_wait.h"

namespace tavlo::testing {
namespace {

// Start of the one line a failed run logs. The tests append the reason to it to pin a particular
// failure, or use it alone to show that no failure was logged.
constexpr const char* kRunFailure = "Got error while running selected node -> ";

// "Elapsed time to run the path <name> = <seconds> sec", seconds in the locale's form.
bool isElapsedText(const QString& text, const QString& name) {
  // The figure's character class admits both '.' and ',', so the form fits any of the locales used
  // here, and a test about the separator has to check it separately. The name is captured and
  // compared afterwards, so it needs no escaping in the pattern.
  static const QRegularExpression form("^Elapsed time to run the path (.*) = [0-9.,E+-]+ sec$");
  const QRegularExpressionMatch match = form.match(text);
  return match.hasMatch() && match.captured(1) == name;
}

TEST(RunRates, SliderSharesOfTheSlideInThePathUnit) {
  korrin::SlideData slide;
  slide.setPitch(10);
  slide.setMaxSpeed(80);
  slide.setMaxAcceleration(900);
  slide.setMotorType(1);
  const korrin::Measurement measurement;
  // The expected rates go through the same Measurement conversion, with the slide's pitch 10 and
  // motor type 1 written out. The test therefore pins the percentage share and the pitch and type
  // handed on, not the conversion's own arithmetic.
  const auto inPathUnit = [&](double speed, double acceleration) {
    return shell::SlideRates{
        measurement.getVelocity(korrin::Units::mm, korrin::Units::KORRIN, speed, 10, 1),
        measurement.getAcceleration(korrin::Units::mm, korrin::Units::KORRIN, acceleration, 10, 1)};
  };
  struct Case {
    int speedPercent;
    int accelerationPercent;
    double speed;         // mm/s
    double acceleration;  // mm/s²
  };
  // Each slider scales its own limit: 25 % of 80 mm/s is 20, 30 % of 900 mm/s² is 270. A zero on
  // one side leaves the other as it is.
  const Case cases[] = {{50, 50, 40, 450}, {100, 100, 80, 900}, {0, 30, 0, 270}, {25, 0, 20, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.speedPercent) + "/" + std::to_string(c.accelerationPercent));
    const shell::SlideRates rates = shell::slideRates(slide, measurement, c.speedPercent,
                                                      c.accelerationPercent, korrin::Units::KORRIN);
    const shell::SlideRates expected = inPathUnit(c.speed, c.acceleration);
    EXPECT_DOUBLE_EQ(rates.velocity, expected.velocity);
    EXPECT_DOUBLE_EQ(rates.acceleration, expected.acceleration);
  }
  // The path unit is not millimetres: the conversion took place.
  EXPECT_NE(inPathUnit(40, 450).velocity, 40.0);
}

TEST(RunSelected, PathsRunToTheirEndAndShowTheElapsedTime) {
  // Path 14 has a single point at 700, 700. It lies away from where the motors stand, so a move to
  // it would show up as a changed position.
  RunWindowFixture fx({.motors = 2,
                       .extraSql =
                           "INSERT INTO Path (pathKey, pathName, pathType, datasetKey) "
                           "VALUES (14, 'Single', 1, 2);"
                           "INSERT INTO Node (nodeKey, nodeName, p1, p2, pathKey, "
                           "datasetKey, orderNumber) VALUES (50, 's', 700, 700, 14, 2, 1);"});
  // Declared after the fixture, so it is destroyed first and real waits are back before the
  // windows close.
  VirtualTimedWait time;
  struct Case {
    const char* key;
    const char* name;
    std::vector<int32_t> end;  // where the motors stand afterwards; empty: where they stood
    const char* logged;        // a line the run logs, or null
  };
  const Case cases[] = {
      {"10path", "Line", {4000, 2000}, nullptr},
      {"11path", "Arc", {0, 4000}, nullptr},
      {"12path", "Loose", {}, nullptr},
      {"14path", "Single", {}, "Can't run path with nodes < 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The motors start away from every path, at Far.
    fx.runTo("40000node");
    // Cleared after the move to Far, so the lines checked below come from this case's run alone.
    fx.log().clear();
    const std::vector<int32_t> before = fx.positions(2);
    fx.select(c.key);
    fx.runSelected();
    const std::vector<int32_t> after = fx.positions(2);
    if (c.end.empty()) {
      EXPECT_EQ(after, before);
    } else {
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(after[i], c.end[i], 2) << "motor " << i + 1;
      }
    }
    // The text appears even for paths that move nothing. The name matters: a text left over from
    // the case before, say "Arc" while "Loose" runs, would not pass.
    EXPECT_TRUE(isElapsedText(fx.statusText(), c.name)) << fx.statusText().toStdString();
    if (c.logged) {
      EXPECT_FALSE(fx.log().containing(c.logged).empty());
    }
    EXPECT_TRUE(fx.errors(kRunFailure).empty());
  }
}

TEST(RunSelected, TheElapsedTimeUsesTheLocalesDecimalSeparator) {
  // Set before the window is built and, as the first local, restored only after the window is
  // gone.
  ScopedQtLocale german(QLocale(QLocale::German, QLocale::Germany));
  RunWindowFixture fx({.motors = 2});
  fx.select("10path");
  fx.runSelected();
  // A run in real time takes a fraction of a second: its figure has a decimal separator.
  const QString text = fx.statusText();
  EXPECT_TRUE(isElapsedText(text, "Line")) << text.toStdString();
  EXPECT_TRUE(text.contains(',')) << text.toStdString();
  EXPECT_FALSE(text.contains('.')) << text.toStdString();
}

TEST(RunSelected, NothingOrAnotherItemSelectedDoesNothing) {
  RunWindowFixture fx({.motors = 2});
  VirtualTimedWait time;
  // The empty key stands for no selection and takes the branch below, since select() fails the
  // test on a key without an item.
  for (const char* key : {"", "root", "2dataset", "2paths", "2nodes", "3axis1"}) {
    SCOPED_TRACE(key);
    if (*key)
      fx.select(key);
    else
      fx.tree().clearSelection();
    const std::vector<int32_t> before = fx.positions(2);
    fx.runSelected();
    EXPECT_EQ(fx.positions(2), before);
    EXPECT_EQ(fx.statusText(), QString()) << fx.statusText().toStdString();
    // The count adds up over all keys, so zero here also says that no earlier item started a wait.
    // Unchanged positions alone would miss a move that ends where it began.
    EXPECT_EQ(time.waits(), 0);
  }
  EXPECT_TRUE(fx.log().containing(kRunFailure).empty());
}

TEST(RunSelected, APointIsReachedByALineAndTambleActuatorsGoOnTheirOwn) {
  // Motor 3 is a Tamble actuator: it takes no part in the line.
  RunWindowFixture fx({.motors = 3, .types = {1, 1, 2}});
  VirtualTimedWait time;
  fx.select("1node");  // Home: 1000, 2000, 400
  fx.runSelected();
  // Checked without waiting: the line has ended by the time runSelected() returns.
  EXPECT_NEAR(fx.motor(1).position(), 1000, 2);
  EXPECT_NEAR(fx.motor(2).position(), 2000, 2);
  // Motor 3's own move was started, not awaited.
  EXPECT_TRUE(QTest::qWaitFor([&] { return fx.motor(3).position() == 400; }, 10000));
  EXPECT_EQ(fx.statusText(), QString());
  EXPECT_TRUE(fx.log().containing(kRunFailure).empty());
}

TEST(RunSelected, AtZeroPercentTheRunIsRefusedAndNothingMoves) {
  RunWindowFixture fx({.motors = 2});
  VirtualTimedWait time;
  // Either rate at zero is enough for the refusal, so each is tried with the other at 50.
  for (const auto& [speed, acceleration] : {std::pair{0, 50}, std::pair{50, 0}}) {
    SCOPED_TRACE(std::to_string(speed) + "/" + std::to_string(acceleration));
    fx.setSliders(speed, acceleration);
    fx.log().clear();
    const std::vector<int32_t> before = fx.positions(2);
    fx.select("10path");
    fx.runSelected();
    EXPECT_EQ(fx.positions(2), before);
    // One line per attempt, as the log is cleared on each pass. The refusal goes to the log only,
    // with no message box.
    EXPECT_EQ(fx.errors(kRunFailure).size(), 1u);
    EXPECT_EQ(fx.statusText(), QString());
    EXPECT_TRUE(fx.ui().calls("messageBox").empty());
  }
}

TEST(RunSelected, APathEditedAfterARunRunsToItsNewEnd) {
  RunWindowFixture fx({.motors = 2});
  VirtualTimedWait time;
  fx.select("10path");
  fx.runSelected();
  EXPECT_NEAR(fx.motor(1).position(), 4000, 2);
  // "e" moves as the user updates it; the next run samples the path afresh.
  fx.select("9node");
  auto e = korrin::Node::create();
  e->setAxis(1, 6000);
  e->setAxis(2, 500);
  // With point 9 selected, this writes the new position over that point instead of adding one. The
  // row is asserted before the run, so a wrong end below can't come from a failed edit.
  fx.window().createNode(e, 0, nullptr, nullptr);
  ASSERT_EQ(fx.sql("SELECT p1, p2 FROM Node WHERE nodeKey = 9;"), "6000|500\n");
  fx.select("10path");
  fx.runSelected();
  EXPECT_NEAR(fx.motor(1).position(), 6000, 2);
  EXPECT_NEAR(fx.motor(2).position(), 500, 2);
}

// ---- While a run keeps events flowing.

TEST(RunSelected, StopFromTheMainWindowEndsTheRunEarly) {
  RunWindowFixture fx({.motors = 2});
  VirtualTimedWait time;
  fx.runTo("5node");  // the path's start
  // Waits used up by the move to the start. Three more than this means the path's own run is under
  // way.
  const int base = time.waits();
  bool stopped = false;
  time.onWait = [&](double) {
    if (stopped || time.waits() < base + 3) return;
    // Set before the trigger, so waits that happen inside it can't press Stop again.
    stopped = true;
    fx.main().findChild<QAction*>("tbStop")->trigger();
  };
  fx.select("10path");
  fx.runSelected();
  EXPECT_TRUE(stopped);
  // The path ends at 4000. The margin of 10 is wider than the tolerance of 2 allowed for a full
  // run.
  EXPECT_LT(fx.motor(1).position(), 3990) << "the run went on to its end";
  EXPECT_EQ(fx.errors(std::string(kRunFailure) + "RunPath Error->Motion stopped").size(), 1u);
  EXPECT_EQ(fx.statusText(), QString());
}

TEST(RunSelected, ASecondRunDuringARunIsRefusedAndTheFirstRunsToItsEnd) {
  RunWindowFixture fx({.motors = 2});
  VirtualTimedWait time;
  fx.runTo("5node");  // the path's start
  const int base = time.waits();
  int nested = 0;
  time.onWait = [&](double) {
    if (nested == 0 && time.waits() >= base + 3) {
      // Counted before the nested call, which runs inside the first run's wait and could come back
      // here.
      ++nested;
      fx.select("1node");
      fx.runSelected();
    }
  };
  fx.select("10path");
  fx.runSelected();
  EXPECT_EQ(nested, 1);
  EXPECT_EQ(fx.errors(std::string(kRunFailure) + "A coordinated motion is running").size(), 1u);
  EXPECT_NEAR(fx.motor(1).position(), 4000, 2);
  EXPECT_NEAR(fx.motor(2).position(), 2000, 2);
  // The selection is now Home, yet the text names Line: it belongs to the path that ran, not to
  // what is selected at the end.
  EXPECT_TRUE(isElapsedText(fx.statusText(), "Line")) << fx.statusText().toStdString();
}

TEST(RunSelected, DeletingTheRunningPathLeavesTheMotionUnchanged) {
  RunWindowFixture fx({.motors = 2});
  VirtualTimedWait time;
  fx.runTo("5node");  // the path's start
  const int base = time.waits();
  bool deleted = false;
  time.onWait = [&](double) {
    if (deleted || time.waits() < base + 3) return;
    deleted = true;
    // Queued before the delete is triggered, because its question is asked and answered within
    // that call, in the middle of the run.
    fx.ui().queueMessageAnswer(tavlo::MessageAnswer::Yes);
    fx.select("10path");
    fx.button("deleteSelected").trigger();
  };
  fx.select("10path");
  fx.runSelected();
  ASSERT_TRUE(deleted);
  EXPECT_EQ(fx.tree().itemByKey("10path"), nullptr);
  EXPECT_EQ(fx.sql("SELECT COUNT(*) FROM Path WHERE pathKey = 10;"), "0\n");
  EXPECT_NEAR(fx.motor(1).position(), 4000, 2);
  EXPECT_NEAR(fx.motor(2).position(), 2000, 2);
  EXPECT_TRUE(isElapsedText(fx.statusText(), "Line")) << fx.statusText().toStdString();
}

TEST(RunSelected, TheWindowClosedDuringARunGoesWhenTheRunHasEnded) {
  RunWindowFixture fx({.motors = 2});
  VirtualTimedWait time;
  fx.runTo("5node");  // the path's start
  const int base = time.waits();
  // A guarded pointer turns null when the window is deleted, so the test can look at it
  // afterwards.
  QPointer<teach::DatasetsWindow> window = fx.windowPointer();
  bool closed = false;
  bool aliveAfterClose = false;
  time.onWait = [&](double) {
    // Tested first, so deletions are forced only at waits after the close. A window deleted at the
    // first of them would leave aliveAfterClose false.
    if (closed) {
      // Deferred deletions run during the run's waits, too.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      aliveAfterClose = aliveAfterClose || !window.isNull();
      return;
    }
    if (time.waits() < base + 3) return;
    closed = true;
    window->close();
  };
  fx.select("10path");
  fx.runSelected();
  EXPECT_TRUE(closed);
  EXPECT_TRUE(aliveAfterClose);
  EXPECT_NEAR(fx.motor(1).position(), 4000, 2);
  // No event loop runs between here and the end of the run, so the pending deletion has to be
  // delivered by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull()) << "the closed window goes once the run has returned";
  EXPECT_EQ(shell::loadedWindow(shell::kDatasetWindow), nullptr);
}

TEST(RunSelected, TimersKeepFiringDuringARun) {
  // Real time: the run's waits let the timer fire.
  RunWindowFixture fx({.motors = 2});
  {
    // Virtual time covers only the move to the start. It ends with this block, and the measured
    // run takes real time.
    VirtualTimedWait time;
    fx.runTo("5node");
  }
  int ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start();
  QElapsedTimer clock;
  clock.start();
  fx.select("10path");
  fx.runSelected();
  const qint64 ran = clock.elapsed();
  timer.stop();
  // In 100 ms a 10 ms timer is due about ten times. Asking for three leaves room for a busy
  // machine.
  ASSERT_GE(ran, 100) << "the run is too short to tell";
  EXPECT_GE(ticks, 3) << "in " << ran << " ms";
  EXPECT_NEAR(fx.motor(1).position(), 4000, 2);
}

// ---- On a chain that stops answering.

TEST(RunSelected, AChainThatStopsAnsweringEndsTheRunWithItsError) {
  RunWindowFixture fx({.motors = 2, .emulated = true});
  MotorChainEmulator& chain = fx.shell().chain();
  chain.setTimeScale(20.0);
  for (int m = 1; m <= 2; ++m)
    chain.updateMotor(m, [](EmulatedMotor& motor) { motor.trajectory.detectUnderflow = false; });
  // Once the samples stream, the chain falls silent.
  QTimer silence;
  silence.setInterval(2);
  // Polls every 2 ms until samples stream. Muting the motors any earlier would make the run fail
  // before its streaming part.
  QObject::connect(&silence, &QTimer::timeout, [&] {
    if (!fx.slides().coordinatedMotionStreaming()) return;
    // Stopped only once streaming was seen, so a timer still active after the run shows that this
    // point was never reached.
    silence.stop();
    for (int m = 1; m <= 2; ++m)
      chain.updateMotor(m, [](EmulatedMotor& motor) { motor.mute = true; });
  });
  silence.start();
  fx.select("10path");
  fx.runSelected();
  EXPECT_FALSE(silence.isActive()) << "the run never streamed";
  // The reason after the arrow is left open; what counts is a single line from the path run.
  const auto failures = fx.errors(std::string(kRunFailure) + "RunPath Error->");
  EXPECT_EQ(failures.size(), 1u);
  EXPECT_EQ(fx.statusText(), QString());
  EXPECT_TRUE(fx.ui().calls("messageBox").empty());
}

}  // namespace
}  // namespace tavlo::testing
