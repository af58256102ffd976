// Loading every dataset, path and point of a settings file with 100 datasets and 100,000 points,
// next to the sqlite3 shell running the loader's three queries on the same file in the same run
// (a process start included; the goal is to stay within three times the shell's time), and the
// memory that one loaded point takes.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "bench/settings_plant.h"
#include "library/context/library.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node_path.h"
#include "library/settings/settings_schema.h"
#include "library/settings/sql_connection.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The loader's three queries.
const char* const kShellQueries =
    "SELECT datasetKey, datasetName FROM Dataset ORDER BY datasetKey;\n"
    "SELECT pathKey, pathName, pathType, datasetKey FROM Path ORDER BY pathKey ASC;\n"
    "SELECT nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey, "
    "orderNumber, speed, acceleration, mode FROM Node "
    "ORDER BY datasetKey ASC, pathKey ASC, orderNumber ASC, nodeKey ASC;\n";

// A library in a temporary program folder whose settings file holds the datasets.
struct Plant {
  tavlo::testing::TempFolder folder;
  std::string file;
  double shellSeconds = 0;

  Plant() {
    korrin::Library::start(korrin::LibraryOptions{folder.path().string(), {}});
    fs::create_directories(folder.file("data"));
    file = folder.file("data/data.mdb");
    korrin::createSettingsDatabase(file);
    benchplant::fill(*korrin::sql::Connection::open(file));
    korrin::library().bootstrapDatabase("data.mdb");
    // The reference: the best of three shell runs.
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(tavlo::testing::sqlite3Cli(file, kShellQueries));
      runs.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    shellSeconds = *std::min_element(runs.begin(), runs.end());
  }
  ~Plant() { korrin::Library::shutdown(); }
};

Plant& plant() {
  static Plant p;
  return p;
}

int32_t loadedPoints(const korrin::DataSets& sets) {
  int32_t points = 0;
  for (const tavlo::Variant& item : *sets.dataSets()) {
    auto dataset = item.toObjectOf<korrin::DataSet>();
    points += dataset->nodes()->count();
    for (const tavlo::Variant& path : *dataset->paths())
      points += path.toObjectOf<korrin::NodePath>()->count();
  }
  return points;
}

void BM_LoadDatasets(benchmark::State& state) {
  Plant& p = plant();
  const auto database = korrin::library().database();
  double seconds = 0;
  int32_t points = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto sets = std::make_unique<korrin::DataSets>(database);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    points = loadedPoints(*sets);
    sets.reset();
    state.ResumeTiming();
  }
  if (points != benchplant::kPoints) state.SkipWithError("not every point was loaded");
  state.counters["points"] = points;
  state.counters["shell_ms"] = p.shellSeconds * 1000;
  state.counters["times_shell"] =
      seconds / static_cast<double>(state.iterations()) / p.shellSeconds;
}
BENCHMARK(BM_LoadDatasets)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Sqlite3ShellSelectsTheSameRows(benchmark::State& state) {
  Plant& p = plant();
  for (auto _ : state)
    benchmark::DoNotOptimize(tavlo::testing::sqlite3Cli(p.file, kShellQueries));
}
BENCHMARK(BM_Sqlite3ShellSelectsTheSameRows)->Unit(benchmark::kMillisecond);

// Heap bytes that the loaded objects hold, per point (datasets and paths included).
void BM_MemoryPerPoint(benchmark::State& state) {
  plant();
  const auto database = korrin::library().database();
  // A first load lets the database's page cache reach its size, so only the objects count.
  std::make_unique<korrin::DataSets>(database).reset();
  double perPoint = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const size_t before = mallinfo2().uordblks;
    auto sets = std::make_unique<korrin::DataSets>(database);
    const size_t after = mallinfo2().uordblks;
    perPoint = static_cast<double>(after - before) / loadedPoints(*sets);
  }
  state.counters["bytes_per_point"] = perPoint;
}
BENCHMARK(BM_MemoryPerPoint)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
