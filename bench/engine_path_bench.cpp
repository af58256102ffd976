// Cost per generated point of a line and an arc path at 10^4 to 10^6 points, next to the floor
// of a plain loop doing one sine and one cosine per point, measured in the same run. Each path
// benchmark reports ns_per_point and x_floor (its cost per point over the floor's).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <numbers>

#include "engine/path_generator.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTwoPi = 2 * std::numbers::pi;

// One pass of the floor: a sine and a cosine per point over a full turn.
__attribute__((noinline)) double sinCosPass(int64_t points) {
  const double step = kTwoPi / static_cast<double>(points);
  double sum = 0;
  for (int64_t i = 0; i < points; ++i) {
    const double theta = static_cast<double>(i) * step;
    sum += std::sin(theta) + std::cos(theta);
  }
  return sum;
}

// The floor's nanoseconds per point, the best of several passes, measured once per size.
double floorNsPerPoint(int64_t points) {
  static std::map<int64_t, double> measured;
  auto [it, fresh] = measured.try_emplace(points, 0.0);
  if (fresh) {
    double best = 1e300;
    const int passes = points >= 1'000'000 ? 5 : 30;
    for (int pass = 0; pass < passes; ++pass) {
      int64_t opaque = points;
      benchmark::DoNotOptimize(opaque);
      const auto start = Clock::now();
      benchmark::DoNotOptimize(sinCosPass(opaque));
      const std::chrono::duration<double, std::nano> took = Clock::now() - start;
      best = std::min(best, took.count() / static_cast<double>(points));
    }
    it->second = best;
  }
  return it->second;
}

// A generator that samples a path of exactly `points` points at constant speed 1, step 1.
dri::PathGenerator cruiseGenerator() {
  dri::PathGenerator g;
  g.setTimeDelta(1);
  g.setAcceleration(0.01);
  g.setSlowToEndSpeed(true);
  g.setEndSpeed(1);
  return g;
}

void restart(dri::PathGenerator& g, double x, double y, double z) {
  g.setStartClock(0);
  g.setStartSpeed(1);
  g.setStartPoint(1, x);
  g.setStartPoint(2, y);
  g.setStartPoint(3, z);
}

template <class Generate>
void runPath(benchmark::State& state, Generate generate) {
  const int64_t points = state.range(0);
  double totalNs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    dri::DataPairs pairs = generate();
    benchmark::DoNotOptimize(pairs.values().data());
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    if (pairs.pointCount() != points) state.SkipWithError("unexpected point count");
    state.SetIterationTime(took.count() * 1e-9);
    totalNs += took.count();
  }
  const double nsPerPoint = totalNs / static_cast<double>(state.iterations() * points);
  state.counters["ns_per_point"] = nsPerPoint;
  state.counters["floor_ns_per_point"] = floorNsPerPoint(points);
  state.counters["x_floor"] = nsPerPoint / floorNsPerPoint(points);
}

void BM_LinePath(benchmark::State& state) {
  const double length = static_cast<double>(state.range(0) - 1);
  const double end[] = {length / 3, 2 * length / 3, 2 * length / 3};
  dri::PathGenerator g = cruiseGenerator();
  runPath(state, [&] {
    restart(g, 0, 0, 0);
    return g.createLinePath(1, end);
  });
}

void BM_ArcPath(benchmark::State& state) {
  // A full circle whose circumference is the path's length.
  const double radius = static_cast<double>(state.range(0) - 1) / kTwoPi;
  const double end[] = {radius, 0};
  const double center[] = {0, 0};
  dri::PathGenerator g = cruiseGenerator();
  runPath(state, [&] {
    restart(g, radius, 0, 0);
    return g.createArcPath(1, end, center, dri::dri_counterclockwise);
  });
}

void BM_SinCosFloor(benchmark::State& state) {
  const int64_t points = state.range(0);
  for (auto _ : state) {
    int64_t opaque = points;
    benchmark::DoNotOptimize(opaque);  // keeps the pass from being hoisted out of the loop
    benchmark::DoNotOptimize(sinCosPass(opaque));
  }
  state.counters["ns_per_point"] = benchmark::Counter(
      static_cast<double>(points),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SinCosFloor)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinePath)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArcPath)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
