// The tuner on the chain emulator, without the pacing that tests add (the link sees the line as
// it is). The per-sample cost of a 1000-sample run (the run's own time stamps) against a bare
// "RP" written and its echo and reply read on the same pseudo-terminal in the same run (goal:
// within 1.5x). ReadAllGains against the floor of one drain of 51 ms per command it sends,
// measured as sleeps of 51 ms in the same run (goal: within 1.1x). And the CPU time of the
// tuner's thread during a run against the run's wall time (goal: below 20 %, no busy waiting).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix_serial_port.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/temp_folder.h"
#include "tuner/drivon_interface.h"
#include "tuner/gain_fields.h"
#include "tuner/link_clock.h"
#include "tuner/serial_device.h"
#include "tuner/tuner_link.h"
#include "tuner/tuner_profile.h"
#include "tuner/tuning_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainEmulator;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double threadCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One addressed motor with its servo off, and a tuner link on its port.
struct TunerOnChain {
  tavlo::testing::ScopedSettingsFolders folders;
  MotorChainEmulator chain{{.motors = 1, .addressed = true}};
  tuner::SteadyLinkClock clock;
  tuner::CSerialDevice device{clock};
  tuner::TunerProfile profile;
  tuner::TunerLink link{device, profile, {}};

  TunerOnChain() {
    chain.updateMotor(1, [](EmulatedMotor& motor) { motor.statusBits |= 1 << 7; });
  }
  // A run of the samples to motor 1 at 9600 baud; the sample times from the first, in ms.
  std::vector<std::string> run(int32_t samples) {
    tuner::TuningRequest request;
    request.address = 1;
    request.baudIndex = 0;
    request.samples = samples;
    std::vector<std::string> positions;
    std::vector<std::string> times;
    tuner::TuningRun(link, chain.portName(), request, positions, times);
    return times;
  }
};

// Writes "RP" to the selected motor and reads its echo and reply (two lines).
void bareQuery(tavlo::SerialPort& port) {
  static const uint8_t query[] = {'R', 'P', '\r'};
  port.write(query);
  int lines = 0;
  uint8_t byte = 0;
  while (lines < 2) {
    if (port.read(std::span<uint8_t>(&byte, 1)).count == 1) {
      if (byte == '\r') ++lines;
      continue;
    }
    pollfd p{port.nativeHandle(), POLLIN, 0};
    ::poll(&p, 1, 100);
  }
}

void BM_SampleAgainstBareQuery(benchmark::State& state) {
  TunerOnChain tuner;
  constexpr int32_t kSamples = 1000;
  double sampled = 0;
  double bare = 0;
  for (auto _ : state) {
    const std::vector<std::string> times = tuner.run(kSamples);
    sampled += tuner::numberAtStart(times.back()) / 1000.0 / (kSamples - 1);

    int error = 0;
    const auto port = tavlo::PosixSerialPort::open(tuner.chain.portName(), error);
    port->applyLineSettings({9600, 8, tavlo::SerialParity::None, 0});
    port->setTimeouts({tavlo::SerialTimeouts::kReturnAtOnce, 0, 0, 0, 0});
    const uint8_t select = 0x81;
    port->write(std::span<const uint8_t>(&select, 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    port->purge();
    const auto start = Clock::now();
    for (int i = 0; i < kSamples; ++i)
      bareQuery(*port);
    bare += secondsSince(start) / kSamples;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["sample_us"] = sampled / n * 1e6;
  state.counters["bare_query_us"] = bare / n * 1e6;
  state.counters["ratio"] = sampled / bare;
}
BENCHMARK(BM_SampleAgainstBareQuery)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReadAllGainsAgainstItsDrains(benchmark::State& state) {
  TunerOnChain tuner;
  double reading = 0;
  double floor = 0;
  for (auto _ : state) {
    const auto drivon = tuner.link.makeInterface();
    drivon->Open(tuner.chain.portName());
    drivon->SetAddress(1);
    tuner.chain.clearReceived();
    tuner::GainTexts gains;
    auto start = Clock::now();
    drivon->ReadAllGains(gains);
    reading += secondsSince(start);
    // Every command and the probe's lone CR start with a drain.
    const std::string heard = tuner.chain.receivedBytes();
    const auto drains = std::count(heard.begin(), heard.end(), '\r');
    start = Clock::now();
    for (int64_t i = 0; i < drains; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(51));
    floor += secondsSince(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["read_all_ms"] = reading / n * 1e3;
  state.counters["drain_floor_ms"] = floor / n * 1e3;
  state.counters["ratio"] = reading / floor;
}
BENCHMARK(BM_ReadAllGainsAgainstItsDrains)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_RunCpuAgainstWallTime(benchmark::State& state) {
  TunerOnChain tuner;
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    const double cpuBefore = threadCpuSeconds();
    const auto start = Clock::now();
    tuner.run(1000);
    wall += secondsSince(start);
    cpu += threadCpuSeconds() - cpuBefore;
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["run_ms"] = wall / n * 1e3;
  state.counters["tuner_cpu_ms"] = cpu / n * 1e3;
  state.counters["cpu_share"] = cpu / wall;
}
BENCHMARK(BM_RunCpuAgainstWallTime)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
