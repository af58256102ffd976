// External I/O: saveIOs followed by loadIOs of 1,000 points of the simulated module, next to the
// sqlite3 shell doing the same delete, inserts and select in one transaction on the same file in
// the same run (a process start included, so the shell is the ceiling to beat).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "library/script/io_data_simulation.h"
#include "library/script/io_point.h"
#include "library/settings/settings_schema.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_folder.h"

namespace {

constexpr int kPoints = 1000;

struct Files {
  tavlo::testing::TempFolder folder;
  std::string path;
  Files() {
    korrin::Library& lib = korrin::Library::start({folder.path().string(), {}});
    std::filesystem::create_directories(folder.file("data"));
    path = folder.file("data/data.mdb");
    korrin::createSettingsDatabase(path);
    std::string sql = "BEGIN;\n";
    for (int i = 1; i <= kPoints; ++i)
      sql += "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (" + std::to_string(i) +
             ", 'Point " + std::to_string(i) + "', " + std::to_string(1 + i % 2) + ");\n";
    sql += "COMMIT;\n";
    tavlo::testing::sqlite3Cli(path, sql);
    lib.linearSlides()->databaseRelatedInit("data.mdb");
  }
  ~Files() { korrin::Library::shutdown(); }
};

Files& files() {
  static Files f;
  return f;
}

void BM_SaveAndLoadThousandPoints(benchmark::State& state) {
  files();
  korrin::IODataSimulation io;
  for (auto _ : state) {
    io.saveIOs();
    io.loadIOs();
  }
  if (io.ios(korrin::IOTypes::DIGITAL_INPUT)->count() + io.ios(2)->count() != kPoints)
    state.SkipWithError("points lost");
}
BENCHMARK(BM_SaveAndLoadThousandPoints)->Unit(benchmark::kMillisecond);

void BM_ReferenceSqliteShell(benchmark::State& state) {
  const Files& f = files();
  std::string sql = "BEGIN;\nDELETE FROM IO;\n";
  for (int i = 1; i <= kPoints; ++i)
    sql += "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (" + std::to_string(i) + ", 'Point " +
           std::to_string(i) + "', " + std::to_string(1 + i % 2) + ");\n";
  sql += "COMMIT;\nSELECT ioKey, ioNumber, ioName, ioType FROM IO ORDER BY ioKey;\n";
  for (auto _ : state)
    benchmark::DoNotOptimize(tavlo::testing::sqlite3Cli(f.path, sql));
}
BENCHMARK(BM_ReferenceSqliteShell)->Unit(benchmark::kMillisecond);

}  // namespace
