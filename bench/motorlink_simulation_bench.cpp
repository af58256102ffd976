// Virtual mode. One tick of the simulation timer with eight moving simulated motors, with the
// log's level gate closed (operator) and with developer logging to the log file, as a share of
// the 10 ms tick period. And the process CPU time of WaitForStop on a simulated 2-second move
// against the wait's wall time: the wait sleeps between ticks instead of spinning. And a position
// query through the simulated chain against a direct read of the motor.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/communication_simulation.h"
#include "library/motorlink/motor_simulation.h"
#include "library/motorlink/simulation_timer.h"
#include "library/settings/settings_schema.h"
#include "testsupport/recording_link.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;

// A library with a fresh settings file whose slides are 1 km long, so that moves run for long.
struct Plant {
  tavlo::testing::TempFolder folder;
  std::shared_ptr<tavlo::testing::RecordingLink> link =
      std::make_shared<tavlo::testing::RecordingLink>();
  std::vector<std::shared_ptr<korrin::MotorSimulation>> motors;

  Plant() {
    static int argc = 1;
    static char name[] = "motorlink_simulation_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    korrin::Library& lib = korrin::Library::start({folder.path().string(), {}});
    std::filesystem::create_directories(folder.file("data"));
    const std::string path = folder.file("data/data.mdb");
    korrin::createSettingsDatabase(path);
    tavlo::testing::sqlite3Cli(path, "UPDATE Slide SET stroke = 1000000 WHERE slideKey = 1;");
    lib.linearSlides()->databaseRelatedInit("data.mdb");
    lib.flags().simulationMute = true;
    for (int32_t i = 1; i <= 8; ++i) {
      korrin::MotorSimulation::Options options;
      options.random = [](int32_t, int32_t) { return 1000; };
      auto motor = std::make_shared<korrin::MotorSimulation>(options);
      motor->init(i, link, 4000);
      motors.push_back(motor);
    }
  }
  ~Plant() { korrin::Library::shutdown(); }
};

Plant& plant() {
  static Plant p;
  return p;
}

void BM_TickOfEightMovingMotors(benchmark::State& state) {
  Plant& p = plant();
  korrin::Library& lib = korrin::Library::current();
  const bool developer = state.range(0) != 0;
  lib.user()->setUserRole(developer ? korrin::UserRoles::DEVELOPER : korrin::UserRoles::OPERATOR);
  korrin::SimulationTimer& timer = lib.simulationTimer();
  for (auto& motor : p.motors)
    motor->goToPosition(motor->axis().position() + 300000000, 5000000, 100);
  double ticking = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    timer.tick();
    ticking += std::chrono::duration<double>(Clock::now() - start).count();
    if (timer.count() < 8) {
      state.PauseTiming();
      for (auto& motor : p.motors)
        if (!motor->isMoving()) motor->goToPosition(1000, 5000000, 100);
      state.ResumeTiming();
    }
  }
  for (auto& motor : p.motors)
    motor->StopMotion(true);
  const double perTick = ticking / static_cast<double>(state.iterations());
  state.counters["tick_us"] = perTick * 1e6;
  state.counters["share_of_10ms"] = perTick / 0.010;
}
BENCHMARK(BM_TickOfEightMovingMotors)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WaitForStopCpuAgainstWall(benchmark::State& state) {
  Plant& p = plant();
  korrin::Library::current().user()->setUserRole(korrin::UserRoles::OPERATOR);
  korrin::MotorSimulation& motor = *p.motors[0];
  double cpu = 0;
  double wall = 0;
  for (auto _ : state) {
    // One revolution per second for 8000 counts: about 2 seconds of 10 ms ticks.
    motor.goToPosition(motor.axis().position() + 8000, 64425, 1000);
    const std::clock_t cpu0 = std::clock();
    const auto wall0 = Clock::now();
    benchmark::DoNotOptimize(motor.WaitForStop(-1, false));
    cpu += static_cast<double>(std::clock() - cpu0) / CLOCKS_PER_SEC;
    wall += std::chrono::duration<double>(Clock::now() - wall0).count();
  }
  state.counters["wall_s"] = wall / static_cast<double>(state.iterations());
  state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["cpu_over_wall"] = cpu / wall;
}
BENCHMARK(BM_WaitForStopCpuAgainstWall)->Iterations(2)->Unit(benchmark::kMillisecond);

// "1RP" written to the simulated chain and read back, against a direct position read of the same
// simulated motor: what the command interpreter costs a terminal or a script.
void BM_ChainPositionQueryAgainstDirectRead(benchmark::State& state) {
  Plant& p = plant();
  korrin::Library& lib = korrin::Library::current();
  lib.user()->setUserRole(korrin::UserRoles::OPERATOR);
  auto& motors = *lib.linearSlides()->motors();
  motors.clear();
  for (size_t i = 0; i < p.motors.size(); ++i)
    motors.add(tavlo::Variant(p.motors[i]), std::to_string(i + 1));
  korrin::CommunicationSimulation chain;
  korrin::MotorSimulation& motor = *p.motors[0];
  constexpr int kReads = 1000;
  double viaChain = 0;
  double direct = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < kReads; ++i)
      benchmark::DoNotOptimize(chain.getResponseOf("1RP"));
    viaChain += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    for (int i = 0; i < kReads; ++i)
      benchmark::DoNotOptimize(motor.position());
    direct += std::chrono::duration<double>(Clock::now() - start).count();
  }
  motors.clear();
  const double reads = static_cast<double>(state.iterations()) * kReads;
  state.counters["chain_ns"] = viaChain / reads * 1e9;
  state.counters["direct_ns"] = direct / reads * 1e9;
  state.counters["chain_over_direct"] = viaChain / direct;
}
BENCHMARK(BM_ChainPositionQueryAgainstDirectRead)->Unit(benchmark::kMillisecond);

}  // namespace
