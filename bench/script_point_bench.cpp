// Script points: x of a bound point read by name through the member table next to a direct
// Measurement.getPosition of the same value in the same run (goal: within 5 times), and toNode
// of a free point reported per axis.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "bench/bench_support.h"
#include "library/context/library.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/motion/linear_slides.h"
#include "library/motion/point.h"
#include "library/settings/configuration.h"
#include "library/settings/settings_schema.h"
#include "library/settings/slide_data.h"
#include "platform/member_table.h"
#include "testsupport/temp_folder.h"

namespace {

// A library with a fresh settings file loaded (display unit mm), for the whole run.
korrin::Library& benchLibrary() {
  static tavlo::testing::TempFolder folder;
  static korrin::Library& library = []() -> korrin::Library& {
    korrin::Library& lib = korrin::Library::start({folder.path().string(), {}});
    std::filesystem::create_directories(folder.file("data"));
    korrin::createSettingsDatabase(folder.file("data/data.mdb"));
    lib.linearSlides()->databaseRelatedInit("data.mdb");
    return lib;
  }();
  return library;
}

std::shared_ptr<korrin::Node> storedNode() {
  auto node = korrin::Node::create();
  node->setName("P1");
  node->setAxis(1, 12345);
  return node;
}

using Clock = std::chrono::steady_clock;

// Both reads in one loop pass each, so the ratio compares the same machine state.
void BM_BoundPointXByNameAgainstDirectConversion(benchmark::State& state) {
  korrin::Library& lib = benchLibrary();
  auto node = storedNode();
  auto point = lib.linearSlides()->getPointFromNode(node);
  const korrin::Measurement& measurement = *lib.measurement();
  const auto slide = lib.configuration()->slideOfMotor(1);
  constexpr int kReads = 1000;
  double byName = 0;
  double direct = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int i = 0; i < kReads; ++i)
      benchmark::DoNotOptimize(tavlo::getMember(*point, "x"));
    auto t1 = Clock::now();
    for (int i = 0; i < kReads; ++i) {
      benchmark::DoNotOptimize(measurement.getPosition(korrin::Units::dvu, korrin::Units::mm,
                                                       node->axis(1), slide->pitch(),
                                                       slide->motorType()));
    }
    auto t2 = Clock::now();
    byName += std::chrono::duration<double, std::nano>(t1 - t0).count();
    direct += std::chrono::duration<double, std::nano>(t2 - t1).count();
  }
  const double reads = static_cast<double>(state.iterations()) * kReads;
  state.counters["by_name_ns"] = byName / reads;
  state.counters["direct_ns"] = direct / reads;
  state.counters["ratio"] = byName / direct;
}
BENCHMARK(BM_BoundPointXByNameAgainstDirectConversion);

void BM_FreePointToNode(benchmark::State& state) {
  benchLibrary();
  auto point = korrin::Point::create();
  for (int16_t axis = 1; axis <= korrin::Point::kAxisCount; ++axis)
    point->setAxisValue(axis, 10.5 * axis);
  for (auto _ : state)
    benchmark::DoNotOptimize(point->toNode());
  state.counters["time_per_axis"] = benchmark::Counter(
      static_cast<double>(korrin::Point::kAxisCount),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FreePointToNode);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runBenchmarks(argc, argv, [] { korrin::Library::shutdown(); });
}
