// Coordinated motion: a 2,000-sample, 3-axis path streamed by the slides' driver into the
// motor-chain emulator (no line delay, buffers that drain at once) against the engine writing
// the same lines, positions and clocks directly in the same run (the goal: the driver adds less
// than 10%), and against the sample period at TIMEDELTA 128 (31.46 ms); and a virtual run of
// 200 samples against 200 sample periods (the goal: within 5%).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/dri_host.h"
#include "engine/idri_cmotion.h"
#include "engine/idri_comm.h"
#include "library/context/library.h"
#include "library/context/library_parts.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/sample_clocks.h"
#include "library/motion/imotion.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/recording_link.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSamplePeriod = 128 * 24576 / 1e8;

// n samples over three axes in the slides' generator, and their clocks.
korrin::SampleClocks fillGenerator(korrin::NodePath& generator, int32_t n) {
  auto nodes = tavlo::Collection::create();
  std::vector<int32_t> clocks;
  for (int32_t i = 1; i <= n; ++i) {
    auto node = korrin::Node::create();
    const int32_t axes[] = {10 * i, 7 * i, 3 * i};
    for (int16_t a = 1; a <= 3; ++a) {
      node->setAxis(a, axes[a - 1]);
      node->setCurrentAxis(a, axes[a - 1]);
    }
    nodes->add(tavlo::Variant(node));
    clocks.push_back(128 * (i - 1));
  }
  generator.setNodes(nodes);
  generator.setName("bench");
  return korrin::SampleClocks(1, clocks);
}

void BM_StreamOf2000Samples(benchmark::State& state) {
  constexpr int32_t kSamples = 2000;
  tavlo::testing::TempLibrary lib;
  tavlo::testing::loadFreshSettings(lib, tavlo::testing::MotorChainFixture::typingSql({1, 1, 1}));
  tavlo::testing::MotorChainEmulator chain({.motors = 3});
  chain.setLineDelay(false);
  chain.setTimeScale(1e6);
  // Buffers that drain at once never hold a slot for long: no underflow is reported.
  for (int m = 1; m <= 3; ++m)
    chain.updateMotor(
        m, [](tavlo::testing::EmulatedMotor& motor) { motor.trajectory.detectUnderflow = false; });
  korrin::LinearSlides& slides = *lib.library().linearSlides();
  slides.openConnection(9600, chain.portName());
  const auto link = slides.getCommunication();
  const auto host = link->getObject();
  const auto engine = std::dynamic_pointer_cast<dri::IDRICMotion>(host);
  const korrin::SampleClocks clocks = fillGenerator(*slides.getPath(), kSamples);
  std::vector<int32_t> positions;
  for (int32_t i = 1; i <= kSamples; ++i)
    for (int16_t a = 1; a <= 3; ++a)
      positions.push_back(slides.getPath()->nodeAt(i)->axis(a));

  double reference = 0;
  double seconds = 0;
  for (auto _ : state) {
    // The engine alone: the same rate changes, resets, positions and clocks.
    auto start = Clock::now();
    host->setBaudRate(38400);
    engine->initialize(3);
    host->writeCmd("0ZS");
    for (int32_t i = 0; i < kSamples; ++i) {
      for (int16_t a = 1; a <= 3; ++a)
        engine->writePosition(a, positions[i * 3 + (a - 1)]);
      if (i < 2) engine->writeClock(0, 128 * i);
    }
    engine->endHostMode();
    host->setBaudRate(9600);
    host->writeCmd("0ZS");
    reference += std::chrono::duration<double>(Clock::now() - start).count();

    start = Clock::now();
    slides.getMotion()->runPath(slides.getPath(), clocks, 0);
    const double taken = std::chrono::duration<double>(Clock::now() - start).count();
    seconds += taken;
    state.SetIterationTime(taken);
  }
  const double perSample = seconds / static_cast<double>(state.iterations()) / kSamples;
  state.counters["driver_us_per_sample"] = perSample * 1e6;
  state.counters["engine_us_per_sample"] =
      reference / static_cast<double>(state.iterations()) / kSamples * 1e6;
  state.counters["ratio_to_engine"] = seconds / reference;
  state.counters["share_of_sample_period"] = perSample / kSamplePeriod;
}
BENCHMARK(BM_StreamOf2000Samples)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_VirtualRunOf200Samples(benchmark::State& state) {
  constexpr int32_t kSamples = 200;
  auto link = std::make_shared<tavlo::testing::RecordingLink>();
  link->motorCount = 3;
  link->host = std::make_shared<dri::DRIHost>();
  korrin::LibraryOptions options;
  options.parts = [link](korrin::LibraryParts& parts) {
    parts.slides.communicationSimulation = [link] { return link; };
  };
  tavlo::testing::TempLibrary lib(options);
  tavlo::testing::loadFreshSettings(lib, tavlo::testing::MotorChainFixture::typingSql({1, 1, 1}));
  korrin::LinearSlides& slides = *lib.library().linearSlides();
  slides.setIsSimulation(true);
  slides.setIsSimulationMute(true);
  slides.openConnection(9600, "COM1");
  const korrin::SampleClocks clocks = fillGenerator(*slides.getPath(), kSamples);
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    slides.getMotion()->runPath(slides.getPath(), clocks, 0);
    const double taken = std::chrono::duration<double>(Clock::now() - start).count();
    seconds += taken;
    state.SetIterationTime(taken);
  }
  state.counters["periods_s"] = kSamples * kSamplePeriod;
  state.counters["ratio_to_periods"] =
      seconds / static_cast<double>(state.iterations()) / (kSamples * kSamplePeriod);
}
BENCHMARK(BM_VirtualRunOf200Samples)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
