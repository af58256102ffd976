// Single-motor program builds on an emulated chain (motor 1 Drivon, motor 2 a Tamble actuator).
// A Tamble table build of 400 lines (the largest table) and of 10,000 lines against reading and
// splitting the same file with the foundation's file reader in the same run; and the build of a
// 1,000-line Drivon program against a direct makeDVX of the same file (the library's overhead).
// Each reports its time and the ratio.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_support.h"
#include "engine/engine_factory.h"
#include "engine/idri_scan.h"
#include "library/context/library.h"
#include "library/context/server.h"
#include "library/foundation/error.h"
#include "library/foundation/text_file.h"
#include "library/motorlink/single_motor_program.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/temp_folder.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
using tavlo::testing::MotorChainFixture;

korrin::SingleMotorProgram& programs(MotorChainFixture& fx) {
  return *std::dynamic_pointer_cast<korrin::SingleMotorProgram>(
      fx.lib().library().server()->singleMotorProgram());
}

// Argument: lines of the table.
void BM_TambleTableBuild(benchmark::State& state) {
  MotorChainFixture fx({.types = {1, 2}});
  tavlo::testing::TempFolder folder;
  const char* names[] = {"MODE", "al", "VEL", "ACC"};
  std::string text = "' a table\r\n";
  for (int64_t i = 0; i < state.range(0); ++i)
    text += std::string(names[i % 4]) + "[" + std::to_string(i / 4 % 100) +
            "] = " + std::to_string(1000 + 37 * i) + " ' entry\r\n";
  const std::string source = folder.write("table_2.smp", text);
  double build = 0, read = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (programs(fx).build(source)) state.SkipWithError("the table did not build");
    build += secondsSince(start);
    start = Clock::now();
    benchmark::DoNotOptimize(korrin::splitLines(
        korrin::decodeText(korrin::readFileBytes(source, korrin::FileKind::Program))));
    read += secondsSince(start);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"build_ms", build}, {"read_split_ms", read},
                                       "ratio");
}
BENCHMARK(BM_TambleTableBuild)->Arg(400)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_DrivonBuild(benchmark::State& state) {
  MotorChainFixture fx({.types = {1, 2}});
  tavlo::testing::TempFolder folder;
  std::string text;
  for (int i = 0; i < 999; ++i)
    text += "a=" + std::to_string(i) + "\r\n";
  text += "END\r\n";
  const std::string source = folder.write("prog_1.smp", text);
  const std::string direct = folder.write("direct_1.smp", text);
  const auto compiler =
      std::dynamic_pointer_cast<dri::IDRIScan>(dri::createEngineObject("DRIEngine.DRIScan"));
  double build = 0, makeDvx = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    if (programs(fx).build(source)) state.SkipWithError("the program did not build");
    build += secondsSince(start);
    start = Clock::now();
    benchmark::DoNotOptimize(compiler->makeDVX(direct));
    makeDvx += secondsSince(start);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"build_ms", build}, {"makeDVX_ms", makeDvx},
                                       "ratio");
}
BENCHMARK(BM_DrivonBuild)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
