// Program generation on an emulated chain of eight Drivon motors with the shipped templates:
// generateBCD of 100 positions (eight files) against writing the same bytes with plain file
// writes in the same run. And saveIOs of 512 points of the real external I/O module against the
// sqlite3 shell running the same delete and inserts in one transaction on a copy of the file (a
// process start included). Each reports its time and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "library/context/library.h"
#include "library/model/node.h"
#include "library/script/io_data_module.h"
#include "library/script/io_point.h"
#include "library/script/program_data.h"
#include "platform/collection.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/source_paths.h"
#include "testsupport/sqlite_cli.h"

namespace {

namespace fs = std::filesystem;
using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
using tavlo::testing::MotorChainFixture;

// Reads in binary so the bytes come back unchanged. A file that can't be opened gives an empty
// string, not an error.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void BM_GenerateBCD(benchmark::State& state) {
  // The inner parentheses matter: they make eight motors of type 1, where braces would make two
  // entries, 8 and 1.
  MotorChainFixture fx({.types = std::vector<int16_t>(8, 1)});
  for (const char* name : {"bcd_template.txt", "smp_homing.txt"})
    fs::copy_file(std::string(TAVLO_SOURCE_DIR) + "/data/" + name,
                  fx.lib().file(std::string("data/") + name), fs::copy_options::overwrite_existing);
  fs::create_directories(fx.lib().file("programs"));
  auto nodes = tavlo::Collection::create();
  for (int i = 0; i < 100; ++i) {
    auto node = korrin::Node::create();
    // Each axis gets its own multiple, so the eight motors' positions differ: i = 3 gives axis 2
    // the value 600. The largest is 99 * 100 * 8 = 79200, too big for int16_t; position 0 has
    // every axis at zero.
    for (int16_t a = 1; a <= 8; ++a)
      node->setAxis(a, i * 100 * a);
    nodes->add(tavlo::Variant(node));
  }
  auto& data = *std::dynamic_pointer_cast<korrin::ProgramData>(
      fx.lib().library().object(korrin::LibrarySlot::ProgramData));
  const std::string program = fx.lib().file("programs/cell.bcd");
  // This untimed run produces the .smp files read below, so the plain writes can repeat the very
  // same bytes.
  data.generateBCD(nodes, program, 100, 0, 0, 10, 10);
  std::vector<std::pair<std::string, std::string>> files;
  for (int motor = 1; motor <= 8; ++motor) {
    const std::string out = fx.lib().file("programs/cell_" + std::to_string(motor) + ".smp");
    files.emplace_back(fx.lib().file("programs/plain_" + std::to_string(motor) + ".smp"),
                       readAll(out));
  }
  // Both sides run in every iteration and the framework's own time covers the two together, so
  // each needs its own sum.
  double generate = 0, plain = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    data.generateBCD(nodes, program, 100, 0, 0, 10, 10);
    generate += secondsSince(start);
    start = Clock::now();
    // Each stream is a temporary destroyed at the end of its statement, so flushing and closing
    // the file fall inside the measured time.
    for (const auto& [path, bytes] : files)
      std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    plain += secondsSince(start);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"generate_ms", generate},
                                       {"plain_writes_ms", plain}, "ratio");
}
// Wall time is used because time spent waiting for files would not show in CPU time.
BENCHMARK(BM_GenerateBCD)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SaveIOs512(benchmark::State& state) {
  MotorChainFixture fx({.types = {1}});
  auto& io = *std::dynamic_pointer_cast<korrin::IOData>(
      fx.lib().library().object(korrin::LibrarySlot::IOData));
  std::string sql = "BEGIN;\nDELETE FROM IO;\n";
  for (int i = 1; i <= 512; ++i) {
    auto point = korrin::IO::create();
    // Numbers go in pairs while the type alternates, so no number repeats within a type: i = 1
    // gives number 1 type 2, i = 2 gives number 1 type 1, and i = 512 gives number 256 type 1.
    point->setNumber(static_cast<int16_t>((i - 1) / 2 + 1));
    point->setName("Point " + std::to_string(i));
    point->setIoType(static_cast<int16_t>(1 + i % 2));
    io.ios(point->ioType())->add(tavlo::Variant(point));
    // The name is pasted in unescaped, which works because "Point " and digits contain no quote.
    sql += "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (" + std::to_string(point->number()) +
           ", '" + point->name() + "', " + std::to_string(point->ioType()) + ");\n";
  }
  sql += "COMMIT;\n";
  const std::string copy = fx.lib().file("data/copy.mdb");
  // Saving before the copy puts the 512 points in both files, so the first measured delete has the
  // same rows to remove on either side.
  io.saveIOs();
  fs::copy_file(fx.lib().file("data/data.mdb"), copy, fs::copy_options::overwrite_existing);
  double save = 0, shell = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    io.saveIOs();
    save += secondsSince(start);
    start = Clock::now();
    benchmark::DoNotOptimize(tavlo::testing::sqlite3Cli(copy, sql));
    shell += secondsSince(start);
  }
  // Checks the library's own file, not the copy. The shell's output ends in a newline, hence
  // "512\n"; a different count, from lost or piled-up rows, marks the benchmark as failed.
  if (tavlo::testing::sqlite3Cli(fx.lib().file("data/data.mdb"), "SELECT COUNT(*) FROM IO;") !=
      "512\n")
    state.SkipWithError("points lost");
  tavlo::bench::reportAgainstReference(state, 1e3, {"saveIOs_ms", save},
                                       {"sqlite3_shell_ms", shell}, "ratio");
}
BENCHMARK(BM_SaveIOs512)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
