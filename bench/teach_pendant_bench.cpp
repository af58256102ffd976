// The teach pendant's position monitor, each measure against a reference:
// - one tick with 1, 3 and 8 simulated motors against its 20 ms period (the share of the period
//   the tick takes); goal: under 10 %;
// - one tick with 3 motors of the motor-chain emulator at 9600 baud against the engine
//   exchanging the same "RP" and "RW" lines directly, in the same run; goal: within 1.2 times.
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QTimer>
#include <string>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/shell_state.h"
#include "bench/gui_bench_support.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "testsupport/shell_fixture.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
using tavlo::shell::MainWindow;
using tavlo::testing::ShellFixture;

void BM_SimulatedTickAgainstThePeriod(benchmark::State& state) {
  const int motors = static_cast<int>(state.range(0));
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = motors});
  tavlo::shell::MainWindowControls& c = main.controls();
  c.chkMonitor->setChecked(true);
  // The ticks are run here, not by the timer.
  c.tmrMonitor->stop();
  const double period = c.tmrMonitor->interval() / 1000.0;
  double ticks = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    main.monitorTick();
    const double seconds = secondsSince(start);
    state.SetIterationTime(seconds);
    ticks += seconds;
  }
  tavlo::bench::reportAgainstReference(
      state, 1000, {"tick_ms", ticks},
      {"period_ms", period * static_cast<double>(state.iterations())}, "share_of_period");
}
BENCHMARK(BM_SimulatedTickAgainstThePeriod)
    ->Arg(1)
    ->Arg(3)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

void BM_EmulatedTickAgainstTheSameLines(benchmark::State& state) {
  constexpr int kMotors = 3;
  ShellFixture fixture;
  MainWindow& main = fixture.startDirectly({.motors = kMotors, .emulated = true});
  tavlo::shell::MainWindowControls& c = main.controls();
  c.chkMonitor->setChecked(true);
  c.tmrMonitor->stop();
  korrin::ICommunication& link = *tavlo::shell::shellState().linearSlides->getCommunication();
  auto sameLines = [&] {
    for (int m = 1; m <= kMotors; ++m) {
      link.getResponseOf(std::to_string(m) + "RP");
      link.getResponseOf(std::to_string(m) + "RW");
    }
  };
  double ticks = 0;
  double engine = 0;
  bool tickFirst = true;
  for (auto _ : state) {
    // The two take turns at going first.
    double tickSeconds = 0;
    double engineSeconds = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      if ((turn == 0) == tickFirst) {
        main.monitorTick();
        tickSeconds = secondsSince(start);
      } else {
        sameLines();
        engineSeconds = secondsSince(start);
      }
    }
    tickFirst = !tickFirst;
    state.SetIterationTime(tickSeconds);
    ticks += tickSeconds;
    engine += engineSeconds;
  }
  tavlo::bench::reportAgainstReference(state, 1000, {"tick_ms", ticks}, {"same_lines_ms", engine},
                                       "times_same_lines");
}
BENCHMARK(BM_EmulatedTickAgainstTheSameLines)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
