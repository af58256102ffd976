// Commands.ApplyTransformation over 100 stored datasets of 1,000 points each, next to the same
// 4x4 transformation applied to the same values held in plain arrays in the same run (goal:
// within 5 times).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <vector>

#include "bench/bench_support.h"
#include "library/context/library.h"
#include "library/model/coordinates.h"
#include "library/model/vector_math.h"
#include "library/motion/linear_slides.h"
#include "library/script/commands.h"
#include "library/settings/settings_schema.h"
#include "platform/value_rules.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_folder.h"

namespace {

// Times one library call that transforms 100,000 stored points, then the same arithmetic over
// plain arrays, in each benchmark pass. The points are written to a temporary settings file by SQL
// and computed again in C++ by worldX, worldY and worldZ, so the two sets of formulas must stay
// equal. The matrix is built through the commands object and read back from the library's
// coordinates, which gives the array loop the same transformation. The library starts on first use
// and is shut down by main.
constexpr int kDatasets = 100;
constexpr int kPointsPerDataset = 1000;
constexpr int kPoints = kDatasets * kPointsPerDataset;

// The world values of point i, as the settings file holds them.
int32_t worldX(int i) {
  return (i % kPointsPerDataset) * 7;
}
// Runs from -1500 to 1497, so negative coordinates are transformed and rounded too.
int32_t worldY(int i) {
  return (i % kPointsPerDataset) * 3 - 1500;
}
// Uses the index over all datasets, so z does not restart with each one: point 1000, the first of
// the second dataset, has x 0, y -1500 and z 12.
int32_t worldZ(int i) {
  return i % 13;
}

// A library with the datasets loaded, for the whole run.
korrin::Library& benchLibrary() {
  static tavlo::testing::TempFolder folder;
  static korrin::Library& library = []() -> korrin::Library& {
    korrin::Library& lib = korrin::Library::start({folder.path().string(), {}});
    std::filesystem::create_directories(folder.file("data"));
    const std::string file = folder.file("data/data.mdb");
    korrin::createSettingsDatabase(file);
    const std::string last = std::to_string(kPoints - 1);
    const std::string perSet = std::to_string(kPointsPerDataset);
    // Dataset keys run from 2 to 101 and point i goes to 2 + i / 1000 by integer division, so
    // point 99,999 lands in 101. Order numbers start at 1 in each dataset.
    tavlo::testing::sqlite3Cli(
        file,
        "BEGIN;"
        "INSERT INTO Dataset (datasetKey, datasetName) WITH RECURSIVE d(k) AS "
        "(SELECT 2 UNION ALL SELECT k + 1 FROM d WHERE k < " +
            std::to_string(kDatasets + 1) +
            ") SELECT k, 'Set' || k FROM d;"
            "INSERT INTO Node (nodeName, pathKey, datasetKey, p1, p2, p3, orderNumber) "
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            last + ") SELECT 'P' || i, NULL, 2 + i / " + perSet + ", (i % " + perSet +
            ") * 7, (i % " + perSet + ") * 3 - 1500, i % 13, i % " + perSet +
            " + 1 FROM n;"
            "COMMIT;");
    // Must follow the inserts, since this is where the library takes in the file's contents.
    lib.linearSlides()->databaseRelatedInit("data.mdb");
    return lib;
  }();
  return library;
}

using Clock = std::chrono::steady_clock;

// A rotation of 30 degrees about Z, a scale and a shift, set up once.
void setUpTransformation(korrin::Commands& commands) {
  commands.RotateAxis(30, 3, false);
  commands.ScaleAxis(1.5, 0.5, 2, true);
  commands.ShiftAxis(5, 2, 0, true);
}

// Both in one loop pass each, so the ratio compares the same machine state.
void BM_ApplyTransformationAgainstPlainArrays(benchmark::State& state) {
  korrin::Library& lib = benchLibrary();
  auto commands =
      std::dynamic_pointer_cast<korrin::Commands>(lib.object(korrin::LibrarySlot::Commands));
  setUpTransformation(*commands);
  const korrin::AffineMatrix m = lib.coordinates()->transformation();

  std::vector<int32_t> x(kPoints), y(kPoints), z(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    x[i] = worldX(i);
    y[i] = worldY(i);
    z[i] = worldZ(i);
  }
  // Results go to arrays of their own, so every pass starts from the same inputs.
  std::vector<int32_t> ux(kPoints), uy(kPoints), uz(kPoints);

  double library = 0;
  double arrays = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    commands->ApplyTransformation();
    auto t1 = Clock::now();
    for (int i = 0; i < kPoints; ++i) {
      const double px = x[i], py = y[i], pz = z[i];
      // Points are row vectors: each column of the matrix gives one coordinate, and row 4 holds
      // the shift.
      ux[i] = tavlo::toInt32(px * m(1, 1) + py * m(2, 1) + pz * m(3, 1) + m(4, 1));
      uy[i] = tavlo::toInt32(px * m(1, 2) + py * m(2, 2) + pz * m(3, 2) + m(4, 2));
      uz[i] = tavlo::toInt32(px * m(1, 3) + py * m(2, 3) + pz * m(3, 3) + m(4, 3));
    }
    // Keeps the compiler from dropping stores that nothing reads, which would make the reference
    // look too fast.
    benchmark::DoNotOptimize(ux.data());
    benchmark::DoNotOptimize(uy.data());
    benchmark::DoNotOptimize(uz.data());
    benchmark::ClobberMemory();
    auto t2 = Clock::now();
    library += std::chrono::duration<double, std::milli>(t1 - t0).count();
    arrays += std::chrono::duration<double, std::milli>(t2 - t1).count();
  }
  const double passes = static_cast<double>(state.iterations());
  state.counters["library_ms"] = library / passes;
  state.counters["arrays_ms"] = arrays / passes;
  // Both sums cover the same passes, so the count cancels out. The benchmark's own time column
  // covers both parts together.
  state.counters["ratio"] = library / arrays;
}
BENCHMARK(BM_ApplyTransformationAgainstPlainArrays)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The temporary folder is a static that outlives main, so the library closes while its files
  // still exist.
  return tavlo::bench::runBenchmarks(argc, argv, [] { korrin::Library::shutdown(); });
}
