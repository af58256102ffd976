// What the benchmarks share: the clock and the seconds since a start, the figures of a
// measurement against its reference in the same run, and a main that ends what the run kept
// before it returns (gui_bench_support.h has the main of those that need a Qt application).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>

namespace tavlo::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One figure of a comparison: its counter name and its time summed over the iterations.
struct Summed {
  std::string counter;
  double seconds = 0;
};

// The mean per iteration of a measurement and of its reference, both in `unit` per second (1e3
// for milliseconds, 1e6 for microseconds), and the ratio of the two under `ratioCounter`.
inline void reportAgainstReference(benchmark::State& state, double unit, const Summed& measured,
                                   const Summed& reference, const std::string& ratioCounter) {
  const double n = static_cast<double>(state.iterations());
  if (n == 0 || reference.seconds == 0) return;
  state.counters[measured.counter] = measured.seconds / n * unit;
  state.counters[reference.counter] = reference.seconds / n * unit;
  state.counters[ratioCounter] = measured.seconds / reference.seconds;
}

// Runs the benchmarks given on the command line, then `end` before main returns: the owner's
// shutdown of what the run kept for all its benchmarks (a motion library started once ends here,
// in order, not during the process's static destruction).
inline int runBenchmarks(int argc, char** argv, const std::function<void()>& end) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (end) end();
  return 0;
}

}  // namespace tavlo::bench
