// The engine's threads: stop and pause from another thread during a tight loop and during a
// long host call, host calls carried to a thread of the host's own, two engines at once,
// begin before the first host call, closing answers, and an engine destroyed while running.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <thread>

#include "basic/tests/basic_test_support.h"
#include "basic/tests/fake_library.h"

namespace tavlo::testing {
namespace {

using basic::Engine;
using basic::RunResult;
using namespace std::chrono_literals;

// Polls a condition every millisecond until it holds or the time-out passes.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
  // The steady clock keeps the time-out right when the system time is changed.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  // One last look, so a condition that came true during the final sleep still counts.
  return condition();
}

// A counter scripts tick, to see whether a program is moving.
class Ticker : public Dispatch {
 public:
  void tick() { ++count; }
  // The description is built on the first call and then shared by all tickers; the language makes
  // that first call happen once even with several threads.
  const ClassInfo& classInfo() const override {
    static const ClassInfo info =
        ClassBuilder<Ticker>("Ticker").method("Tick", &Ticker::tick).build();
    return info;
  }
  // Atomic because the program counts on the engine's thread while the test reads from its own.
  std::atomic<int> count{0};
};

// The host's own thread, where registered objects live: runs posted work one at a time.
class HostThread {
 public:
  HostThread() : thread_([this] { loop(); }) {}
  // Ends the thread after the work already queued. The flag is set under the mutex, so the loop
  // cannot miss it between testing its condition and going to sleep.
  ~HostThread() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  // Runs the work there and waits for it; exceptions come back to the caller.
  void run(const std::function<void()>& work) {
    // These four live on the caller's stack and the job refers to them, which holds because the
    // caller does not leave before finished is set.
    std::exception_ptr error;
    bool finished = false;
    std::mutex m;
    std::condition_variable cv;
    {
      std::lock_guard lock(mutex_);
      queue_.push_back([&] {
        try {
          work();
        } catch (...) {
          error = std::current_exception();
        }
        // Notifying while the lock is held keeps cv alive: the waiting caller cannot return and
        // destroy it until the job lets go of the mutex.
        std::lock_guard l(m);
        finished = true;
        cv.notify_all();
      });
    }
    wake_.notify_all();
    std::unique_lock l(m);
    cv.wait(l, [&] { return finished; });
    // Thrown again on the calling thread, so a failing host call looks to the engine like one made
    // directly.
    if (error) std::rethrow_exception(error);
  }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  void loop() {
    while (true) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return done_ || !queue_.empty(); });
        // An empty queue here means done_ is set; as long as jobs remain they are run first, even
        // during destruction.
        if (queue_.empty()) return;
        job = std::move(queue_.front());
        queue_.pop_front();
      }
      // Runs outside the lock, so other threads can post work meanwhile.
      job();
    }
  }
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool done_ = false;
  // Declared last: members are initialised in this order, and the thread uses the mutex, the queue
  // and the flag as soon as it starts.
  std::thread thread_;
};

TEST(Threading, StopAndPauseDuringATightLoop) {
  Engine engine;
  auto listener = std::make_shared<RecordingListener>();
  auto ticker = std::make_shared<Ticker>();
  engine.setListener(listener);
  engine.addExtension("-ticker.", ticker);
  // A tick every 1000 rounds shows progress without making host calls the main work. The counter
  // goes back to 0 at 2000000000, below the Long limit of 2147483647, so the loop never ends by an
  // overflow.
  engine.setSource(
      "Sub Main()\n  Dim i As Long\n  Do\n    i = i + 1\n    If i Mod 1000 = 0 Then ticker.Tick\n"
      "    If i = 2000000000 Then i = 0\n  Loop\nEnd Sub\n");
  ASSERT_TRUE(engine.start());
  ASSERT_TRUE(eventually([&] { return ticker->count > 0; }));
  engine.pause(true);
  // pause() only asks; the count may still rise until the engine reports that it is paused, so it
  // is read after that.
  ASSERT_TRUE(eventually([&] { return engine.paused(); }));
  const int held = ticker->count;
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(ticker->count, held) << "a paused program does not move";
  // A paused run still counts as running: shutdown, disconnect and a second start are all refused.
  EXPECT_EQ(engine.shutdown(), -1);
  EXPECT_FALSE(engine.disconnect());
  EXPECT_FALSE(engine.start()) << "one run at a time per engine";
  engine.pause(false);
  ASSERT_TRUE(eventually([&] { return ticker->count > held; }));
  engine.stop();
  ASSERT_TRUE(engine.wait(10s));
  EXPECT_EQ(engine.lastResult().outcome, RunResult::Outcome::Stopped);
  EXPECT_FALSE(engine.running());
  EXPECT_EQ(engine.shutdown(), 0);
  EXPECT_EQ(listener->events(), (std::vector<std::string>{"begin", "paused", "resumed", "end"}));
}

TEST(Threading, StopAndPauseDuringALongHostCall) {
  FakeLibrary lib;
  Engine engine;
  lib.registerWith(engine);
  engine.setSource(
      "Sub Main()\n  tavlo.WaitForSwitch 0, \"Start\", 1\n  tavlo.LogMessage \"done\"\nEnd Sub\n");
  // Pause holds the wait at its next poll; resuming lets it finish.
  ASSERT_TRUE(engine.start());
  ASSERT_TRUE(eventually([&] { return lib.commands->polls > 0; }));
  engine.pause(true);
  ASSERT_TRUE(eventually([&] { return engine.paused(); }));
  const int held = lib.commands->polls;
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(lib.commands->polls, held);
  // Set while the program is held, so that the wait can find the switch only after resuming.
  lib.commands->setInput("Start", 1);
  engine.pause(false);
  ASSERT_TRUE(engine.wait(10s));
  EXPECT_EQ(engine.lastResult().outcome, RunResult::Outcome::Completed);
  EXPECT_EQ(lib.log->calls().back(), "LogMessage(done, 1)");

  // Stop ends the wait at once with the engine's stop error, and the program with it.
  lib.commands->setInput("Start", 0);
  engine.setSource(
      "Sub Main()\n  On Error Resume Next\n  tavlo.WaitForSwitch 0, \"Start\", 1\n"
      "  tavlo.LogMessage \"after\"\nEnd Sub\n");
  ASSERT_TRUE(engine.start());
  // The margin beyond held keeps the few polls the first run made after resuming from passing for
  // the second run's wait.
  ASSERT_TRUE(eventually([&] { return lib.commands->polls > held + 5; }));
  engine.stop();
  ASSERT_TRUE(engine.wait(10s));
  EXPECT_EQ(engine.lastResult().outcome, RunResult::Outcome::Stopped);
  EXPECT_TRUE(lib.commands->sawStopError);
  EXPECT_NE(lib.log->calls().back(), "LogMessage(after, 1)") << "On Error does not trap a stop";
}

TEST(Threading, HostCallsRunOnTheHostThreadAndBeginComesFirst) {
  FakeLibrary lib;
  // Declared before the engine and so destroyed after it: the thread that serves the hook is there
  // for as long as the engine is.
  HostThread host;
  Engine engine;
  lib.registerWith(engine);
  std::atomic<int> hostCalls{0};
  // The engine's thread blocks in host.run until the call is done, and an exception comes back
  // through it. That is how the division by zero in DoRelativeMove reaches Err.Number as 11.
  engine.setHostCallHook([&](const basic::HostCall& call) {
    ++hostCalls;
    host.run([&] { call.run(); });
  });
  struct BeginRecorder : RecordingListener {
    explicit BeginRecorder(std::shared_ptr<CallLog> l) : log(std::move(l)) {}
    // Writes into the same log as the library's calls, which makes their order comparable.
    void begin() override { log->add("<begin>"); }
    std::shared_ptr<CallLog> log;
  };
  engine.setListener(std::make_shared<BeginRecorder>(lib.log));
  engine.setSource(
      "Sub Main()\n  Dim p As Point\n  Set p = New Point\n  p.x = 2\n  tavlo.DoLine p, p.x, 1\n"
      "  On Error Resume Next\n  tavlo.DoRelativeMove 0, 1, 1, 1\n  tavlo.LogMessage "
      "CStr(Err.Number)\nEnd Sub\n");
  ASSERT_TRUE(engine.start());
  ASSERT_TRUE(engine.wait(10s));
  EXPECT_EQ(engine.lastResult().outcome, RunResult::Outcome::Completed);
  const auto calls = lib.log->calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "<begin>");
  EXPECT_EQ(calls[1], "DoLine(, 2, 1)");
  EXPECT_EQ(calls[2], "LogMessage(11, 1)");
  const auto threads = lib.log->threads();
  EXPECT_EQ(threads[1], host.id());
  EXPECT_EQ(threads[2], host.id());
  // The six are New Point, setting p.x, reading p.x, DoLine, DoRelativeMove and LogMessage.
  EXPECT_GE(hostCalls, 6) << "creating, property calls and member calls all pass the hook";
}

TEST(Threading, TwoEnginesRunAtOnce) {
  const std::string program =
      "Function Fib(ByVal n As Long) As Long\n  If n < 2 Then Fib = n Else Fib = Fib(n - 1) + "
      "Fib(n - 2)\n"
      "End Function\nSub Main()\n  Dim i As Integer, s As String\n  For i = 1 To 3\n"
      "    s = s & Fib(18 + i) & \",\"\n  Next\n  Debug.Print s; Tag\nEnd Sub\n";
  Engine a, b;
  auto la = std::make_shared<RecordingListener>();
  auto lb = std::make_shared<RecordingListener>();
  a.setListener(la);
  b.setListener(lb);
  // Each program gets its own Tag, so constants or output mixed up between the engines would show
  // in the last letter. The numbers are Fib(19), Fib(20) and Fib(21), as i runs from 1 to 3.
  a.setSource("Const Tag = \"a\"\n" + program);
  b.setSource("Const Tag = \"b\"\n" + program);
  ASSERT_TRUE(a.start());
  ASSERT_TRUE(b.start());
  ASSERT_TRUE(a.wait(20s));
  ASSERT_TRUE(b.wait(20s));
  EXPECT_EQ(la->output(), "4181,6765,10946,a\n");
  EXPECT_EQ(lb->output(), "4181,6765,10946,b\n");
}

TEST(Threading, DestroyingARunningEngineStopsIt) {
  auto listener = std::make_shared<RecordingListener>();
  {
    Engine engine;
    engine.setListener(listener);
    engine.setSource("Sub Main()\n  Do\n    Wait 10\n  Loop\nEnd Sub\n");
    ASSERT_TRUE(engine.start());
    // Waits for the begin event, so the engine is destroyed during a run and not before it. The
    // loop has no exit of its own.
    ASSERT_TRUE(eventually([&] { return !listener->events().empty(); }));
  }
  // Read straight after the block, so the end event must have been delivered before the engine's
  // destructor returned.
  EXPECT_EQ(listener->events(), (std::vector<std::string>{"begin", "end"}));
}

TEST(Threading, DisconnectDropsRegistrations) {
  FakeLibrary lib;
  Engine engine;
  lib.registerWith(engine);
  engine.setSource("Sub Main()\n  tavlo.Reset\nEnd Sub\n");
  // Succeeds here because nothing is running; during a run it returns false. The program still
  // compiles without the library, and the missing object shows only at run time, as error 424.
  EXPECT_TRUE(engine.disconnect());
  ASSERT_TRUE(engine.start());
  ASSERT_TRUE(engine.wait(10s));
  EXPECT_EQ(engine.lastResult().number, 424);
  EXPECT_TRUE(lib.log->calls().empty());
}

}  // namespace
}  // namespace tavlo::testing
