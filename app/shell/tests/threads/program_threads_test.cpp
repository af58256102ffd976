// Programs on their interpreter threads calling the library on the GUI thread, with the real
// Basic engine: carried calls, objects and errors across the crossing, waits that do not stack,
// long operations behind the gate, stop and pause, and the closed calls of the shut-down.
#include <gtest/gtest.h>

#include <QTimer>

#include "app/shell/program_threads.h"
#include "app/shell/tests/threads/program_stand_ins.h"
#include "library/foundation/utils.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/motor_simulation.h"
#include "library/motorlink/tests/simulated_motor_fixture.h"
#include "library/settings/sql_connection.h"
#include "testsupport/recording_link.h"
#include "testsupport/shell_fixture.h"

namespace tavlo::testing {
namespace {

using basic::RunResult;

// One program on an engine wired as the program windows wire theirs.
struct Program {
  Program(int number, std::shared_ptr<Probe> probe, const std::string& source) {
    engine.setSource(source);
    engine.addExtension("-probe.", std::move(probe));
    shell::connectProgramEngine(engine, number, listener);
  }
  ~Program() {
    engine.stop();
    pumpEventsUntil(MonotonicClock::now() + 10s, [this] { return !engine.running(); });
  }
  bool start() { return engine.start(); }
  bool ended() const { return !engine.running(); }
  RunResult result() { return engine.lastResult(); }

  basic::Engine engine;
  std::shared_ptr<RecordingListener> listener = std::make_shared<RecordingListener>();
};

std::string waiter(const std::string& name) {
  return "Sub Main\n  probe.note \"" + name + " before\"\n  probe.waitFor \"" + name +
         "\"\n  probe.note \"" + name + " after\"\nEnd Sub\n";
}

class ProgramThreadsTest : public ::testing::Test {
 protected:
  ProgramThreadsTest() {
    fixture.setUpShellState();
    fixture.logAsDeveloper();
    openGuiThreadCalls();
    setMainEventLoopLevel(1);
  }
  ~ProgramThreadsTest() override { openGuiThreadCalls(); }

  ShellFixture fixture;
  std::shared_ptr<Probe> probe = std::make_shared<Probe>();
};

TEST_F(ProgramThreadsTest, CallsOfTwoProgramsRunOnTheGuiThread) {
  Program a(1, probe, "Sub Main\n  For i = 1 To 50\n    probe.where\n  Next\nEnd Sub\n");
  Program b(2, probe, "Sub Main\n  For i = 1 To 50\n    probe.where\n  Next\nEnd Sub\n");
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(b.start());
  ASSERT_TRUE(runMainLoopUntil([&] { return a.ended() && b.ended(); }));
  EXPECT_EQ(a.result().outcome, RunResult::Outcome::Completed);
  EXPECT_EQ(b.result().outcome, RunResult::Outcome::Completed);
  const auto records = probe->records();
  EXPECT_EQ(records.size(), 100u);
  EXPECT_EQ(std::count(records.begin(), records.end(), "gui"), 100);
  // Each run's thread is named after its program number and logs its child line.
  EXPECT_EQ(a.listener->threadNames, std::vector<std::string>{"mmp-1"});
  EXPECT_EQ(b.listener->threadNames, std::vector<std::string>{"mmp-2"});
  const std::string log = fixture.logText();
  EXPECT_NE(log.find("Child program started on different thread [Thread=1]"), std::string::npos);
  EXPECT_NE(log.find("Child program started on different thread [Thread=2]"), std::string::npos);
}

TEST_F(ProgramThreadsTest, ErrorsResultsAndObjectsCrossIntact) {
  Program p(1, probe,
            "Sub Main\n"
            "  On Error Resume Next\n"
            "  probe.fail\n"
            "  probe.note Err.Number & \"|\" & Err.Description & \"|\" & Err.Source & \"|\" & "
            "Err.HelpFile & \"|\" & Err.HelpContext\n"
            "  On Error GoTo 0\n"
            "  Dim o\n"
            "  Set o = probe.make\n"
            "  probe.note CStr(probe.same(o))\n"
            "  probe.note CStr(probe.count) & \",\" & CStr(probe.count)\n"
            "  Set o = Nothing\n"
            "  probe.note \"released\"\n"
            "End Sub\n");
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(runMainLoopUntil([&] { return p.ended() && probe->madeEnded(); }));
  ASSERT_EQ(p.result().outcome, RunResult::Outcome::Completed) << p.result().description;
  EXPECT_EQ(probe->records(),
            (std::vector<std::string>{"1001|Probe failure|ProbeSource|probe.chm|77", "True", "1,2",
                                      "released"}));
  // The program held the last reference: it was released on the GUI thread.
  EXPECT_TRUE(probe->madeEndedOnGui());
}

TEST_F(ProgramThreadsTest, CallsAfterTheShutDownBeganFailAtOnce) {
  Program p(1, probe,
            "Sub Main\n  probe.note \"first\"\n  probe.waitFor \"never\"\n  probe.note \"late\"\n"
            "End Sub\n");
  ASSERT_TRUE(p.start());
  ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting("never"); }));
  closeGuiThreadCalls("Tavlo is closing: programs can no longer call the motion library.");
  ASSERT_TRUE(runMainLoopUntil([&] { return p.ended(); }, 5s));
  EXPECT_EQ(p.result().outcome, RunResult::Outcome::RuntimeError);
  EXPECT_EQ(p.result().description,
            "Tavlo is closing: programs can no longer call the motion library.");
  EXPECT_FALSE(probe->has("late"));
}

// The central table: two programs wait on their own conditions while the GUI thread is busy
// elsewhere (a window's wait, or a third program's long operation); the conditions come true one
// after the other inside that activity, and each wait returns when its own condition holds.
TEST_F(ProgramThreadsTest, WaitsOfTwoProgramsNeverHoldEachOther) {
  // What the GUI thread is busy with meanwhile: a window's stepped wait, the library's timed
  // wait (Utils.wait) or a third program's long operation.
  enum class Gui { WindowWait, TimedWait, LongOperation };
  struct Scenario {
    const char* name;
    bool aEntersFirst;
    bool aComesTrueFirst;
    Gui gui;
  };
  const Scenario table[] = {
      {"A entered first, A true first, GUI in a wait", true, true, Gui::WindowWait},
      {"A entered first, B true first, GUI in a wait", true, false, Gui::WindowWait},
      {"B entered first, A true first, GUI in a wait", false, true, Gui::WindowWait},
      {"B entered first, B true first, GUI in a wait", false, false, Gui::WindowWait},
      {"A entered first, B true first, GUI in Utils.wait", true, false, Gui::TimedWait},
      {"B entered first, B true first, GUI in Utils.wait", false, false, Gui::TimedWait},
      {"A entered first, B true first, during a long operation", true, false, Gui::LongOperation},
      {"B entered first, A true first, during a long operation", false, true, Gui::LongOperation},
  };
  for (const Scenario& s : table) {
    SCOPED_TRACE(s.name);
    probe = std::make_shared<Probe>();
    Program a(1, probe, waiter("A"));
    Program b(2, probe, waiter("B"));
    Program& early = s.aEntersFirst ? a : b;
    Program& late = s.aEntersFirst ? b : a;
    ASSERT_TRUE(early.start());
    ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting(s.aEntersFirst ? "A" : "B"); }));
    ASSERT_TRUE(late.start());
    ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting(s.aEntersFirst ? "B" : "A"); }));

    // The script of the conditions, run by a timer inside the GUI thread's activity.
    const std::string firstTrue = s.aComesTrueFirst ? "A" : "B";
    const std::string secondTrue = s.aComesTrueFirst ? "B" : "A";
    int step = 0;
    bool activityOver = false;
    bool windowWaiting = false;
    // The script starts once the GUI thread is inside its activity.
    auto guiBusy = [&] { return s.gui == Gui::LongOperation ? probe->operating() : windowWaiting; };
    QTimer script;
    script.setInterval(1);
    QObject::connect(&script, &QTimer::timeout, [&] {
      if (step == 0 && guiBusy()) {
        probe->setCondition(firstTrue);
        step = 1;
      } else if (step == 1 && probe->returns().size() == 1) {
        probe->setCondition(secondTrue);
        step = 2;
      } else if (step == 2 && probe->returns().size() == 2) {
        step = 3;
        activityOver = true;
        probe->endOperation();
      }
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // A wait held under another never returns by itself: the watchdog lets everything go, so
    // such a fault shows as a wrong order instead of a hang.
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
      ADD_FAILURE() << "the waits were still held after 10 s";
      probe->setCondition("A");
      probe->setCondition("B");
      activityOver = true;
      probe->endOperation();
    });
    watchdog.start(10s);
    script.start();
    if (s.gui == Gui::LongOperation) {
      Program c(3, probe, "Sub Main\n  probe.operate \"C\", 20000\nEnd Sub\n");
      ASSERT_TRUE(c.start());
      ASSERT_TRUE(runMainLoopUntil([&] { return activityOver && c.ended(); }));
      EXPECT_TRUE(probe->has("C end"));
    } else if (s.gui == Gui::TimedWait) {
      // The whole script runs inside one timed wait of the library on the GUI thread.
      windowWaiting = true;
      fixture.library().library().utils()->wait(1.0);
      windowWaiting = false;
    } else {
      // A window's own wait on the GUI thread.
      FunctionWait windowWait([&] { return activityOver; });
      windowWaiting = true;
      runSteppedWait(windowWait);
      windowWaiting = false;
    }
    script.stop();
    EXPECT_EQ(step, 3) << "the waits did not return inside the GUI thread's activity";
    EXPECT_EQ(probe->returns(), (std::vector<std::string>{firstTrue, secondTrue}));
    EXPECT_TRUE(probe->returnedWhileNested("A"));
    EXPECT_TRUE(probe->returnedWhileNested("B"));
    ASSERT_TRUE(runMainLoopUntil([&] { return a.ended() && b.ended(); }));
    EXPECT_TRUE(probe->has("A after"));
    EXPECT_TRUE(probe->has("B after"));
  }
}

// Runs the steps one after the other from a 1 ms timer, each when its condition holds: the
// script goes on inside whatever the GUI thread is doing (an operation's yield included).
class Script {
 public:
  struct Step {
    std::function<bool()> when;
    std::function<void()> act;
  };
  explicit Script(std::vector<Step> steps) : steps_(std::move(steps)) {
    timer_.setInterval(1);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (next_ < steps_.size() && steps_[next_].when()) steps_[next_++].act();
    });
    timer_.start();
  }
  bool done() const { return next_ == steps_.size(); }

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
  QTimer timer_;
};

// Simulated motors on the library's real 10 ms timer, while the GUI thread itself waits for a
// long move: program A waits for a short move, then program B for the long one. A's wait, entered
// first, returns as soon as its motor stops, while B's goes on (waits nested on the GUI thread
// would hold A until B's wait ended).
TEST_F(ProgramThreadsTest, ProgramsWaitForSimulatedMovesFromTheirOwnThreads) {
  // Motors 2 and 8 of the fixture's fresh settings on a slide of pitch 10 and stroke 100,
  // written in process (no child process: these tests also run under ThreadSanitizer).
  korrin::sql::Connection::open(fixture.database())->execute(korrin::testing::kSimulatedSlides);
  fixture.library().library().linearSlides()->databaseRelatedInit("data.mdb");
  auto motor = [&](int32_t index) {
    korrin::MotorSimulation::Options options;
    options.homingTimeScale = 0;
    options.random = [](int32_t, int32_t) { return 0; };
    auto m = std::make_shared<korrin::MotorSimulation>(options);
    m->init(index, std::make_shared<RecordingLink>(), 4000);
    return m;
  };
  const auto shortMove = motor(2);
  const auto longMove = motor(8);
  Program a(1, probe,
            "Sub Main\n  probe.note \"A waiting\"\n  shortMove.WaitForStop 20, False\n"
            "  probe.note \"A returned\"\nEnd Sub\n");
  a.engine.addExtension("-shortMove.", shortMove);
  Program b(2, probe,
            "Sub Main\n  probe.note \"B waiting\"\n  longMove.WaitForStop 20, True\n"
            "  probe.note \"B returned\"\nEnd Sub\n");
  b.engine.addExtension("-longMove.", longMove);

  bool bWaitingWhenAReturned = false;
  bool bReturnedBeforeTheStop = true;
  Script script({{[&] { return probe->has("A waiting"); }, [&] { b.start(); }},
                 {[&] { return probe->has("A returned"); },
                  [&] {
                    bWaitingWhenAReturned = probe->has("B waiting");
                    bReturnedBeforeTheStop = probe->has("B returned");
                    longMove->StopMotion(false);
                  }}});
  longMove->goToPosition(40000, 64425, 16);
  shortMove->goToPosition(4000, 64425, 16);
  ASSERT_TRUE(a.start());
  // The GUI thread's own wait for the long move: only the script's stop ends it early.
  EXPECT_TRUE(longMove->WaitForStop(20, true));
  EXPECT_TRUE(script.done()) << "A's wait did not return inside the GUI thread's wait";
  EXPECT_TRUE(bWaitingWhenAReturned);
  EXPECT_FALSE(bReturnedBeforeTheStop);
  ASSERT_TRUE(runMainLoopUntil([&] { return a.ended() && b.ended(); }));
  EXPECT_EQ(a.result().outcome, RunResult::Outcome::Completed) << a.result().description;
  EXPECT_EQ(b.result().outcome, RunResult::Outcome::Completed) << b.result().description;
  EXPECT_EQ(probe->records(),
            (std::vector<std::string>{"A waiting", "B waiting", "A returned", "B returned"}));
  EXPECT_EQ(shortMove->position(), 4000);
}

TEST_F(ProgramThreadsTest, LongOperationsOfTwoProgramsRunInRequestOrderWhileOthersGoOn) {
  Program a(1, probe, "Sub Main\n  probe.operate \"A\", 20000\n  probe.note \"A done\"\nEnd Sub\n");
  Program b(2, probe, "Sub Main\n  probe.operate \"B\", 30\n  probe.note \"B done\"\nEnd Sub\n");
  Program caller(3, probe, "Sub Main\n  probe.note \"C \" & probe.where\nEnd Sub\n");
  Program waiting(4, probe, waiter("D"));
  ASSERT_TRUE(waiting.start());
  ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting("D"); }));
  std::string windowRefusal;
  Script script({
      {[&] { return probe->operating(); }, [&] { b.start(); }},
      // Inside A's yield: B waits its turn; a window's request is refused; a plain call and
      // another program's wait complete.
      {[&] { return longOperationsWaiting() == 1; },
       [&] {
         try {
           probe->operate("window", 10);
         } catch (const AutomationError& e) {
           windowRefusal = std::to_string(e.number()) + " " + e.description();
         }
         probe->setCondition("D");
         caller.start();
       }},
      {[&] { return caller.ended() && waiting.ended(); }, [&] { probe->endOperation(); }},
  });
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(runMainLoopUntil([&] { return script.done() && a.ended() && b.ended(); }));
  EXPECT_EQ(windowRefusal, "8 A run is in progress.");
  const auto r = probe->records();
  auto at = [&](const std::string& text) {
    return std::find(r.begin(), r.end(), text) - r.begin();
  };
  EXPECT_LT(at("A start"), at("C gui"));
  EXPECT_LT(at("C gui"), at("A end"));
  EXPECT_LT(at("D after"), at("A end"));
  EXPECT_LT(at("A end"), at("B start"));
  EXPECT_LT(at("B start"), at("B end"));
  EXPECT_EQ(a.result().outcome, RunResult::Outcome::Completed);
  EXPECT_EQ(b.result().outcome, RunResult::Outcome::Completed);
  EXPECT_TRUE(probe->has("A done"));
  EXPECT_TRUE(probe->has("B done"));
}

TEST_F(ProgramThreadsTest, StopAndPauseActOnOneProgramOnly) {
  // A stop inside a wait ends that program at once; the other program's wait goes on.
  {
    Program a(1, probe, waiter("A"));
    Program b(2, probe, waiter("B"));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());
    ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting("A") && probe->isWaiting("B"); }));
    a.engine.stop();
    ASSERT_TRUE(runMainLoopUntil([&] { return a.ended(); }, 5s));
    EXPECT_EQ(a.result().outcome, RunResult::Outcome::Stopped);
    EXPECT_FALSE(probe->has("A after"));
    EXPECT_TRUE(probe->isWaiting("B"));
    probe->setCondition("B");
    ASSERT_TRUE(runMainLoopUntil([&] { return b.ended(); }));
    EXPECT_TRUE(probe->has("B after"));
  }
  // A pause holds a wait even when its condition holds; the resume lets it return.
  {
    Program p(3, probe, waiter("P"));
    ASSERT_TRUE(p.start());
    ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting("P"); }));
    p.engine.pause(true);
    ASSERT_TRUE(runMainLoopUntil([&] { return p.engine.paused(); }, 5s));
    probe->setCondition("P");
    runMainLoopUntil([] { return false; }, 100ms);
    EXPECT_TRUE(probe->isWaiting("P")) << "a paused program's wait returned";
    p.engine.pause(false);
    ASSERT_TRUE(runMainLoopUntil([&] { return p.ended(); }));
    EXPECT_TRUE(probe->has("P after"));
  }
}

TEST_F(ProgramThreadsTest, AStopAtTheGateOrDuringAnOperation) {
  Program running(1, probe,
                  "Sub Main\n  probe.operate \"R\", 20000\n  probe.note \"R next\"\nEnd Sub\n");
  Program queued(2, probe, "Sub Main\n  probe.operate \"Q\", 10\nEnd Sub\n");
  bool runningEndedBeforeItsOperation = true;
  MonotonicClock::time_point stoppedAt;
  Script script({
      {[&] { return probe->operating(); }, [&] { queued.start(); }},
      // Queued: the stop ends the program without running its operation.
      {[&] { return longOperationsWaiting() == 1; }, [&] { queued.engine.stop(); }},
      // Running: the stop takes effect when the operation returns.
      {[&] { return queued.ended(); },
       [&] {
         running.engine.stop();
         stoppedAt = MonotonicClock::now();
       }},
      {[&] { return MonotonicClock::now() - stoppedAt > 50ms; },
       [&] {
         runningEndedBeforeItsOperation = running.ended();
         probe->endOperation();
       }},
  });
  ASSERT_TRUE(running.start());
  ASSERT_TRUE(runMainLoopUntil([&] { return script.done() && running.ended(); }));
  EXPECT_EQ(queued.result().outcome, RunResult::Outcome::Stopped);
  EXPECT_FALSE(probe->has("Q start"));
  EXPECT_EQ(longOperationsWaiting(), 0);
  EXPECT_FALSE(runningEndedBeforeItsOperation);
  EXPECT_EQ(running.result().outcome, RunResult::Outcome::Stopped);
  EXPECT_TRUE(probe->has("R end"));
  EXPECT_FALSE(probe->has("R next"));
}

TEST_F(ProgramThreadsTest, AGuiTimerKeepsTickingWhileThreeProgramsWait) {
  Program a(1, probe, waiter("A"));
  Program b(2, probe, waiter("B"));
  Program c(3, probe, waiter("C"));
  for (Program* p : {&a, &b, &c})
    ASSERT_TRUE(p->start());
  ASSERT_TRUE(runMainLoopUntil(
      [&] { return probe->isWaiting("A") && probe->isWaiting("B") && probe->isWaiting("C"); }));
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start();
  runMainLoopUntil([] { return false; }, 500ms);
  ticker.stop();
  // Fifty ticks at most; a generous lower bound, not a timing assertion.
  EXPECT_GE(ticks, 10);
  for (const char* name : {"A", "B", "C"})
    probe->setCondition(name);
  ASSERT_TRUE(runMainLoopUntil([&] { return a.ended() && b.ended() && c.ended(); }));
}

}  // namespace
}  // namespace tavlo::testing
