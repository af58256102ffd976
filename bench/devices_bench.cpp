// The slide configuration window with eight virtual motors, each figure against a reference in
// the same run:
// - Apply (the checks of every field, the page stored, the unit, the eight records written with
//   the "config" event and the page's refresh, the pitch ratios) of a changed name against
//   Configuration.saveData of the same records, with one name changed as well, alone. Goal:
//   within 1.5 times.
// - The opening of the window (its controls, the motor list, motor 1 shown, the databases and the
//   saved place, then the first show) against Configuration.reload of the same settings file.
//   Goal: within 3 times.
// The servo gain window's read-back of eight motors' gains and the velocity recorder's sample
// spacing: see their benchmarks below.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <numeric>
#include <vector>

#include "app/devices/configuration_window.h"
#include "app/devices/library_services.h"
#include "app/devices/servo_gain_window.h"
#include "app/devices/tests/slide_settings_fixture.h"
#include "app/devices/velocity_recorder_window.h"
#include "bench/gui_bench_support.h"
#include "library/motorlink/imotor.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
using tavlo::devices::VelocityRecorderWindow;
using tavlo::testing::ShellFixture;
using tavlo::testing::SlideSettingsFixture;

void BM_ApplyAgainstSaveData(benchmark::State& state) {
  SlideSettingsFixture f(SlideSettingsFixture::Options{.motors = 8});
  f.open();
  auto* name = f.control<QLineEdit>("txtMotorName");
  auto* apply = f.control<QPushButton>("cmdApply");
  double applying = 0;
  double saving = 0;
  int round = 0;
  for (auto _ : state) {
    name->setText(QString("Motor%1").arg(++round % 2 + 1));
    auto start = Clock::now();
    apply->click();
    const double thisApply = secondsSince(start);
    applying += thisApply;
    // The same records with the same kind of change: SQLite skips rows whose content is equal.
    f.record(1).setName("Saved" + std::to_string(round));
    start = Clock::now();
    f.configuration().saveData(false);
    saving += secondsSince(start);
    state.SetIterationTime(thisApply);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"apply_ms", applying}, {"save_data_ms", saving},
                                       "apply_to_save_data");
}
BENCHMARK(BM_ApplyAgainstSaveData)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_OpeningAgainstReload(benchmark::State& state) {
  SlideSettingsFixture f(SlideSettingsFixture::Options{.motors = 8});
  double opening = 0;
  double reloading = 0;
  double loading = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    auto* window = new tavlo::devices::ConfigurationWindow;
    loading += secondsSince(start);
    window->show();
    const double thisOpening = secondsSince(start);
    opening += thisOpening;
    delete window;
    start = Clock::now();
    f.configuration().reload();
    reloading += secondsSince(start);
    state.SetIterationTime(thisOpening);
  }
  state.counters["load_ms"] = 1e3 * loading / static_cast<double>(state.iterations());
  tavlo::bench::reportAgainstReference(state, 1e3, {"opening_ms", opening},
                                       {"reload_ms", reloading}, "opening_to_reload");
}
BENCHMARK(BM_OpeningAgainstReload)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// The servo gain window's read-back of eight motors' gains (what follows every tuning) on the
// emulated chain paced at 9600 baud, against the wire time of the bytes those exchanges brought
// back to the port (echoes and replies at 10 bits a character) in the same run. Goal: within 1.3
// times.
void BM_GainReadBackAgainstWireTime(benchmark::State& state) {
  ShellFixture fixture;
  const ShellFixture::DirectStart start{.motors = 8, .emulated = true};
  fixture.logInDirectly(start);
  fixture.connectDirectly(start);
  tavlo::testing::MotorChainEmulator& chain = fixture.chain();
  for (int i = 1; i <= 8; ++i)
    chain.updateMotor(i, [i](tavlo::testing::EmulatedMotor& m) {
      int k = 0;
      for (const char* gain : {"KP", "KI", "KD", "KL", "KS", "KV", "KA", "KG"})
        m.variables[gain] = std::to_string(100 * i + ++k);
    });
  chain.setLineDelay(true);
  tavlo::devices::ServoGainWindow window;
  double reading = 0;
  double wire = 0;
  for (auto _ : state) {
    chain.clearReceived();
    const auto started = Clock::now();
    window.readBackAllGains();
    const double thisReading = secondsSince(started);
    reading += thisReading;
    wire += static_cast<double>(chain.returnedByteCount()) * 10.0 / 9600.0;
    state.SetIterationTime(thisReading);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"read_back_ms", reading}, {"wire_ms", wire},
                                       "read_back_to_wire");
}
BENCHMARK(BM_GainReadBackAgainstWireTime)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// The velocity recorder's real sample spacing at a 10 ms interval with eight simulated motors
// during a move of one second: the mean and the 95th percentile of the spacing between two ticks,
// each against the nominal interval (ratios reported).
void BM_RecorderSampleSpacing(benchmark::State& state) {
  ShellFixture fixture;
  const ShellFixture::DirectStart start{.motors = 8, .types = {1, 1, 1, 1, 1, 1, 1, 1}};
  fixture.logInDirectly(start);
  fixture.connectDirectly(start);
  tavlo::devices::VelocityRecorderWindow window;
  window.show();
  auto* collect = window.findChild<QPushButton*>("cmdCollectVelocityData");
  auto* ticks = window.findChild<QTimer*>("tmrVelocityData");
  std::vector<Clock::time_point> times;
  QObject::connect(ticks, &QTimer::timeout, [&] { times.push_back(Clock::now()); });
  std::vector<double> spacings;
  for (auto _ : state) {
    times.clear();
    fixture.ui().queueFileName(std::nullopt);
    // A move of one revolution at one revolution per second on motor 1.
    QTimer::singleShot(50, [] {
      korrin::IMotor& motor = tavlo::devices::connectedMotor(1);
      motor.goToPosition(motor.position() + 4000, 64425, 1000);
    });
    const auto started = Clock::now();
    collect->click();
    if (!QTest::qWaitFor([&] { return window.state() == VelocityRecorderWindow::State::Idle; },
                         30000)) {
      state.SkipWithError("the recording did not end");
      return;
    }
    state.SetIterationTime(secondsSince(started));
    for (size_t i = 1; i < times.size(); ++i)
      spacings.push_back(
          std::chrono::duration<double, std::milli>(times[i] - times[i - 1]).count());
  }
  if (spacings.empty()) return;
  std::sort(spacings.begin(), spacings.end());
  const double mean =
      std::accumulate(spacings.begin(), spacings.end(), 0.0) / static_cast<double>(spacings.size());
  const double p95 = spacings[std::min(spacings.size() - 1, spacings.size() * 95 / 100)];
  state.counters["samples"] = static_cast<double>(spacings.size() + 1);
  state.counters["mean_ms"] = mean;
  state.counters["p95_ms"] = p95;
  state.counters["mean_to_nominal"] = mean / 10.0;
  state.counters["p95_to_nominal"] = p95 / 10.0;
}
BENCHMARK(BM_RecorderSampleSpacing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
