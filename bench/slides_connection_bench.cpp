// A real openConnection of 8 emulated motors (port, addressing, the motor for all motors and one
// motor object per motor) against the engine alone opening the same port, addressing the same
// chain and exchanging the same command lines with the same emulator, in the same run (the
// goal: the slides add less than 10%).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_factory.h"
#include "engine/idri_comm.h"
#include "library/context/library.h"
#include "library/foundation/no_value.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/communication.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/motor.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMotors = 8;

// Keeps each command line a motor object sends while it is made, and whether it reads a reply.
class LineRecorder final : public korrin::ICommunication {
 public:
  struct Line {
    std::string text;
    bool query;
  };
  std::vector<Line> lines;

  std::shared_ptr<dri::IDRIComm> getObject() override { return nullptr; }
  int16_t initMotors(int32_t) override { return kMotors; }
  void forceUpload(int32_t, const std::string&) override {}
  void download(int32_t, const std::string&) override {}
  void OpenPort(const std::string&, int32_t) override {}
  void setBaudRate(int32_t) override {}
  int32_t baudRate() override { return 9600; }
  void ClosePort() override {}
  void clearBuffer() override {}
  void WriteCommand(const std::string& command) override { lines.push_back({command, false}); }
  std::string ReadResponse() override { return {}; }
  std::string getResponseOf(const std::string& command) override {
    lines.push_back({command, true});
    return "0";
  }
  std::string portName() override { return {}; }
  std::shared_ptr<dri::IDRIMotor> getMotor(int32_t) override { return nullptr; }
  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info = korrin::communicationClassInfo("LineRecorder");
    return info;
  }
};

// The lines openConnection sends after addressing: the motor for all motors made and reset,
// then motors 1..8 made.
std::vector<LineRecorder::Line> connectionLines() {
  auto recorder = std::make_shared<LineRecorder>();
  korrin::Motor all;
  all.init(0, recorder, 4000);
  all.Reset(korrin::NO_VALUE);
  std::vector<std::shared_ptr<korrin::Motor>> motors;
  for (int i = 1; i <= kMotors; ++i) {
    motors.push_back(std::make_shared<korrin::Motor>());
    motors.back()->init(i, recorder, 4000);
  }
  return recorder->lines;
}

// The engine alone: the port opened as the link opens it, the chain addressed, the lines
// exchanged, the port closed.
double engineAlone(const std::string& port, const std::vector<LineRecorder::Line>& lines) {
  const auto start = Clock::now();
  auto host =
      std::dynamic_pointer_cast<dri::IDRIComm>(dri::createEngineObject("DRIEngine.DRIHost"));
  host->setBaudRate(9600);
  host->openPort(port);
  host->setTxMaxRetry(korrin::Communication::kTxMaxRetry);
  host->setTxTimeoutConst(korrin::Communication::kTxTimeoutConst);
  host->setTxTimeoutMul(korrin::Communication::kTxTimeoutMul);
  host->clearBuffer();
  host->setMaxMotors(kMotors);
  benchmark::DoNotOptimize(host->addressMotorChain());
  for (const LineRecorder::Line& line : lines) {
    host->clearBuffer();
    if (line.query)
      benchmark::DoNotOptimize(host->getResponseOf(line.text));
    else
      host->writeCmd(line.text);
  }
  host->closePort();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_OpenConnectionOf8Motors(benchmark::State& state) {
  tavlo::testing::TempLibrary lib;
  tavlo::testing::loadFreshSettings(
      lib, tavlo::testing::MotorChainFixture::typingSql(std::vector<int16_t>(kMotors, 1)));
  tavlo::testing::MotorChainEmulator chain({.motors = kMotors});
  // No wire time: what is left is the software on both sides.
  chain.setLineDelay(false);
  const std::vector<LineRecorder::Line> lines = connectionLines();
  korrin::LinearSlides& slides = *lib.library().linearSlides();
  double reference = 0;
  double seconds = 0;
  for (auto _ : state) {
    // The reference in the same iteration, so both see the same machine.
    reference += engineAlone(chain.portName(), lines);
    const auto start = Clock::now();
    slides.openConnection(9600, chain.portName());
    const double taken = std::chrono::duration<double>(Clock::now() - start).count();
    seconds += taken;
    state.SetIterationTime(taken);
    if (slides.motors()->count() != kMotors) state.SkipWithError("motors missing");
    // Closed outside the timing: the next opening finds no motors to reset.
    slides.closeConnection(korrin::NO_VALUE);
  }
  state.counters["engine_alone_ms"] = reference / static_cast<double>(state.iterations()) * 1000;
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["ratio"] = seconds / reference;
}
BENCHMARK(BM_OpenConnectionOf8Motors)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
