// The cost of the program threads' crossing, each against a reference in the same run:
// - 10,000 calls of a trivial member from a Basic program (each carried to the GUI thread),
//   against the same member called late-bound on the GUI thread, and against a bare cross-thread
//   round trip (a queued Qt call answered through a promise). Goal: within 3 times the bare
//   round trip.
// - CPU time per wall second of one program waiting 2 s (a stepped wait whose condition comes
//   true after 2 s), against a thread spinning for 2 s. Goal: below 5 %.
#include <benchmark/benchmark.h>
#include <time.h>

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>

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
  auto probe = std::make_shared<Probe>();
  double waitingShare = 0;
  for (auto _ : state) {
    // A program waiting 2 s.
    tavlo::basic::Engine engine;
    engine.setSource("Sub Main\n  probe.waitFor \"moved\"\nEnd Sub\n");
    engine.addExtension("-probe.", probe);
    auto timing = std::make_shared<TimingListener>();
    tavlo::shell::connectProgramEngine(engine, 1, timing);
    engine.start();
    runMainLoopUntil([&] { return probe->isWaiting("moved"); });
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = Clock::now();
    QTimer::singleShot(2000, [&] { probe->setCondition("moved"); });
    // The GUI thread idles in its loop meanwhile, checking for the end only every 50 ms, so the
    // figure is the wait's own cost.
    {
      QEventLoop loop;
      QTimer check;
      check.setInterval(50);
      QObject::connect(&check, &QTimer::timeout, [&] {
        if (timing->done.load()) loop.quit();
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

    waitingShare = (waitingCpu / waitingWall) / (spinCpu / spinWallSeconds);
    state.SetIterationTime(waitingWall);
    state.counters["waiting_cpu_per_wall_s"] = waitingCpu / waitingWall;
    state.counters["spinning_cpu_per_wall_s"] = spinCpu / spinWallSeconds;
  }
  state.counters["share_of_busy_loop"] = waitingShare;
}
BENCHMARK(BM_CpuOfAWaitingProgram)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv, tavlo::bench::MainLoop::Running);
}
