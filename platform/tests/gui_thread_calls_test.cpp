// Calls carried to the GUI thread, stepped waits and the gate of long operations, with worker
// threads standing in for programs and a plain event loop as the GUI thread's main loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"
#include "platform/long_operation_gate.h"
#include "platform/stepped_wait.h"

namespace tavlo {
namespace {

using namespace std::chrono_literals;

// Runs the GUI thread's main loop (one plain event loop) until done() holds or the time-out
// passes; true when done() held.
bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(1);
  // done() is asked once before the loop starts, so a condition that already holds returns true
  // without any event being run. After that the 1 ms timer asks again between events. The
  // condition therefore runs on the GUI thread and may read plain variables that GUI-thread work
  // writes.
  bool held = done();
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (done()) {
      held = true;
      loop.quit();
    }
  });
  // The time-out quits the same loop but leaves held alone, so the caller gets false. Tests also
  // pass a condition that is never true, to let the loop run for a fixed time such as 30 ms.
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  // A quit() before exec() has no effect, so the loop is entered only while there is still
  // something to wait for.
  if (!held) {
    poll.start();
    limit.start(timeout);
    loop.exec();
  }
  return held;
}

// Each test starts with the GUI thread's wake-up set up, as a program run does.
class GuiThreadCallsTest : public ::testing::Test {
 protected:
  void SetUp() override { prepareGuiThreadCalls(); }
};
using SteppedWaitTest = GuiThreadCallsTest;
using LongOperationGateTest = GuiThreadCallsTest;

// Runs a body on a thread of its own and joins it on destruction. finished is declared before
// thread, so it is initialised before the thread that sets it can start. What the body captures by
// reference must be declared before the Worker, to outlive the join. An exception leaving the body
// would end the process, so bodies catch the errors they expect.
struct Worker {
  std::atomic<bool> finished{false};
  std::thread thread;
  template <class F>
  explicit Worker(F body)
      : thread([this, body = std::move(body)]() mutable {
          body();
          // Set after the body has returned: a test that has seen finished as true may read the
          // plain variables that the body wrote.
          finished = true;
        }) {}
  ~Worker() {
    // joinable() is false where a test has already joined the thread itself.
    if (thread.joinable()) thread.join();
  }
};

// The worker's calls are served by the main loop that the test runs meanwhile. The work runs on
// the GUI thread, but what it throws is thrown again in the worker, out of callOnGuiThread.
TEST_F(GuiThreadCallsTest, AWorkersCallRunsOnTheGuiThreadAndItsErrorComesBackIntact) {
  const std::thread::id gui = std::this_thread::get_id();
  std::thread::id ranOn;
  int result = 0;
  std::optional<AutomationError> caught;
  Worker worker([&] {
    EXPECT_FALSE(onGuiThread());
    callOnGuiThread([&] {
      ranOn = std::this_thread::get_id();
      result = 42;
    });
    try {
      // The five fields all hold different values, so one that is lost or swapped between the
      // threads shows in the checks below.
      callOnGuiThread(
          [] { throw AutomationError(1001, "Motor 2 faulted", "korrin", 0x20005, "t.chm"); });
    } catch (const AutomationError& e) {
      caught = e;
    }
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return worker.finished.load(); }));
  EXPECT_EQ(ranOn, gui);
  EXPECT_EQ(result, 42);
  ASSERT_TRUE(caught);
  EXPECT_EQ(caught->number(), 1001);
  EXPECT_EQ(caught->description(), "Motor 2 faulted");
  EXPECT_EQ(caught->source(), "korrin");
  EXPECT_EQ(caught->helpContext(), 0x20005);
  EXPECT_EQ(caught->helpFile(), "t.chm");
}

// No event loop runs in this test, so work that was merely queued would not have run by the time
// of the checks. The flag turning true and then false shows that both functions do the work before
// they return.
TEST_F(GuiThreadCallsTest, OnTheGuiThreadTheWorkRunsDirectly) {
  bool ran = false;
  callOnGuiThread([&] { ran = true; });
  EXPECT_TRUE(ran);
  postToGuiThread([&] { ran = false; });
  EXPECT_FALSE(ran);
}

TEST_F(GuiThreadCallsTest, ClosedCallsFailAtOnceWithTheReason) {
  // The calls stay closed until openGuiThreadCalls(), which has to come before the next test needs
  // them.
  closeGuiThreadCalls("Tavlo is closing.");
  std::string description;
  bool ran = false;
  Worker worker([&] {
    try {
      callOnGuiThread([&] { ran = true; });
    } catch (const AutomationError& e) {
      description = e.description();
    }
  });
  // Joined without running the main loop: the refused call has to come back by itself, since
  // nothing here would serve it.
  worker.thread.join();
  openGuiThreadCalls();
  EXPECT_FALSE(ran);
  EXPECT_EQ(description, "Tavlo is closing.");
}

TEST_F(GuiThreadCallsTest, APostedReleaseRunsOnTheGuiThread) {
  const std::thread::id gui = std::this_thread::get_id();
  std::atomic<bool> released{false};
  std::thread::id releasedOn;
  struct Probe {
    std::function<void()> onDestroy;
    ~Probe() { onDestroy(); }
  };
  auto probe = std::make_shared<Probe>();
  probe->onDestroy = [&] {
    // The thread is recorded before released is set, because the test reads releasedOn as soon as
    // it sees the flag.
    releasedOn = std::this_thread::get_id();
    released = true;
  };
  // The only reference moves from the test into the worker's body and from there into the posted
  // function, so the thread that runs this function is the one that destroys the Probe. A copy
  // kept here would hold it alive and released would stay false. Both lambdas are mutable because
  // they change what they captured.
  Worker worker([held = std::move(probe)]() mutable {
    postToGuiThread([last = std::move(held)]() mutable { last.reset(); });
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return released.load(); }));
  EXPECT_EQ(releasedOn, gui);
}

// Two calls taken in one wake-up: the first yields (as a long operation or a timed wait does)
// until the second has run, which it must not hold back.
TEST_F(GuiThreadCallsTest, ACallThatYieldsDoesNotHoldTheCallsQueuedBehindIt) {
  bool secondRan = false;
  bool secondRanInsideFirst = false;
  bool firstDone = false;
  // Although this is the GUI thread, the test needs the work put off until the main loop runs. If
  // it ran at once, the first function would pump for its 5 s before the second was even queued,
  // and secondRanInsideFirst would be false.
  queueOnGuiThread([&] {
    secondRanInsideFirst = pumpEventsUntil(MonotonicClock::now() + 5s, [&] { return secondRan; });
    firstDone = true;
  });
  queueOnGuiThread([&] { secondRan = true; });
  ASSERT_TRUE(runMainLoopUntil([&] { return firstDone; }));
  EXPECT_TRUE(secondRanInsideFirst);
}

TEST_F(SteppedWaitTest, FromAWorkerEveryStepRunsOnTheGuiThreadWithPausesBetween) {
  const std::thread::id gui = std::this_thread::get_id();
  std::vector<std::string> steps;
  std::atomic<int> pauses{0};
  std::atomic<bool> condition{false};
  bool stepsOnGui = true;
  Worker worker([&] {
    // The hooks are, in order, the sleep, the interruption check, a maker of a stop query and a
    // maker of a wake-up function. This sleep only counts and returns at once. With no wake-up
    // maker given, the test expects one sleep between each two polls.
    const WaitingThreadHooks hooks{[&](std::chrono::microseconds) { ++pauses; }, [] {}, {}, {}};
    // Only a pointer is handed over, so it is taken back with nullptr before hooks goes out of
    // scope.
    setWaitingThreadHooks(&hooks);
    FunctionWait wait(
        [&] {
          stepsOnGui = stepsOnGui && std::this_thread::get_id() == gui;
          steps.push_back("poll");
          return condition.load();
        },
        [&] { steps.push_back("start"); }, [&] { steps.push_back("finish"); });
    runSteppedWait(wait);
    setWaitingThreadHooks(nullptr);
  });
  // Four steps are the start and three polls. The plain vector can be read here because the steps
  // are added on this same thread.
  ASSERT_TRUE(runMainLoopUntil([&] { return steps.size() >= 4; }));
  condition = true;
  ASSERT_TRUE(runMainLoopUntil([&] { return worker.finished.load(); }));
  EXPECT_TRUE(stepsOnGui);
  EXPECT_EQ(steps.front(), "start");
  EXPECT_EQ(steps.back(), "finish");
  // Of n steps one is the start and one the finish, which leaves n - 2 polls and n - 3 gaps
  // between them. Six steps, for example, hold four polls and three pauses.
  EXPECT_EQ(pauses.load(), static_cast<int>(steps.size()) - 3);
}

TEST_F(SteppedWaitTest, AnInterruptionBetweenStepsEndsTheWait) {
  std::atomic<bool> stop{false};
  std::string ended;
  bool finished = false;
  Worker worker([&] {
    const WaitingThreadHooks hooks{{},
                                   [&] {
                                     if (stop) throw AutomationError(18, "User interrupt occurred");
                                   },
                                   {},
                                   {}};
    setWaitingThreadHooks(&hooks);
    // The poll never holds, so only the throwing interruption check can end this wait.
    FunctionWait wait([] { return false; }, {}, [&] { finished = true; });
    try {
      runSteppedWait(wait);
    } catch (const AutomationError& e) {
      ended = e.description();
    }
    setWaitingThreadHooks(nullptr);
  });
  // Gives the wait 30 ms to get going, so that the stop comes between its steps. The result is
  // false in any case.
  runMainLoopUntil([] { return false; }, 30ms);
  stop = true;
  ASSERT_TRUE(runMainLoopUntil([&] { return worker.finished.load(); }));
  EXPECT_EQ(ended, "User interrupt occurred");
  // finish belongs to a wait that its poll has ended; an interrupted one leaves without it.
  EXPECT_FALSE(finished);
}

// A program's run control as the waiting hooks see it: a sleep that a stop, a pause or a wake-up
// ends, and an interruption check that throws on a stop and holds during a pause.
class RunStandIn {
 public:
  // The functions hold a pointer to this object, which must therefore outlive the wait that uses
  // them. The last hook is a maker: it is called to obtain the function that ends the sleep.
  WaitingThreadHooks hooks() {
    return {[this](std::chrono::microseconds longest) { sleep(longest); },
            [this] { interruptionPoint(); },
            {},
            [this]() -> std::function<void()> { return [this] { wake(); }; }};
  }
  void requestStop() {
    change([this] { stop_ = true; });
  }
  void requestPause(bool pause) {
    change([&] { pause_ = pause; });
  }
  bool holding() {
    std::lock_guard lock(mutex_);
    return holding_;
  }
  // How the waiting thread's sleeps ended.
  int sleeps() {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }
  int sleepsEndedByTime() {
    std::lock_guard lock(mutex_);
    return sleepsEndedByTime_;
  }

 private:
  // Changes the state under the mutex and then notifies. Without the lock, a change could fall
  // between a waiter's check of its condition and its sleep, and the notification would be lost.
  template <class F>
  void change(F f) {
    {
      std::lock_guard lock(mutex_);
      f();
    }
    changed_.notify_all();
  }
  // The flag stays set until a sleep uses it up, so a wake-up that comes before the sleep begins
  // still ends it at once.
  void wake() {
    change([this] { woken_ = true; });
  }
  void sleep(std::chrono::microseconds longest) {
    std::unique_lock lock(mutex_);
    ++sleeps_;
    // wait_for returns the condition's last value: false means that the whole time passed with no
    // wake-up, stop or pause. Only woken_ is cleared afterwards; stop_ and pause_ remain for
    // interruptionPoint() to act on.
    if (!changed_.wait_for(lock, longest, [this] { return woken_ || stop_ || pause_; }))
      ++sleepsEndedByTime_;
    woken_ = false;
  }
  void interruptionPoint() {
    std::unique_lock lock(mutex_);
    // Without a pause the wait below returns without releasing the mutex, and the flag is cleared
    // before anyone can read it. holding() thus gives true only while a pause really holds the
    // thread.
    holding_ = true;
    // A stop also ends the hold, so a paused program can be stopped without being resumed first.
    changed_.wait(lock, [this] { return stop_ || !pause_; });
    holding_ = false;
    if (stop_) throw AutomationError(18, "User interrupt occurred");
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  bool pause_ = false;
  bool woken_ = false;
  bool holding_ = false;
  int sleeps_ = 0;
  int sleepsEndedByTime_ = 0;
};

// A wait that polls every 2 ms and counts its polls, each of which must come while the wait is
// still being waited for and run on the GUI thread.
class CountingWait : public SteppedWait {
 public:
  // The count of polls is compared after it is raised, so it starts at 1 and does not meet the
  // default of -1: such a wait goes on until it is interrupted.
  explicit CountingWait(int pollsToEnd = -1) : pollsToEnd_(pollsToEnd) {}
  void start() override { steps.push_back("start"); }
  bool poll() override {
    // Both flags keep a bad result once seen: a single poll off the GUI thread, or after the
    // waiting call returned, is still visible at the end of the test.
    onGui = onGui && onGuiThread();
    afterReturn = afterReturn || returned;
    steps.push_back("poll");
    // With 6 given, the first five polls return false and the sixth ends the wait.
    return ++polls == pollsToEnd_;
  }
  void finish() override { steps.push_back("finish"); }
  std::chrono::microseconds pollPeriod() const override { return 2ms; }

  std::atomic<int> polls{0};
  // Written by the worker and read in poll() on the GUI thread, hence atomic.
  std::atomic<bool> returned{false};
  bool afterReturn = false;
  bool onGui = true;
  std::vector<std::string> steps;

 private:
  int pollsToEnd_;
};

// These hooks offer a wake-up function, so the worker need not wake for each poll. It sleeps once
// while the GUI thread polls, and the sixth poll ends both the wait and the sleep.
TEST_F(SteppedWaitTest, ForAProgramTheGuiThreadPollsWhileTheProgramSleepsUntilThePollThatEndsIt) {
  RunStandIn run;
  CountingWait wait(6);
  Worker worker([&] {
    const WaitingThreadHooks hooks = run.hooks();
    setWaitingThreadHooks(&hooks);
    runSteppedWait(wait);
    wait.returned = true;
    setWaitingThreadHooks(nullptr);
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return worker.finished.load(); }));
  EXPECT_TRUE(wait.onGui);
  EXPECT_EQ(wait.steps, (std::vector<std::string>{"start", "poll", "poll", "poll", "poll", "poll",
                                                  "poll", "finish"}));
  EXPECT_EQ(run.sleeps(), 1) << "one sleep for all the polls";
  EXPECT_EQ(run.sleepsEndedByTime(), 0) << "the poll that ended the wait woke the program";
}

TEST_F(SteppedWaitTest, AStopWakesTheProgramAtOnceAndNoPollFollows) {
  RunStandIn run;
  CountingWait wait;
  std::string ended;
  Worker worker([&] {
    const WaitingThreadHooks hooks = run.hooks();
    setWaitingThreadHooks(&hooks);
    try {
      runSteppedWait(wait);
    } catch (const AutomationError& e) {
      ended = e.description();
    }
    wait.returned = true;
    setWaitingThreadHooks(nullptr);
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return wait.polls >= 3; }));
  // The stop ends the sleep through its condition, and the interruption check that follows throws
  // in the worker.
  run.requestStop();
  ASSERT_TRUE(runMainLoopUntil([&] { return worker.finished.load(); }));
  EXPECT_EQ(ended, "User interrupt occurred");
  EXPECT_EQ(run.sleepsEndedByTime(), 0);
  // The GUI thread's loop goes on for several poll periods: no poll comes.
  const int polls = wait.polls;
  // Returns at the first further poll, or else after 20 ms, which is ten poll periods.
  runMainLoopUntil([&] { return wait.polls > polls; }, 20ms);
  EXPECT_EQ(wait.polls, polls);
  EXPECT_FALSE(wait.afterReturn);
  EXPECT_NE(wait.steps.back(), "finish");
}

TEST_F(SteppedWaitTest, APauseHoldsThePollsUntilTheProgramResumes) {
  RunStandIn run;
  CountingWait wait;
  Worker worker([&] {
    const WaitingThreadHooks hooks = run.hooks();
    setWaitingThreadHooks(&hooks);
    // This wait has no last poll, so it can end only by the exception of the stop at the end of
    // the test.
    EXPECT_THROW(runSteppedWait(wait), AutomationError);
    setWaitingThreadHooks(nullptr);
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return wait.polls >= 3; }));
  run.requestPause(true);
  // A poll may still come between the request and the moment the program holds, so the polls are
  // counted only once it does.
  ASSERT_TRUE(runMainLoopUntil([&] { return run.holding(); }));
  const int polls = wait.polls;
  runMainLoopUntil([&] { return wait.polls > polls; }, 20ms);
  EXPECT_EQ(wait.polls, polls) << "no poll while paused";
  run.requestPause(false);
  ASSERT_TRUE(runMainLoopUntil([&] { return wait.polls > polls + 2; }));
  run.requestStop();
  ASSERT_TRUE(runMainLoopUntil([&] { return worker.finished.load(); }));
}

TEST_F(SteppedWaitTest, OnTheGuiThreadEventsRunBetweenPolls) {
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(5);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start();
  // The condition depends on a timer of this same thread. A wait that blocked without running
  // events would never see the third tick.
  FunctionWait wait([&] { return ticks >= 3; });
  runSteppedWait(wait);
  EXPECT_GE(ticks, 3);
}

TEST_F(LongOperationGateTest, OperationsOfTwoWorkersRunOneAfterTheOtherInRequestOrder) {
  std::mutex mutex;
  std::vector<std::string> order;
  std::atomic<int> inside{0};
  int most = 0;
  auto operation = [&](const std::string& name) {
    return [&, name] {
      std::lock_guard lock(mutex);
      order.push_back(name + " start");
      // A second operation started during the first one's yield would raise inside to 2, and most
      // keeps the highest value seen.
      most = std::max(most, ++inside);
      // The operation yields while it runs, as a path run does.
      mutex.unlock();
      pumpEventsFor(30ms);
      // Locked again because the lock_guard unlocks the mutex at the end. It was free during the
      // yield, since another operation started there would lock it on this same thread.
      mutex.lock();
      --inside;
      order.push_back(name + " end");
    };
  };
  std::atomic<bool> firstQueued{false};
  Worker a([&] {
    firstQueued = true;
    runLongOperation(operation("A"));
  });
  // firstQueued is set just before A's request, so the gate's own counts are asked too. Only when
  // A is known to the gate may B be started, or the order would be left to chance.
  while (!firstQueued || longOperationsWaiting() + longOperationRunning() == 0)
    std::this_thread::sleep_for(1ms);
  Worker b([&] { runLongOperation(operation("B")); });
  ASSERT_TRUE(runMainLoopUntil([&] { return a.finished && b.finished; }));
  EXPECT_EQ(order, (std::vector<std::string>{"A start", "A end", "B start", "B end"}));
  EXPECT_EQ(most, 1);
}

TEST_F(LongOperationGateTest, AnOperationWaitsUntilTheGuiThreadIsBackInItsMainLoop) {
  std::atomic<bool> started{false};
  std::atomic<bool> nested{false};
  bool startedInsideTheWait = false;
  // The GUI thread sits in a wait (nested) when the request comes: nothing starts there.
  QTimer::singleShot(0, [&] {
    nested = true;
    pumpEventsFor(60ms);
    startedInsideTheWait = started;
  });
  Worker worker([&] {
    // The request is made only once the GUI thread is inside the nested wait, so started, read at
    // the end of that wait, tells whether the gate opened too early.
    while (!nested)
      std::this_thread::sleep_for(1ms);
    runLongOperation([&] { started = true; });
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return worker.finished.load(); }));
  EXPECT_FALSE(startedInsideTheWait);
  EXPECT_TRUE(started);
}

// The second program is stopped while the first operation runs, but notices it only after that
// operation has ended: the gate must not start the stopped request meanwhile.
TEST_F(LongOperationGateTest, AStopWhileQueuedLeavesWithoutRunningTheOperation) {
  std::atomic<bool> stop{false};
  std::atomic<bool> noticed{false};
  std::atomic<bool> firstRunning{false};
  std::atomic<bool> secondRan{false};
  std::string ended;
  Worker first([&] {
    runLongOperation([&] {
      firstRunning = true;
      // The second request joins the queue while this one runs; then its program is stopped.
      pumpEventsUntil(MonotonicClock::now() + 5s, [] { return longOperationsWaiting() == 1; });
      // Set while the first operation still runs, so the stop query already gives true when the
      // gate next looks at its queue.
      stop = true;
    });
  });
  Worker second([&] {
    while (!firstRunning)
      std::this_thread::sleep_for(1ms);
    // The stop query turns true with stop, but the interruption check throws only after noticed.
    // Between the two, the request stays queued although its program is stopped.
    const WaitingThreadHooks hooks{
        {},
        [&] {
          if (noticed) throw AutomationError(18, "User interrupt occurred");
        },
        [&]() -> std::function<bool()> { return [&] { return stop.load(); }; },
        {}};
    setWaitingThreadHooks(&hooks);
    try {
      runLongOperation([&] { secondRan = true; });
    } catch (const AutomationError& e) {
      ended = e.description();
    }
    setWaitingThreadHooks(nullptr);
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return first.finished.load(); }));
  // The main loop runs for 30 ms with the gate free, time enough for a wrongly started request to
  // show.
  runMainLoopUntil([] { return false; }, 30ms);
  EXPECT_FALSE(secondRan) << "the stopped request started once the first operation ended";
  noticed = true;
  ASSERT_TRUE(runMainLoopUntil([&] { return second.finished.load(); }));
  EXPECT_FALSE(secondRan);
  EXPECT_EQ(ended, "User interrupt occurred");
  // A request that leaves by an exception must also leave the queue, or it would go on counting as
  // waiting.
  EXPECT_EQ(longOperationsWaiting(), 0);
}

TEST_F(LongOperationGateTest, PlainCallsAreServedInsideAnOperationsYield) {
  std::atomic<bool> operationRunning{false};
  std::atomic<bool> operationDone{false};
  bool plainDuringOperation = false;
  Worker a([&] {
    runLongOperation([&] {
      operationRunning = true;
      pumpEventsFor(100ms);
      operationDone = true;
    });
  });
  Worker b([&] {
    while (!operationRunning)
      std::this_thread::sleep_for(1ms);
    // This call does not pass through the gate. operationDone is set only after the pump, so
    // finding it false means that the call ran inside the operation's yield.
    callOnGuiThread([&] { plainDuringOperation = !operationDone; });
  });
  ASSERT_TRUE(runMainLoopUntil([&] { return a.finished && b.finished; }));
  EXPECT_TRUE(plainDuringOperation);
}

}  // namespace
}  // namespace tavlo
