// The engine's own cost of one echoed command exchange (frame out in 8-byte chunks, each echo
// read back and compared) against the chain emulator with no line delay, next to the wire time of
// the same bytes at 9600 and 38400 baud. A ratio well below 1 means the link leaves the line as
// the bottleneck.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/motor_link.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/temp_folder.h"

namespace {

// Bits of one character on the wire: start, 8 data bits, stop.
constexpr double kWireBitsPerChar = 10.0;

void BM_EchoedCommandExchange(benchmark::State& state) {
  tavlo::testing::ScopedSettingsFolders settings;
  tavlo::testing::MotorChainEmulator chain(
      {.motors = static_cast<int>(state.range(0)), .addressed = true});
  dri::CMotorLink link;
  link.setPortName(chain.portName());
  link.setMaxMotors(static_cast<int32_t>(state.range(0)));
  link.open();
  // "1V=100000" goes out as 0x81 "V=100000" CR: 10 bytes, two chunks with their echoes.
  const std::string command = "1V=100000";
  const double frameBytes = 10.0;
  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    link.sendCommand(command, -1, false);
    spent += Clock::now() - start;
  }
  const double perExchange =
      std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
  const double wire9600 = frameBytes * kWireBitsPerChar / 9600.0;
  const double wire38400 = frameBytes * kWireBitsPerChar / 38400.0;
  state.counters["exchange_us"] = perExchange * 1e6;
  state.counters["wire9600_us"] = wire9600 * 1e6;
  state.counters["wire38400_us"] = wire38400 * 1e6;
  state.counters["ratio_to_9600"] = perExchange / wire9600;
  state.counters["ratio_to_38400"] = perExchange / wire38400;
}
BENCHMARK(BM_EchoedCommandExchange)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
