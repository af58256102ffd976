// Path building and transformation at 10^4 and 10^5 points: the time per point stays flat when
// appending and transforming scale linearly. The reference appends the same points to a plain
// vector and sums the same distances, in the same run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cmath>
#include <memory>
#include <vector>

#include "library/context/library.h"
#include "library/model/coordinates.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/path_geometry.h"
#include "testsupport/temp_folder.h"

namespace {

using korrin::Node;
using korrin::NodePath;

// One library for the whole run, in a temporary program folder. The heap keeps the memory that a
// pass frees, so that every pass measures the path and not the kernel's page faults.
korrin::Library& benchLibrary() {
  static const bool heapKept = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
  }();
  (void)heapKept;
  static tavlo::testing::TempFolder folder;
  static korrin::Library& library = []() -> korrin::Library& {
    korrin::LibraryOptions options;
    options.programFolder = folder.path().string();
    return korrin::Library::start(options);
  }();
  return library;
}

std::shared_ptr<Node> pointOnHelix(int64_t i) {
  auto node = Node::create();
  node->setAxis(1, static_cast<int32_t>(10000 * std::cos(i * 0.01)));
  node->setAxis(2, static_cast<int32_t>(10000 * std::sin(i * 0.01)));
  node->setAxis(3, static_cast<int32_t>(i));
  return node;
}

void perPoint(benchmark::State& state) {
  state.counters["time_per_point"] = benchmark::Counter(
      static_cast<double>(state.range(0)),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReferenceVectorAppend(benchmark::State& state) {
  benchLibrary();
  for (auto _ : state) {
    std::vector<std::shared_ptr<Node>> points;
    double length = 0;
    for (int64_t i = 0; i < state.range(0); ++i) {
      points.push_back(pointOnHelix(i));
      if (i > 0) {
        const Node& a = *points[static_cast<size_t>(i - 1)];
        const Node& b = *points[static_cast<size_t>(i)];
        const double dx = a.axis(1) - b.axis(1), dy = a.axis(2) - b.axis(2),
                     dz = a.axis(3) - b.axis(3);
        length += std::sqrt(dx * dx + dy * dy + dz * dz);
      }
    }
    benchmark::DoNotOptimize(length);
  }
  perPoint(state);
}
BENCHMARK(BM_ReferenceVectorAppend)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_AppendPoints(benchmark::State& state) {
  benchLibrary();
  for (auto _ : state) {
    auto path = NodePath::create();
    for (int64_t i = 0; i < state.range(0); ++i)
      path->addNode(pointOnHelix(i));
    benchmark::DoNotOptimize(path->effectiveLength());
  }
  perPoint(state);
}
BENCHMARK(BM_AppendPoints)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_TransformPath(benchmark::State& state) {
  korrin::Library& library = benchLibrary();
  auto path = NodePath::create();
  for (int64_t i = 0; i < state.range(0); ++i)
    path->addNode(pointOnHelix(i));
  korrin::Coordinates& coordinates = *library.coordinates();
  // World values into the user system, so that every pass starts from the same values.
  coordinates.setSystem(korrin::USER_SYSTEM);
  coordinates.setupTranslation(100, -200, 300, false);
  coordinates.setupRotate(0.3, 3, true);
  coordinates.setupScale(1.5, 1.5, 1, true);
  coordinates.setupReverse(true, tavlo::Variant(false), false);
  for (auto _ : state) {
    for (int32_t i = 1; i <= path->count(); ++i) {
      coordinates.ApplyTransformationToNode(*path->nodeAt(i),
                                            korrin::TRANSFORM_FROM_WORLD_TO_EFFECTIVE);
    }
    coordinates.ApplyTransformationToPath(*path);
    path->calculateLength(true);
    benchmark::DoNotOptimize(path->effectiveLength());
  }
  coordinates.init();
  perPoint(state);
}
BENCHMARK(BM_TransformPath)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Path geometry, per generated point, against appending as many ready-made points to a path
// (the floor every generated point pays): a helix of 10^3 and 10^4 turns (50 points per turn) and
// a zigzag of 10^4 rounded corners (51 points per corner). The log gate is closed.
std::shared_ptr<Node> named(std::shared_ptr<Node> node, const char* name) {
  node->setName(name);
  return node;
}

std::shared_ptr<Node> at(int32_t x, int32_t y, int32_t z) {
  auto node = Node::create();
  node->setAxis(1, x);
  node->setAxis(2, y);
  node->setAxis(3, z);
  return node;
}

void BM_AppendReadyMadePoints(benchmark::State& state) {
  benchLibrary();
  std::vector<std::shared_ptr<Node>> points;
  for (int64_t i = 0; i < state.range(0); ++i)
    points.push_back(pointOnHelix(i));
  for (auto _ : state) {
    auto path = NodePath::create();
    for (const auto& point : points)
      path->addNode(point);
    benchmark::DoNotOptimize(path->effectiveLength());
  }
  perPoint(state);
}
BENCHMARK(BM_AppendReadyMadePoints)
    ->Arg(50'001)
    ->Arg(500'001)
    ->Arg(510'002)
    ->Unit(benchmark::kMillisecond);

void BM_HelixGeometry(benchmark::State& state) {
  benchLibrary();
  auto arc = NodePath::create();
  arc->setPathType(korrin::ARC_PATH);
  arc->addNode(named(at(1000, 2000, 0), "center"));
  arc->addNode(named(at(11000, 2000, 0), "start"));
  arc->addNode(named(at(11000, 2000, 0), "end"));
  arc->addNode(named(at(1000, 12000, 300), "direction"));
  arc->addNode(named(at(40, 0, 0), "pitch"));
  arc->addNode(named(at(static_cast<int32_t>(state.range(0)), 0, 0), "rotations"));
  int32_t points = 0;
  for (auto _ : state) {
    auto helix = korrin::generateArcPath(*arc);
    points = helix->count();
    benchmark::DoNotOptimize(helix->effectiveLength());
  }
  state.counters["points"] = points;
  state.counters["time_per_point"] = benchmark::Counter(
      points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HelixGeometry)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_RoundedCorners(benchmark::State& state) {
  benchLibrary();
  auto zigzag = NodePath::create();
  for (int32_t i = 0; i < state.range(0) + 2; ++i)
    zigzag->addNode(at(i * 5000, (i % 2) * 5000, (i % 3) * 1000));
  int32_t points = 0;
  for (auto _ : state) {
    auto rounded = korrin::generateConnectedPath(*zigzag, 5, 1000);
    points = rounded->count();
    benchmark::DoNotOptimize(rounded->effectiveLength());
  }
  state.counters["points"] = points;
  state.counters["time_per_point"] = benchmark::Counter(
      points, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RoundedCorners)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
