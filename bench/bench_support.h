// What the benchmarks share: the clock and the seconds since a start, the figures of a
// measurement against its reference in the same run, and the main of the benchmarks that need a
// Qt application (offscreen).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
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

}  // namespace tavlo::bench
