// Path building and transformation at 10^4 and 10^5 points: the time per point stays flat when
// appending and transforming scale linearly. The reference appends the same points to a plain
// vector and sums the same distances, in the same run.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "library/context/library.h"
#include "library/model/coordinates.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/path_geometry.h"
#include "library/model/path_positions.h"
#include "testsupport/engine_path_host.h"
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

// Path sampling per sample against the floor measured in the same run (the engine's profile for
// the same request plus one point made and kept per sample), and against the walk from the first
// geometry point for every sample: a 100-turn helix (argument 0: 5,001 geometry points, about
// 5 x 10^4 samples) and zigzags of 10^2 to 10^5 rounded corners (the argument: 51 geometry points
// and about 4.8 samples per corner; the time per sample stays flat). The paths are not stored
// (key 0), so every pass generates; the log gate is closed, as in a run.
struct SamplingCase {
  std::shared_ptr<NodePath> path;
  double maxSpeed;
  double cornerRadius;
};

SamplingCase samplingCase(int64_t corners) {
  if (corners == 0) {
    auto arc = NodePath::create();
    arc->setPathType(korrin::ARC_PATH);
    arc->addNode(named(at(0, 0, 0), "center"));
    arc->addNode(named(at(10000, 0, 0), "start"));
    arc->addNode(named(at(10000, 0, 0), "end"));
    arc->addNode(named(at(0, 10000, 0), "direction"));
    arc->addNode(named(at(40, 0, 0), "pitch"));
    arc->addNode(named(at(100, 0, 0), "rotations"));
    return {arc, 1.0, 0};
  }
  auto zigzag = NodePath::create();
  for (int32_t i = 0; i < corners + 2; ++i)
    zigzag->addNode(at(i * 5000, (i % 2) * 5000, (i % 3) * 1000));
  return {zigzag, 11.0, 1000};
}

// The helix and the zigzags of 10^2 to 10^5 corners.
void samplingCases(benchmark::internal::Benchmark* b) {
  for (int64_t corners : {0, 100, 1000, 10'000, 100'000})
    b->Arg(corners);
  b->Unit(benchmark::kMillisecond);
}

std::shared_ptr<NodePath> geometryOf(const SamplingCase& c) {
  auto geometry = NodePath::create();
  if (c.path->pathType() == korrin::ARC_PATH)
    geometry->appendNodes(*korrin::generateArcPath(*c.path));
  else
    geometry->appendNodes(*korrin::generateConnectedPath(*c.path, c.maxSpeed, c.cornerRadius));
  return geometry;
}

dri::DataPairs profileOf(dri::IDRIPath& engine, double maxSpeed, double length) {
  engine.setStartClock(0);
  engine.setTimeDelta(128);
  engine.setStartSpeed(0);
  engine.setAcceleration(0.01);
  engine.setSlowToEndSpeed(true);
  engine.setEndSpeed(0);
  return engine.createPath(maxSpeed, length);
}

void perSample(benchmark::State& state, int32_t samples) {
  state.counters["samples"] = samples;
  state.counters["time_per_sample"] = benchmark::Counter(
      samples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_GeneratePath(benchmark::State& state) {
  benchLibrary();
  const SamplingCase c = samplingCase(state.range(0));
  std::shared_ptr<tavlo::testing::CountingEnginePath> engine;
  auto generator = tavlo::testing::boundGenerator(engine);
  // One pass first, so that the heap holds the memory of a pass before any is timed.
  generator->generatePath(c.path, c.maxSpeed, 0.01, true, c.cornerRadius);
  int32_t samples = 0;
  for (auto _ : state) {
    generator->generatePath(c.path, c.maxSpeed, 0.01, true, c.cornerRadius);
    samples = generator->count();
  }
  perSample(state, samples);
}
BENCHMARK(BM_GeneratePath)->Apply(samplingCases);

// A stored path generated again with the same settings: every pass after the first is the path
// cache's hit (the engine is not asked again).
void BM_GenerateStoredPathAgain(benchmark::State& state) {
  benchLibrary();
  SamplingCase c = samplingCase(state.range(0));
  c.path->setKey(7);
  std::shared_ptr<tavlo::testing::CountingEnginePath> engine;
  auto generator = tavlo::testing::boundGenerator(engine);
  generator->generatePath(c.path, c.maxSpeed, 0.01, true, c.cornerRadius);
  const int generations = engine->createCalls;
  for (auto _ : state)
    generator->generatePath(c.path, c.maxSpeed, 0.01, true, c.cornerRadius);
  if (engine->createCalls != generations) state.SkipWithError("the path cache missed");
  perSample(state, generator->count());
}
BENCHMARK(BM_GenerateStoredPathAgain)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_SamplingFloor(benchmark::State& state) {
  benchLibrary();
  const SamplingCase c = samplingCase(state.range(0));
  const double length = geometryOf(c)->effectiveLength();
  auto engine = std::make_shared<tavlo::testing::CountingEnginePath>();
  auto pass = [&] {
    const dri::DataPairs profile = profileOf(*engine, c.maxSpeed, length);
    auto points = tavlo::Collection::create();
    for (int32_t j = 1; j <= profile.pointCount(); ++j) {
      auto node = Node::create();
      node->setCurrentAxis(1, static_cast<int32_t>(profile(1, j)));
      node->setCurrentAxis(2, j);
      node->setCurrentAxis(3, -j);
      points->add(tavlo::Variant(std::move(node)));
    }
    return points;
  };
  // One pass first, so that the heap holds the memory of a pass before any is timed.
  auto points = pass();
  for (auto _ : state) {
    points.reset();  // as the generator drops its samples before it makes new ones
    points = pass();
  }
  perSample(state, points->count());
}
BENCHMARK(BM_SamplingFloor)->Apply(samplingCases);

// The same generation with every distance found by walking the geometry from its first point
// (over the lengths taken out of the points beforehand, the walk's best case).
void BM_GeneratePathByWalk(benchmark::State& state) {
  benchLibrary();
  const SamplingCase c = samplingCase(state.range(0));
  auto engine = std::make_shared<tavlo::testing::CountingEnginePath>();
  int32_t samples = 0;
  for (auto _ : state) {
    auto geometry = geometryOf(c);
    const dri::DataPairs profile = profileOf(*engine, c.maxSpeed, geometry->effectiveLength());
    std::vector<std::shared_ptr<Node>> points;
    std::vector<double> lengths;
    for (int32_t i = 1; i <= geometry->count(); ++i) {
      points.push_back(geometry->nodeAt(i));
      lengths.push_back(points.back()->lengthToNode());
    }
    auto sampled = tavlo::Collection::create();
    for (int32_t j = 1; j <= profile.pointCount(); ++j) {
      const double v = profile(1, j);
      size_t b = 1;
      while (b < lengths.size() && v - 1e-8 > lengths[b])
        ++b;
      const size_t a = b == lengths.size() ? lengths.size() - 1 : b - 1;
      b = std::min(b, lengths.size() - 1);
      sampled->add(
          tavlo::Variant(korrin::geometry::getNodeOnPath(*points[a], *points[b], v - lengths[a])));
    }
    samples = sampled->count();
  }
  perSample(state, samples);
}
BENCHMARK(BM_GeneratePathByWalk)->Arg(0)->Arg(10'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
