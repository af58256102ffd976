// Application's program windows with stand-in windows and real engines: the thread texts, the
// library's start, stop and pause requests, closing every window, walks over a list that
// changes, single-motor windows, and the shut-down of the programs from the main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>

#include "app/shell/main_window.h"
#include "app/shell/tests/threads/stand_in_application_test.h"

namespace tavlo::testing {
namespace {

// Each search resumes one character after the last match, so overlapping matches count too: "aa"
// occurs twice in "aaa". The tests use it where a log line must appear an exact number of times,
// not just be present.
size_t occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// The " after" note is recorded only if the wait returns normally. A program stopped inside
// waitFor leaves it out, so the note tells a released wait from a stopped one.
std::string waiter(const std::string& name) {
  return "Sub Main\n  probe.waitFor \"" + name + "\"\n  probe.note \"" + name +
         " after\"\nEnd Sub\n";
}

class ApplicationProgramsTest : public StandInApplicationTest {
 protected:
  ApplicationProgramsTest() : StandInApplicationTest(ApplicationMade::BeforeServices) {}

  // Indexes follow the order in which the windows were made. The result is null past the end and
  // also for a window already destroyed, so callers that may meet either must check it.
  StandInProgramWindow* window(size_t index) {
    return index < windows.size() ? windows[index].data() : nullptr;
  }
  // A missing window gives false instead of a null access, which lets a polled condition use it at
  // any time.
  bool engineOf(size_t index, const std::function<bool(basic::Engine&)>& test) {
    StandInProgramWindow* w = window(index);
    return w && test(w->engine());
  }
  size_t openWindows() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    size_t open = 0;
    for (const auto& w : windows)
      open += w ? 1 : 0;
    return open;
  }
};

TEST_F(ApplicationProgramsTest, ProgramNumbersNameTheThreadsAndAStartRequestReusesTheWindow) {
  sources["/p/one.mmp"] = "Sub Main\n  probe.note \"one\"\nEnd Sub\n";
  sources["/p/two.mmp"] = "Sub Main\n  probe.note \"two\"\nEnd Sub\n";
  application->advancedCommandsEvent("TAVLO_PROGRAM_START", "/p/one.mmp");
  application->advancedCommandsEvent("TAVLO_PROGRAM_START", "/p/two.mmp");
  ASSERT_EQ(application->threadedWindows().size(), 2u);
  EXPECT_EQ(window(0)->captionSuffix(), " (ThreadID=1)");
  EXPECT_EQ(window(1)->captionSuffix(), " (ThreadID=2)");
  ASSERT_TRUE(runMainLoopUntil([&] { return probe->has("one") && probe->has("two"); }));
  // The note "one" is recorded while the program still runs, so the end of the run is awaited
  // separately before the same window is asked to start again.
  ASSERT_TRUE(runMainLoopUntil([&] { return !window(0)->engine().running(); }));

  // The open file's window runs the program again; no second window.
  application->advancedCommandsEvent("TAVLO_PROGRAM_START", "/p/one.mmp");
  EXPECT_EQ(application->threadedWindows().size(), 2u);
  EXPECT_EQ(windows.size(), 2u);
  // RunProgram counts the request at once but only starts a 200 ms timer. The second run therefore
  // has to be awaited through the listener, whose results are guarded by its mutex.
  EXPECT_EQ(window(0)->runRequests, 2);
  ASSERT_TRUE(runMainLoopUntil([&] {
    std::lock_guard lock(window(0)->listener->mutex);
    return window(0)->listener->results.size() == 2;
  }));
  // The names are read on the thread of each run. Both runs give "mmp-1", so the number belongs to
  // the window and not to the run.
  EXPECT_EQ(window(0)->listener->threadNames, (std::vector<std::string>{"mmp-1", "mmp-1"}));
  EXPECT_EQ(window(1)->listener->threadNames, std::vector<std::string>{"mmp-2"});

  const std::string log = fixture.logText();
  for (const char* line :
       {"Creating program window for /p/one.mmp ...", "Initializing /p/one.mmp in thread = 1",
        "Number of open threaded window = 1", "Spawning  (ThreadID=1)",
        "Initializing /p/two.mmp in thread = 2", "Number of open threaded window = 2",
        "Spawning  (ThreadID=2)"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(occurrences(log, "Child program started on different thread [Thread=1]"), 2u);
  EXPECT_EQ(occurrences(log, "Child program started on different thread [Thread=2]"), 1u);
}

TEST_F(ApplicationProgramsTest, AStopRequestWithoutNameStopsEveryProgram) {
  sources["/p/x.mmp"] = waiter("X");
  sources["/p/y.mmp"] = waiter("Y");
  application->spawnMMP("/p/x.mmp", true, false);
  application->spawnMMP("/p/y.mmp", true, false);
  // Both programs must be inside their waits before the stop is sent, because the start timers
  // would otherwise still be pending and there would be no run to end.
  ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting("X") && probe->isWaiting("Y"); }));
  application->advancedCommandsEvent("TAVLO_PROGRAM_STOP", "");
  ASSERT_TRUE(runMainLoopUntil([&] {
    return engineOf(0, [](auto& e) { return !e.running(); }) &&
           engineOf(1, [](auto& e) { return !e.running(); });
  }));
  EXPECT_EQ(window(0)->engine().lastResult().outcome, basic::RunResult::Outcome::Stopped);
  EXPECT_EQ(window(1)->engine().lastResult().outcome, basic::RunResult::Outcome::Stopped);
  const std::string log = fixture.logText();
  const size_t x = log.find("Stopping program /p/x.mmp");
  const size_t y = log.find("Stopping program /p/y.mmp");
  // The two spaces are where the empty program name goes. The line is expected after both stop
  // lines, since an empty name matches no single window and the walk runs to its end.
  const size_t notRunning = log.find("Program  is not currently running.");
  EXPECT_LT(x, y);
  EXPECT_LT(y, notRunning);
  // npos is the largest size_t, so a missing line would pass the comparison above; this check
  // rules that out.
  EXPECT_NE(notRunning, std::string::npos);
  // A named stop ends its walk at the window; an unknown name gets the not-running line.
  application->terminateMMP("/p/nope.mmp");
  EXPECT_NE(fixture.logText().find("Program /p/nope.mmp is not currently running."),
            std::string::npos);
}

TEST_F(ApplicationProgramsTest, PauseRequestsTakeTrueOrFalseAfterTheComma) {
  sources["/p/w.mmp"] = waiter("W");
  application->spawnMMP("/p/w.mmp", true, false);
  ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting("W"); }));
  // The rows depend on their order, because an argument that is not understood leaves the state as
  // it was. "yes" and "TRUE" read as paused only because the first row paused the program; after
  // the "false" row, the same "TRUE" leaves it running. The last row must end unpaused so that the
  // program can finish.
  const struct {
    const char* args;
    bool pausedAfter;
  } table[] = {{"/p/w.mmp, true", true},   {"/p/w.mmp,yes", true},       {"/p/w.mmp, TRUE", true},
               {"/p/w.mmp, false", false}, {"/p/w.mmp, TRUE", false},    {"/p/w.mmp", false},
               {"/p/w.mmp,true", true},    {"/p/w.mmp,  false  ", false}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.args);
    application->advancedCommandsEvent("TAVLO_PROGRAM_PAUSE", row.args);
    EXPECT_TRUE(
        runMainLoopUntil([&] { return window(0)->engine().paused() == row.pausedAfter; }, 5s));
    // For rows that change nothing the condition above holds from the start. Running the loop for
    // another 20 ms gives a wrong, late change time to show before the state is checked again.
    runMainLoopUntil([] { return false; }, 20ms);
    EXPECT_EQ(window(0)->engine().paused(), row.pausedAfter);
  }
  application->advancedCommandsEvent("TAVLO_PROGRAM_PAUSE", "/p/other.mmp, true");
  EXPECT_NE(fixture.logText().find("Program /p/other.mmp is not currently running."),
            std::string::npos);
  probe->setCondition("W");
  ASSERT_TRUE(runMainLoopUntil([&] { return probe->has("W after"); }));
}

TEST_F(ApplicationProgramsTest, RemoveAllClosesIdleWindowsAndARunningOneWhenItsProgramEnds) {
  sources["/p/a.mmp"] = "Sub Main\nEnd Sub\n";
  sources["/p/b.mmp"] = "Sub Main\nEnd Sub\n";
  // With false as the second argument the program is loaded but not run, so its window accepts a
  // close immediately.
  application->spawnMMP("/p/a.mmp", false, false);
  application->spawnMMP("/p/b.mmp", false, false);
  application->removeAllMMPForms();
  EXPECT_TRUE(application->threadedWindows().empty());
  EXPECT_EQ(openWindows(), 0u);
  EXPECT_NE(fixture.logText().find("Unloading form = frmMultiMotorProgramming"), std::string::npos);

  sources["/p/r.mmp"] = waiter("R");
  application->spawnMMP("/p/r.mmp", true, false);
  ASSERT_TRUE(runMainLoopUntil([&] { return probe->isWaiting("R"); }));
  application->removeAllMMPForms();
  EXPECT_EQ(application->threadedWindows().size(), 1u) << "a running program's window stays";
  probe->setCondition("R");
  ASSERT_TRUE(runMainLoopUntil([&] { return application->threadedWindows().empty(); }, 5s));
  EXPECT_EQ(openWindows(), 0u);
}

TEST_F(ApplicationProgramsTest, WalksGoOverTheWindowsTakenAtTheirStart) {
  sources["/p/a.mmp"] = "Sub Main\nEnd Sub\n";
  sources["/p/b.mmp"] = "Sub Main\nEnd Sub\n";
  application->spawnMMP("/p/a.mmp", false, false);
  application->spawnMMP("/p/b.mmp", false, false);
  // Refreshing the first window closes the second one, which leaves the list mid-walk.
  window(0)->onRefresh = [this] { window(1)->close(); };
  application->refreshMMPs(nullptr, nullptr, nullptr);
  EXPECT_EQ(window(0)->refreshes, 1);
  EXPECT_EQ(application->threadedWindows().size(), 1u);
  // The hook runs again and calls close() on window(1) once more. That needs the closed window to
  // exist still: delivering deferred deletions between the two refreshes, as openWindows() does,
  // would make window(1) null.
  application->refreshMMPs(nullptr, nullptr, nullptr);
  EXPECT_EQ(window(0)->refreshes, 2);
}

TEST_F(ApplicationProgramsTest, ASingleMotorFileOpensOneWindow) {
  application->spawnSMP("/p/a.smp");
  application->spawnSMP("/p/a.smp");
  ASSERT_EQ(singleWindows.size(), 1u);
  // Opening does not raise the window; the single count comes from the second request, which found
  // the file already open.
  EXPECT_EQ(singleWindows[0]->broughtToTop, 1);
  EXPECT_TRUE(singleWindows[0]->isVisible());
  // A file the window cannot open is not kept.
  application->spawnSMP("/p/missing.smp");
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(application->singleMotorWindows().size(), 1u);
  application->terminateSMP("/p/a.smp");
  EXPECT_TRUE(application->singleMotorWindows().empty());
  // The first request removed the window from the list, so this one finds nothing and produces the
  // not-running line checked below.
  application->terminateSMP("/p/a.smp");
  const std::string log = fixture.logText();
  EXPECT_EQ(occurrences(log, "Creating program window for /p/a.smp ..."), 1u);
  EXPECT_NE(log.find("Stopping program /p/a.smp"), std::string::npos);
  EXPECT_NE(log.find("Program /p/a.smp is not currently running."), std::string::npos);
}

// The main window's unload with programs idle, waiting, inside a long operation and queued at
// the gate: the close waits for the operation to return, every run ends, the windows close and
// the Application ends.
TEST_F(ApplicationProgramsTest, ClosingTheMainWindowEndsEveryProgram) {
  fixture.setProgramShutDownTimeout(5s);
  sources["/p/idle.mmp"] = "Sub Main\nEnd Sub\n";
  // Nothing sets this condition, so only a stop can end the program.
  sources["/p/wait.mmp"] = waiter("never");
  sources["/p/op.mmp"] =
      "Sub Main\n  probe.operate \"O\", 20000\n  probe.note \"O next\"\nEnd Sub\n";
  sources["/p/queue.mmp"] = "Sub Main\n  probe.operate \"Q\", 10\nEnd Sub\n";
  auto* main = new shell::MainWindow;
  main->init(application, nullptr);
  main->show();
  QPointer<QWidget> mainAlive(main);
  application->spawnMMP("/p/idle.mmp", false, false);
  application->spawnMMP("/p/wait.mmp", true, false);
  application->spawnMMP("/p/op.mmp", true, false);
  bool closeRequested = false;
  bool closeAsked = false;
  bool closedDuringOperation = false;
  // From here on the main window holds the Application.
  const std::weak_ptr<shell::Application> weak = application;
  // The test must give up its own reference, or the weak pointer could not expire and the final
  // wait would fail.
  application.reset();
  QTimer script;
  script.setInterval(1);
  // The steps run from a timer because the operation pumps events while it yields, so ticks still
  // arrive inside it.
  QObject::connect(&script, &QTimer::timeout, [&] {
    const auto app = weak.lock();
    if (!app) return;
    // The fourth program starts only once the operation is running and the waiter is waiting,
    // which makes it queue behind the operation. The flag set here marks that start, not the
    // close.
    if (!closeRequested && probe->operating() && probe->isWaiting("never") && windows.size() == 3) {
      app->spawnMMP("/p/queue.mmp", true, false);
      closeRequested = true;
    } else if (closeRequested && !closeAsked && longOperationsWaiting() == 1 && mainAlive) {
      // Once, inside the operation's yield.
      closeAsked = true;
      main->close();
      // The user logs out; the close then waits for the operation's return.
      if (auto* ok = main->findChild<QPushButton*>("cmdOK")) ok->click();
      // Sampled before the operation is released; afterwards the window may go at any moment.
      closedDuringOperation = !mainAlive.isNull() && mainAlive->isVisible();
      probe->endOperation();
    }
  });
  script.start();
  ASSERT_TRUE(runMainLoopUntil([&] { return weak.expired(); }, 20s));
  script.stop();
  EXPECT_TRUE(closedDuringOperation) << "the close waited for the operation's return";
  EXPECT_EQ(openWindows(), 0u);
  for (const auto& w : windows)
    EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(probe->has("O end"));
  // The stop takes effect as the operation returns, so its end is recorded but the next statement
  // does not run. The queued operation never gets its turn.
  EXPECT_FALSE(probe->has("O next"));
  EXPECT_FALSE(probe->has("Q start"));
  const std::string log = fixture.logText();
  EXPECT_NE(log.find("Terminating Application"), std::string::npos);
  EXPECT_EQ(log.find("did not end within"), std::string::npos);
}

}  // namespace
}  // namespace tavlo::testing
