// The settings database: migrating a version-5 file with 10,000 points and opening a version-12
// file with one read of every table, next to the sqlite3 shell reading the same tables of the
// same file in the same run (a process start included, so the shell is the ceiling to beat).
// The configuration: a cached setting read through getConfigValue next to a direct hash lookup
// of the same key, and the load of the configuration of a full settings file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "library/context/library.h"
#include "library/settings/configuration.h"
#include "library/settings/database.h"
#include "library/settings/settings_schema.h"
#include "library/settings/sql_connection.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A library in a temporary program folder, with a version-5 file of 10,000 extra points and
// its migrated (version-12) form.
struct Files {
  tavlo::testing::TempFolder folder;
  std::string version5;
  std::string migrated;
  Files() {
    korrin::Library::start(korrin::LibraryOptions{folder.path().string(), {}});
    fs::create_directories(folder.file("data"));
    const std::string path = folder.file("data/v5.mdb");
    tavlo::testing::createSettingsFixture(path, {5, false, 10000});
    version5 = readAll(path);
    korrin::Database db;
    db.init("v5.mdb");
    db.migrate(5, korrin::kDatabaseVersion);
    db.closeConnection();
    fs::rename(path, folder.file("data/v12.mdb"));
  }
  ~Files() { korrin::Library::shutdown(); }
  std::string data(const std::string& name) const { return folder.file("data/" + name); }
};

Files& files() {
  static Files f;
  return f;
}

const char* const kTables[] = {"Config", "Dataset", "Path",       "Node", "Slide",
                               "Motor",  "USER",    "Simulation", "IO",   "Hmi"};

void BM_MigrateVersion5With10000Points(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) {
    state.PauseTiming();
    writeAll(f.data("run.mdb"), f.version5);
    for (const auto& entry : fs::directory_iterator(f.folder.file("data")))
      if (entry.path().filename().string().starts_with("run.mdb_")) fs::remove(entry.path());
    state.ResumeTiming();
    korrin::Database db;
    db.init("run.mdb");
    if (!db.migrate(5, korrin::kDatabaseVersion)) state.SkipWithError("migration failed");
  }
}
BENCHMARK(BM_MigrateVersion5With10000Points)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenVersion12AndReadEveryTable(benchmark::State& state) {
  files();  // the library and the files exist before the first timing
  int64_t rows = 0;
  for (auto _ : state) {
    korrin::Database db;
    db.init("v12.mdb");
    benchmark::DoNotOptimize(db.Version());
    auto connection = db.Connection();
    for (const char* table : kTables) {
      auto statement = connection->prepare(std::string("SELECT * FROM ") + table);
      while (statement.step()) {
        for (int c = 0; c < statement.columnCount(); ++c)
          benchmark::DoNotOptimize(statement.text(c));
        ++rows;
      }
    }
  }
  state.counters["rows"] = benchmark::Counter(static_cast<double>(rows) / state.iterations());
}
BENCHMARK(BM_OpenVersion12AndReadEveryTable)->Unit(benchmark::kMillisecond);

void BM_Sqlite3ShellReadsEveryTable(benchmark::State& state) {
  Files& f = files();
  std::string script;
  for (const char* table : kTables)
    script += std::string("SELECT * FROM ") + table + ";\n";
  for (auto _ : state)
    benchmark::DoNotOptimize(tavlo::testing::sqlite3Cli(f.data("v12.mdb"), script));
}
BENCHMARK(BM_Sqlite3ShellReadsEveryTable)->Unit(benchmark::kMillisecond);

// A full settings file: the fresh file with 200 more settings and a simulated-input row for
// each of the eight motors.
const std::string& fullSettingsFile() {
  static const std::string path = [] {
    Files& f = files();
    const std::string file = f.data("full.mdb");
    korrin::createSettingsDatabase(file);
    std::string sql = "BEGIN;";
    for (int i = 0; i < 200; ++i)
      sql += "INSERT INTO Config (keyName, keyValue) VALUES ('setting." + std::to_string(i) +
             "', 'value " + std::to_string(i) + "');";
    for (int m = 1; m <= 8; ++m)
      sql += "INSERT INTO Simulation (motorKey, in1) VALUES (" + std::to_string(m) + ", '1Y1');";
    tavlo::testing::sqlite3Cli(file, sql + "COMMIT;");
    return file;
  }();
  return path;
}

void BM_LoadConfigurationOfAFullFile(benchmark::State& state) {
  fullSettingsFile();
  auto database = std::make_shared<korrin::Database>();
  database->init("full.mdb");
  for (auto _ : state) {
    korrin::Configuration configuration(database);
    benchmark::DoNotOptimize(configuration.motorsData()->count());
  }
}
BENCHMARK(BM_LoadConfigurationOfAFullFile)->Unit(benchmark::kMicrosecond);

void BM_GetConfigValueFromTheCache(benchmark::State& state) {
  fullSettingsFile();
  auto database = std::make_shared<korrin::Database>();
  database->init("full.mdb");
  korrin::Configuration configuration(database);
  const std::string key = "Setting.150";  // another letter case than stored
  for (auto _ : state)
    benchmark::DoNotOptimize(configuration.getConfigValue(key, ""));
}
BENCHMARK(BM_GetConfigValueFromTheCache);

void BM_DirectHashLookup(benchmark::State& state) {
  std::unordered_map<std::string, std::string> values;
  for (int i = 0; i < 203; ++i)
    values.emplace("setting." + std::to_string(i), "value " + std::to_string(i));
  const std::string key = "setting.150";
  for (auto _ : state) {
    const auto found = values.find(key);
    benchmark::DoNotOptimize(found == values.end() ? std::string() : found->second);
  }
}
BENCHMARK(BM_DirectHashLookup);

}  // namespace
