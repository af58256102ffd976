// The cost of Commands for programs on their own threads, each against a reference in the same
// run, on the simulated chain and the simulated external module:
// - 10,000 tavlo.CheckSwitch calls from a Basic program (each carried to the GUI thread) against
//   the same member called late-bound on the GUI thread (ratio).
// - Polls per second of a monitored WaitForStop (motor 1 moving, watching an external input that
//   comes on after 1 s) waited for by a program, against the same wait driven on the GUI thread.
#include <benchmark/benchmark.h>

#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

#include "app/shell/tests/threads/simulated_plant.h"
#include "bench/gui_bench_support.h"
#include "library/context/library.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/motor_simulation.h"
#include "library/script/commands.h"
#include "library/script/io_data.h"
#include "library/script/io_point.h"
#include "platform/collection.h"
#include "platform/member_table.h"
#include "testsupport/temp_library.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;

constexpr int kCalls = 10000;

// A library on two simulated motors and the simulated external module with input "Go".
class SimulatedPlant {
 public:
  SimulatedPlant() {
    tavlo::testing::openSimulatedPlant(
        lib_, "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'Go', 1);");
  }
  korrin::LinearSlides& slides() { return *lib_.library().linearSlides(); }
  std::shared_ptr<tavlo::Dispatch> commands() {
    return lib_.library().object(korrin::LibrarySlot::Commands);
  }
  std::shared_ptr<korrin::IO> go() {
    auto module = std::dynamic_pointer_cast<korrin::IIOData>(
        lib_.library().object(korrin::LibrarySlot::IOData));
    return module->ios(korrin::IOTypes::DIGITAL_INPUT)->item(1).toObjectOf<korrin::IO>();
  }
  // A slow move of motor 1 that outlasts a measurement.
  void startLongMove() {
    auto m = slides().motors()->itemAs<korrin::MotorSimulation>(1);
    m->goWithVelocity(m->position() < m->travel() / 2 ? 65536 : -65536, 16);
  }
  void stopMotors() { slides().stopMotors(false); }
  // Counts the polls of a monitored wait: each checks the switch once.
  int polls() const { return polls_; }
  void countPolls() {
    polls_ = 0;
    counting_ =
        lib_.library().log()->messagedLogged.connect([this](const std::string& text, int16_t) {
          if (text == "CheckSwitch command done.") ++polls_;
        });
  }

 private:
  tavlo::testing::TempLibrary lib_;
  korrin::Event<const std::string&, int16_t>::Connection counting_;
  int polls_ = 0;
};

// Runs a program to its end with the GUI thread in its main loop; its run time in seconds.
double runProgram(SimulatedPlant& plant, const std::string& source) {
  tavlo::basic::Engine engine;
  engine.setSource(source);
  engine.addExtension("-tavlo.", plant.commands());
  const double seconds = tavlo::bench::runProgramToItsEnd(engine, std::chrono::seconds(300));
  engine.wait(std::chrono::seconds(10));
  return seconds;
}

void BM_CheckSwitchFromAProgram(benchmark::State& state) {
  SimulatedPlant plant;
  double programPerCall = 0;
  double guiPerCall = 0;
  for (auto _ : state) {
    const double program =
        runProgram(plant, "Sub Main\n  For i = 1 To " + std::to_string(kCalls) +
                              "\n    tavlo.CheckSwitch 1, \"In1\"\n  Next\nEnd Sub\n");
    // The same member on the GUI thread, late-bound as the interpreter calls it.
    std::shared_ptr<tavlo::Dispatch> commands = plant.commands();
    const tavlo::MemberInfo* member = commands->classInfo().findCallable("CheckSwitch");
    const auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) {
      std::vector<tavlo::Variant> args{tavlo::Variant(int16_t{1}), tavlo::Variant("In1")};
      benchmark::DoNotOptimize(tavlo::invokeMember(*member, *commands, args));
    }
    const double gui = secondsSince(start);
    programPerCall = program / kCalls;
    guiPerCall = gui / kCalls;
    state.SetIterationTime(program);
  }
  state.counters["program_us_per_call"] = programPerCall * 1e6;
  state.counters["gui_us_per_call"] = guiPerCall * 1e6;
  state.counters["times_gui_call"] = programPerCall / guiPerCall;
}
BENCHMARK(BM_CheckSwitchFromAProgram)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_PollsOfAMonitoredWait(benchmark::State& state) {
  SimulatedPlant plant;
  double programRate = 0;
  double guiRate = 0;
  for (auto _ : state) {
    // Waited for by a program.
    plant.go()->setState(false);
    plant.startLongMove();
    plant.countPolls();
    QTimer::singleShot(1000, [&] { plant.go()->setState(true); });
    const double program =
        runProgram(plant, "Sub Main\n  tavlo.WaitForStop 1, 0, \"Go\", 1, True, -1\nEnd Sub\n");
    programRate = plant.polls() / program;

    // The same wait on the GUI thread.
    plant.go()->setState(false);
    plant.startLongMove();
    plant.countPolls();
    QTimer::singleShot(1000, [&] { plant.go()->setState(true); });
    auto& commands = dynamic_cast<korrin::Commands&>(*plant.commands());
    const auto start = Clock::now();
    commands.WaitForStop(1, 0, "Go", 1, true, -1);
    const double gui = secondsSince(start);
    guiRate = plant.polls() / gui;
    plant.stopMotors();
    state.SetIterationTime(program);
  }
  state.counters["program_polls_per_s"] = programRate;
  state.counters["gui_polls_per_s"] = guiRate;
  state.counters["share_of_gui_rate"] = programRate / guiRate;
}
BENCHMARK(BM_PollsOfAMonitoredWait)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv, tavlo::bench::MainLoop::Running);
}
