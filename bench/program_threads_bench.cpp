// The cost of the program threads' crossing, each against a reference in the same run:
// - 10,000 calls of a trivial member from a Basic program (each carried to the GUI thread),
//   against the same member called late-bound on the GUI thread, and against a bare cross-thread
//   round trip (a queued Qt call answered through a promise). Goal: within 3 times the bare
//   round trip.
// - CPU time per wall second of one program, and of eight programs, waiting 2 s (a stepped wait
//   whose condition comes true after 2 s), per program, against a thread spinning for 2 s.
//   Goal: below 1 % per program. Beside it, the same share for the GUI thread's loop woken every
//   10 ms by a timer that does nothing: the floor of polling at that rate.
// - How long a waiting program takes to end after its Stop: from the stop request to the end of
//   the run, worst of ten. Goal: within 50 ms.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/program_threads.h"
#include "app/shell/tests/threads/program_stand_ins.h"
#include "bench/gui_bench_support.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
using tavlo::bench::TimingListener;
using tavlo::testing::Probe;
using tavlo::testing::runMainLoopUntil;

constexpr int kCalls = 10000;

double cpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_CallsFromAProgram(benchmark::State& state) {
  auto probe = std::make_shared<Probe>();
  double programPerCall = 0;
  double guiPerCall = 0;
  double barePerCall = 0;
  for (auto _ : state) {
    // From a program.
    tavlo::basic::Engine engine;
    engine.setSource("Sub Main\n  For i = 1 To " + std::to_string(kCalls) +
                     "\n    probe.count\n  Next\nEnd Sub\n");
    engine.addExtension("-probe.", probe);
    const double program = tavlo::bench::runProgramToItsEnd(engine);

    // The same member on the GUI thread, late-bound as the interpreter calls it.
    const tavlo::MemberInfo* count = probe->classInfo().findCallable("count");
    auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i)
      benchmark::DoNotOptimize(tavlo::invokeMember(*count, *probe, {}));
    const double gui = secondsSince(start);

    // A bare round trip: a queued call on the application answered through a promise.
    std::atomic<bool> bareDone{false};
    double bare = 0;
    std::thread worker([&] {
      const auto begin = Clock::now();
      for (int i = 0; i < kCalls; ++i) {
        std::promise<void> answered;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { answered.set_value(); }, Qt::QueuedConnection);
        answered.get_future().wait();
      }
      bare = secondsSince(begin);
      bareDone = true;
    });
    runMainLoopUntil([&] { return bareDone.load(); });
    worker.join();
    engine.wait(std::chrono::seconds(10));

    programPerCall = program / kCalls;
    guiPerCall = gui / kCalls;
    barePerCall = bare / kCalls;
    state.SetIterationTime(program);
  }
  state.counters["program_us_per_call"] = programPerCall * 1e6;
  state.counters["gui_us_per_call"] = guiPerCall * 1e6;
  state.counters["bare_round_trip_us"] = barePerCall * 1e6;
  state.counters["times_bare_round_trip"] = programPerCall / barePerCall;
  state.counters["times_gui_call"] = programPerCall / guiPerCall;
}
BENCHMARK(BM_CallsFromAProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CpuOfAWaitingProgram(benchmark::State& state) {
  const auto programs = static_cast<size_t>(state.range(0));
  auto probe = std::make_shared<Probe>();
  double waitingShare = 0;
  for (auto _ : state) {
    // Programs waiting 2 s, each on its own condition.
    std::vector<std::unique_ptr<tavlo::basic::Engine>> engines;
    std::vector<std::shared_ptr<TimingListener>> timings;
    for (size_t i = 0; i < programs; ++i) {
      const std::string condition = "moved" + std::to_string(i);
      auto& engine = *engines.emplace_back(std::make_unique<tavlo::basic::Engine>());
      engine.setSource("Sub Main\n  probe.waitFor \"" + condition + "\"\nEnd Sub\n");
      engine.addExtension("-probe.", probe);
      timings.push_back(std::make_shared<TimingListener>());
      tavlo::shell::connectProgramEngine(engine, static_cast<int>(i + 1), timings.back());
      engine.start();
      runMainLoopUntil([&] { return probe->isWaiting(condition); });
    }
    const auto allDone = [&] {
      return std::all_of(timings.begin(), timings.end(),
                         [](const auto& t) { return t->done.load(); });
    };
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = Clock::now();
    QTimer::singleShot(2000, [&] {
      for (size_t i = 0; i < programs; ++i)
        probe->setCondition("moved" + std::to_string(i));
    });
    // The GUI thread idles in its loop meanwhile, checking for the end only every 50 ms, so the
    // figure is the waits' own cost.
    {
      QEventLoop loop;
      QTimer check;
      check.setInterval(50);
      QObject::connect(&check, &QTimer::timeout, [&] {
        if (allDone()) loop.quit();
      });
      check.start();
      QTimer::singleShot(10000, &loop, &QEventLoop::quit);
      loop.exec();
    }
    const double waitingCpu = cpuSeconds() - cpuBefore;
    const double waitingWall = secondsSince(wallBefore);

    // A thread spinning for 2 s.
    const double spinBefore = cpuSeconds();
    const auto spinWall = Clock::now();
    std::thread spinner([] {
      const auto end = Clock::now() + std::chrono::seconds(2);
      volatile uint64_t n = 0;
      while (Clock::now() < end)
        n = n + 1;
    });
    spinner.join();
    const double spinCpu = cpuSeconds() - spinBefore;
    const double spinWallSeconds = secondsSince(spinWall);

    // The floor of polling every 10 ms from the GUI thread: its loop woken by a timer that does
    // nothing, for 2 s.
    const double timerBefore = cpuSeconds();
    const auto timerWall = Clock::now();
    {
      QEventLoop loop;
      QTimer tick;
      tick.setInterval(10);
      QObject::connect(&tick, &QTimer::timeout, [] {});
      tick.start();
      QTimer::singleShot(2000, &loop, &QEventLoop::quit);
      loop.exec();
    }
    const double timerCpu = cpuSeconds() - timerBefore;
    const double timerWallSeconds = secondsSince(timerWall);

    for (auto& engine : engines)
      engine->wait(std::chrono::seconds(10));
    const double spinning = spinCpu / spinWallSeconds;
    waitingShare = (waitingCpu / waitingWall) / programs / spinning;
    state.SetIterationTime(waitingWall);
    state.counters["waiting_cpu_per_wall_s"] = waitingCpu / waitingWall;
    state.counters["spinning_cpu_per_wall_s"] = spinning;
    state.counters["bare_10ms_timer_share"] = timerCpu / timerWallSeconds / spinning;
  }
  state.counters["share_of_busy_loop_per_program"] = waitingShare;
}
BENCHMARK(BM_CpuOfAWaitingProgram)
    ->Arg(1)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_StopOfAWaitingProgram(benchmark::State& state) {
  auto probe = std::make_shared<Probe>();
  double worst = 0;
  double sum = 0;
  int stops = 0;
  for (auto _ : state) {
    tavlo::basic::Engine engine;
    engine.setSource("Sub Main\n  probe.waitFor \"never\"\nEnd Sub\n");
    engine.addExtension("-probe.", probe);
    auto timing = std::make_shared<TimingListener>();
    tavlo::shell::connectProgramEngine(engine, 1, timing);
    engine.start();
    runMainLoopUntil([&] { return probe->isWaiting("never"); });
    // Somewhere between two polls.
    runMainLoopUntil([] { return false; }, std::chrono::milliseconds(3 * stops % 10));
    const auto stopped = Clock::now();
    engine.stop();
    runMainLoopUntil([&] { return timing->done.load(); }, std::chrono::seconds(10));
    const double reaction = std::chrono::duration<double>(timing->ended - stopped).count();
    engine.wait(std::chrono::seconds(10));
    worst = std::max(worst, reaction);
    sum += reaction;
    ++stops;
    state.SetIterationTime(reaction);
  }
  state.counters["worst_stop_reaction_ms"] = worst * 1e3;
  state.counters["mean_stop_reaction_ms"] = sum / stops * 1e3;
}
BENCHMARK(BM_StopOfAWaitingProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv, tavlo::bench::MainLoop::Running);
}
