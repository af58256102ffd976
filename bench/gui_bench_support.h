// What the benchmarks with a Qt application share: their main (offscreen, optionally with the
// GUI thread's main loop marked as running, as for programs on their own threads) and the timing
// of a Basic program run on its program thread while the GUI thread runs its main loop.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/shell/program_threads.h"
#include "basic/engine.h"
#include "bench/bench_support.h"
#include "platform/long_operation_gate.h"
#include "testsupport/main_loop.h"

namespace tavlo::bench {

enum class MainLoop { NotMarked, Running };

// Runs the benchmarks given on the command line in an offscreen Qt application.
inline int runOffscreenBenchmarks(int argc, char** argv, MainLoop mainLoop = MainLoop::NotMarked) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  if (mainLoop == MainLoop::Running) tavlo::setMainEventLoopLevel(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Marks the first and the last statement of a run.
class TimingListener : public tavlo::basic::EngineListener {
 public:
  void begin() override { started = Clock::now(); }
  void end(const tavlo::basic::RunResult&) override {
    ended = Clock::now();
    done = true;
  }
  double seconds() const { return std::chrono::duration<double>(ended - started).count(); }

  Clock::time_point started;
  Clock::time_point ended;
  std::atomic<bool> done{false};
};

// Starts the engine as program 1 on its own thread and runs the GUI thread's main loop until the
// run ends (at most `bound`); the run's time from its first to its last statement.
inline double runProgramToItsEnd(tavlo::basic::Engine& engine,
                                 std::chrono::milliseconds bound = std::chrono::seconds(30)) {
  auto timing = std::make_shared<TimingListener>();
  tavlo::shell::connectProgramEngine(engine, 1, timing);
  engine.start();
  tavlo::testing::runMainLoopUntil([&] { return timing->done.load(); }, bound);
  return timing->seconds();
}

}  // namespace tavlo::bench
