// The library's start routine plus the database bootstrap of a version-12 file with 100 datasets
// and 100,000 points, against the configuration and dataset loads alone on the same file in the
// same run (the goal: the rest adds less than 10%).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "bench/settings_plant.h"
#include "library/context/library.h"
#include "library/datasets/data_sets.h"
#include "library/settings/configuration.h"
#include "library/settings/database.h"
#include "library/settings/settings_schema.h"
#include "library/settings/sql_connection.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A program folder whose settings file holds the plant.
struct PlantFolder {
  tavlo::testing::TempFolder folder;
  PlantFolder() {
    fs::create_directories(folder.file("data"));
    const std::string file = folder.file("data/data.mdb");
    korrin::createSettingsDatabase(file);
    benchplant::fill(*korrin::sql::Connection::open(file));
  }
};

PlantFolder& plantFolder() {
  static PlantFolder p;
  return p;
}

korrin::LibraryOptions options() {
  korrin::LibraryOptions o;
  o.programFolder = plantFolder().folder.path().string();
  return o;
}

// What the bootstrap cannot do with less: the configuration and the datasets of the file.
double loadsAlone() {
  const auto start = Clock::now();
  auto database = std::make_shared<korrin::Database>(plantFolder().folder.file("data"));
  database->init("data.mdb");
  auto configuration = std::make_shared<korrin::Configuration>(database);
  auto sets = std::make_shared<korrin::DataSets>(database);
  benchmark::DoNotOptimize(sets);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_LoadsAlone(benchmark::State& state) {
  // Inside a running library, as the bootstrap loads them (the log gate is the same).
  korrin::Library::start(options());
  for (auto _ : state) {
    const double seconds = loadsAlone();
    state.SetIterationTime(seconds);
  }
  korrin::Library::shutdown();
}
BENCHMARK(BM_LoadsAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_StartAndBootstrap(benchmark::State& state) {
  double reference = 0;
  double seconds = 0;
  for (auto _ : state) {
    // The reference in the same iteration, so both see the same machine.
    korrin::Library::start(options());
    reference += loadsAlone();
    korrin::Library::shutdown();
    const auto start = Clock::now();
    korrin::Library::start(options()).bootstrapDatabase("data.mdb");
    const double taken = std::chrono::duration<double>(Clock::now() - start).count();
    seconds += taken;
    state.SetIterationTime(taken);
    korrin::Library::shutdown();
  }
  state.counters["loads_alone_ms"] = reference / static_cast<double>(state.iterations()) * 1000;
  state.counters["ratio"] = seconds / reference;
}
BENCHMARK(BM_StartAndBootstrap)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
