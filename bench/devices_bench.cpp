// The slide configuration window with eight virtual motors, each figure against a reference in
// the same run:
// - Apply (the checks of every field, the page stored, the unit, the eight records written with
//   the "config" event and the page's refresh, the pitch ratios) of a changed name against
//   Configuration.saveData of the same records, with one name changed as well, alone. Goal:
//   within 1.5 times.
// - The opening of the window (its controls, the motor list, motor 1 shown, the databases and the
//   saved place, then the first show) against Configuration.reload of the same settings file.
//   Goal: within 3 times.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QPushButton>

#include "app/devices/configuration_window.h"
#include "app/devices/tests/slide_settings_fixture.h"
#include "bench/gui_bench_support.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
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

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
