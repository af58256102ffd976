// The engine's time per host-mode slot (one position frame per axis, echo-verified, with the
// status polls the free-slot estimate asks for) against the chain emulator, for 2 and 6 axes,
// next to the slot period it must meet (step 128 at the standard sample period of 0.24576 ms:
// about 31.5 ms) and the wire time of the slot's bytes at 38400 baud.
#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/dri_host.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/temp_folder.h"

namespace {

constexpr double kWireBitsPerChar = 10.0;
constexpr double kSlotPeriodMs = 128 * 0.24576;
// Address byte, 0xFA and four position bytes.
constexpr double kPositionFrameBytes = 6.0;

void BM_HostModeSlot(benchmark::State& state) {
  const int32_t axes = static_cast<int32_t>(state.range(0));
  tavlo::testing::ScopedSettingsFolders settings;
  tavlo::testing::MotorChainEmulator chain({.motors = axes, .addressed = true});
  // The motors run their slots far faster than real time, so the engine never waits for room
  // and what is measured is its own work.
  chain.setTimeScale(1e4);
  for (int m = 1; m <= axes; ++m)
    chain.updateMotor(m, [](tavlo::testing::EmulatedMotor& motor) {
      motor.trajectory.capacity = 127;
      motor.trajectory.detectUnderflow = false;
    });
  dri::DRIHost host;
  host.setMaxMotors(axes);
  host.openPort(chain.portName());
  host.initialize(axes);
  int32_t slot = 0;
  using Clock = std::chrono::steady_clock;
  Clock::duration spent{};
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int32_t a = 1; a <= axes; ++a)
      host.writePosition(a, slot * a);
    if (slot < 2) host.writeClock(0, slot * 128);
    spent += Clock::now() - start;
    ++slot;
  }
  host.endHostMode();
  const double perSlot =
      std::chrono::duration<double>(spent).count() / static_cast<double>(state.iterations());
  const double wire38400 = axes * kPositionFrameBytes * kWireBitsPerChar / 38400.0;
  state.counters["slot_us"] = perSlot * 1e6;
  state.counters["slot_period_us"] = kSlotPeriodMs * 1e3;
  state.counters["ratio_to_slot_period"] = perSlot / (kSlotPeriodMs / 1e3);
  state.counters["wire38400_us"] = wire38400 * 1e6;
  state.counters["ratio_to_wire38400"] = perSlot / wire38400;
}
BENCHMARK(BM_HostModeSlot)->Arg(2)->Arg(6)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
