// The motor link over the engine and the chain emulator. isMoving polls per second through
// Motor, Communication and the engine, with the emulator pacing returned bytes at 9600 and 38400
// baud, against the wire floor of the same bytes (echoed frame and reply): a ratio near 1 means
// the line is the bottleneck. And the cost of WriteCommand of a status poll with the developer
// log closed and open, next to the engine's own purge and writeCmd of the same line in the same
// run. And the polls per second of WaitForStop on a long move against back-to-back isMoving
// calls on the same chain in the same run: the wait's own cost per poll. And a Tamble actuator's
// full 100-entry table uploaded and the same file downloaded at 9600 baud, against the wire
// time of the bytes the chain sent back (echoes and replies).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/idri_comm.h"
#include "library/foundation/user.h"
#include "testsupport/motor_chain_fixture.h"

namespace {

using tavlo::testing::MotorChainFixture;

// Bits of one character on the wire: start, 8 data bits, stop.
constexpr double kWireBitsPerChar = 10.0;

void BM_IsMovingPolls(benchmark::State& state) {
  const auto rate = static_cast<int32_t>(state.range(0));
  MotorChainFixture fx({.types = {1}});
  if (rate != 9600) fx.link()->setBaudRate(rate);
  fx.chain().setLineDelay(true);
  korrin::Motor& motor = *fx.motor(1);
  motor.isMoving();
  fx.chain().clearReceived();
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  int64_t polls = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(motor.isMoving());
    ++polls;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The frame comes back as its echo, then the reply "0" CR.
  const double bytesBack =
      static_cast<double>(fx.chain().receivedBytes().size()) / static_cast<double>(polls) + 2.0;
  const double floor = bytesBack * kWireBitsPerChar / rate;
  const double perPoll = seconds / static_cast<double>(polls);
  state.counters["polls_per_s"] = 1.0 / perPoll;
  state.counters["wire_floor_polls_per_s"] = 1.0 / floor;
  state.counters["bytes_back_per_poll"] = bytesBack;
  state.counters["ratio_to_wire"] = perPoll / floor;
}
BENCHMARK(BM_IsMovingPolls)->Arg(9600)->Arg(38400)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 0: WriteCommand, developer log closed; 1: open (the developer role); 2: the engine's own
// purge and writeCmd (the reply to the poll is left unread, so every write purges first).
void BM_PollCommandWrite(benchmark::State& state) {
  const int64_t variant = state.range(0);
  MotorChainFixture fx(
      {.types = {1},
       .role = variant == 1 ? korrin::UserRoles::DEVELOPER : korrin::UserRoles::NOTSET});
  korrin::Communication& link = *fx.link();
  dri::IDRIComm& host = *link.getObject();
  int64_t n = 0;
  for (auto _ : state) {
    if (variant == 2) {
      host.clearBuffer();
      host.writeCmd("1RW");
    } else {
      link.WriteCommand("1RW");
    }
    // Keep the emulator's records small.
    if (++n % 4096 == 0) {
      state.PauseTiming();
      fx.clearLines();
      state.ResumeTiming();
    }
  }
  if (variant == 1) host.setLogFlags(0);
  state.SetLabel(variant == 0   ? "WriteCommand, log closed"
                 : variant == 1 ? "WriteCommand, log open"
                                : "engine clearBuffer + writeCmd");
}
BENCHMARK(BM_PollCommandWrite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// Polls of WaitForStop (1 s on a move that does not end) against isMoving called back to back
// for the same time, with the line delay on.
void BM_WaitForStopPolls(benchmark::State& state) {
  const auto rate = static_cast<int32_t>(state.range(0));
  MotorChainFixture fx({.types = {1}});
  if (rate != 9600) fx.link()->setBaudRate(rate);
  fx.chain().setLineDelay(true);
  fx.update(1, [](tavlo::testing::EmulatedMotor& m) { m.motion.start(0, 9000000, 1000, 100); });
  korrin::Motor& motor = *fx.motor(1);
  using Clock = std::chrono::steady_clock;
  const auto count = [&](const std::vector<std::string>& lines) {
    return static_cast<double>(std::count(lines.begin(), lines.end(), "RBt"));
  };
  double waitPolls = 0, waitSeconds = 0, directPolls = 0, directSeconds = 0;
  for (auto _ : state) {
    fx.clearLines();
    auto start = Clock::now();
    motor.WaitForStop(1, true);
    waitSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    waitPolls += count(fx.lines(1)) - 1;  // the time-out's one more poll
    fx.clearLines();
    start = Clock::now();
    while (Clock::now() - start < std::chrono::seconds(1))
      benchmark::DoNotOptimize(motor.isMoving());
    directSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    directPolls += count(fx.lines(1));
  }
  const double waitRate = waitPolls / waitSeconds;
  const double directRate = directPolls / directSeconds;
  state.counters["wait_polls_per_s"] = waitRate;
  state.counters["isMoving_per_s"] = directRate;
  state.counters["ratio"] = waitRate / directRate;
}
BENCHMARK(BM_WaitForStopPolls)
    ->Arg(9600)
    ->Arg(38400)
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// 0: forceUpload of a full table, 1: download of the same file.
void BM_TambleTableTransfer(benchmark::State& state) {
  const bool upload = state.range(0) == 0;
  MotorChainFixture fx({.types = {2}});
  fx.update(1, [](tavlo::testing::EmulatedMotor& m) {
    for (int i = 0; i < 100; ++i) {
      const std::string entry = "[" + std::to_string(i) + "]";
      m.variables["MODE" + entry] = std::to_string(i % 2);
      m.variables["al" + entry] = std::to_string(1000 + 37 * i);
      m.variables["VEL" + entry] = std::to_string(500000 - i);
      m.variables["ACC" + entry] = std::to_string(100 + i);
    }
  });
  fx.chain().setLineDelay(true);
  const std::string file = fx.lib().file("table.dvx");
  fx.motor(1)->forceUpload(file);
  using Clock = std::chrono::steady_clock;
  double seconds = 0, bytesBack = 0;
  for (auto _ : state) {
    fx.clearLines();
    const auto start = Clock::now();
    if (upload)
      fx.motor(1)->forceUpload(file);
    else
      fx.motor(1)->download(file);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    bytesBack += static_cast<double>(fx.chain().returnedByteCount());
  }
  const double floor = bytesBack * kWireBitsPerChar / 9600.0;
  state.counters["transfer_s"] = seconds / static_cast<double>(state.iterations());
  state.counters["wire_floor_s"] = floor / static_cast<double>(state.iterations());
  state.counters["ratio_to_wire"] = seconds / floor;
  state.SetLabel(upload ? "forceUpload, 100 entries" : "download, 400 lines");
}
BENCHMARK(BM_TambleTableTransfer)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
