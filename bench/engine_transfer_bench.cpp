// The time to download a 32 KiB program into the chain emulator with the line delay of the baud
// rate, against the line's own floor (program bytes × 10 bits ÷ rate), as a ratio. The download
// includes the memory test and the load selection; the echo of every 8-byte chunk paces it.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/dri_host.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/temp_folder.h"

namespace {

constexpr double kWireBitsPerChar = 10.0;
constexpr size_t kProgramSize = 32 * 1024;

std::string program() {
  std::string text = "$4000000000000000000000000400000000000000000";
  while (text.size() < kProgramSize)
    text += "a=a+1\n";
  text.resize(kProgramSize - 4);
  return text + "END\n";
}

void BM_Download32KiB(benchmark::State& state) {
  const int32_t rate = static_cast<int32_t>(state.range(0));
  tavlo::testing::ScopedSettingsFolders settings;
  tavlo::testing::TempFolder temp;
  const std::string file = temp.write("p.dvx", program());
  tavlo::testing::MotorChainEmulator chain({.motors = 1, .baudRate = rate, .addressed = true});
  chain.setLineDelay(true);
  dri::DRIHost host;
  host.setBaudRate(rate);
  host.openPort(chain.portName());
  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    host.download(1, file);
    spent += Clock::now() - start;
  }
  const double perDownload =
      std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
  const double floor = static_cast<double>(kProgramSize) * kWireBitsPerChar / rate;
  state.counters["download_s"] = perDownload;
  state.counters["line_floor_s"] = floor;
  state.counters["ratio_to_floor"] = perDownload / floor;
}
BENCHMARK(BM_Download32KiB)
    ->Arg(9600)
    ->Arg(38400)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace
