// The polling device windows, each measure against a reference in the same run:
// - one motor monitor update of a Drivon motor (21 exchanges) and of a Tamble actuator (25) on the
//   motor-chain emulator paced at 9600 baud, against the link exchanging the same lines; goal:
//   within 1.3 times. The longest gap between GUI events while the monitor's own timer updates is
//   reported as well;
// - one demo panel status tick with two emulated motors at 9600 baud likewise;
// - one external I/O monitor tick over 512 input points of the module on the simulated HEI
//   library, against reading the 512 states through the I/O object directly; goal: within 2 times.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/devices/demo_panel.h"
#include "app/devices/external_io_window.h"
#include "app/devices/motor_monitor_window.h"
#include "app/devices/tests/slide_settings_fixture.h"
#include "app/shell/shell_state.h"
#include "bench/gui_bench_support.h"
#include "ebcio/ebc_comm.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "library/script/io_data.h"
#include "testsupport/shell_fixture.h"
#include "testsupport/simulated_hei.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
using tavlo::testing::ShellFixture;

// The lines the chain's motors acted on during one call of `once`, each with its motor's index in
// front, as the link sends them.
std::vector<std::string> linesOf(tavlo::testing::MotorChainEmulator& chain, int motors,
                                 const std::function<void()>& once) {
  for (int m = 1; m <= motors; ++m)
    chain.updateMotor(m, [](tavlo::testing::EmulatedMotor& motor) { motor.commands.clear(); });
  once();
  std::vector<std::string> lines;
  for (int m = 1; m <= motors; ++m)
    for (const std::string& line : chain.motor(m).commands)
      lines.push_back(std::to_string(m) + line);
  return lines;
}

// The same lines through the link: queries wait for their replies, the rest are written.
void exchange(korrin::ICommunication& link, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    const size_t letter = line.find_first_not_of("0123456789");
    if (letter != std::string::npos && line[letter] == 'R')
      link.getResponseOf(line);
    else
      link.WriteCommand(line);
  }
}

// Times `measured` and `reference` in turns (each going first every other round).
void againstReference(benchmark::State& state, const std::function<void()>& measured,
                      const std::function<void()>& reference, const std::string& name,
                      const std::string& referenceName = "same_lines") {
  double measuredSeconds = 0;
  double referenceSeconds = 0;
  bool measuredFirst = true;
  for (auto _ : state) {
    double thisMeasured = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      if ((turn == 0) == measuredFirst) {
        measured();
        thisMeasured = secondsSince(start);
      } else {
        reference();
        referenceSeconds += secondsSince(start);
      }
    }
    measuredFirst = !measuredFirst;
    measuredSeconds += thisMeasured;
    state.SetIterationTime(thisMeasured);
  }
  tavlo::bench::reportAgainstReference(state, 1000, {name + "_ms", measuredSeconds},
                                       {referenceName + "_ms", referenceSeconds},
                                       "times_" + referenceName);
}

// The longest time between two turns of the event loop while the window's own timer runs for
// the given time.
double longestEventGap(std::chrono::milliseconds span) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  qint64 longest = 0;
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    longest = std::max(longest, now - last);
    last = now;
  });
  probe.start();
  while (clock.elapsed() < span.count())
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  return static_cast<double>(longest);
}

void BM_MotorMonitorUpdateAgainstTheSameExchanges(benchmark::State& state) {
  const auto type = static_cast<int16_t>(state.range(0));
  ShellFixture fixture;
  fixture.startDirectly({.motors = 1, .emulated = true, .types = {type}});
  fixture.chain().setLineDelay(true);
  tavlo::devices::MotorMonitor monitor;
  monitor.init(1);
  monitor.findChild<QTimer*>("tmrMonitor")->stop();
  korrin::ICommunication& link = *tavlo::shell::shellState().linearSlides->getCommunication();
  const auto lines = linesOf(fixture.chain(), 1, [&] { monitor.tick(); });
  state.counters["exchanges"] = static_cast<double>(lines.size());
  againstReference(
      state, [&] { monitor.tick(); }, [&] { exchange(link, lines); }, "update");
  monitor.findChild<QTimer*>("tmrMonitor")->start();
  state.counters["longest_event_gap_ms"] = longestEventGap(std::chrono::milliseconds(1500));
}
BENCHMARK(BM_MotorMonitorUpdateAgainstTheSameExchanges)
    ->ArgName("type")
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_DemoPanelTickAgainstTheSameExchanges(benchmark::State& state) {
  ShellFixture fixture;
  fixture.startDirectly({.motors = 2, .emulated = true, .types = {1, 1}});
  // Both homed and ready: the tick asks every motor.
  for (int m = 1; m <= 2; ++m)
    fixture.chain().updateMotor(
        m, [](tavlo::testing::EmulatedMotor& motor) { motor.variables["z"] = "1"; });
  fixture.chain().setLineDelay(true);
  tavlo::devices::DemoPanel panel;
  panel.findChild<QTimer*>("tmrStatus")->stop();
  korrin::ICommunication& link = *tavlo::shell::shellState().linearSlides->getCommunication();
  const auto lines = linesOf(fixture.chain(), 2, [&] { panel.statusTick(); });
  state.counters["exchanges"] = static_cast<double>(lines.size());
  againstReference(
      state, [&] { panel.statusTick(); }, [&] { exchange(link, lines); }, "tick");
}
BENCHMARK(BM_DemoPanelTickAgainstTheSameExchanges)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_ExternalIOTickAgainstDirectReads(benchmark::State& state) {
  constexpr int kPoints = 512;
  vrel::registerEBCComm();
  tavlo::testing::SimulatedHei hei;
  tavlo::testing::SimDevice module;
  module.ip = "10.0.0.9";
  for (int slot = 0; slot < kPoints / 16; ++slot)
    module.ioSlots.push_back({false, 0, 0});
  hei.load({module});
  std::string sql =
      "DELETE FROM IO; UPDATE Config SET keyValue = '10.0.0.9' WHERE keyName = 'ioIP';"
      "DELETE FROM Config WHERE keyName IN ('ioInBlocks', 'ioOutBlocks');"
      "INSERT INTO Config (keyName, keyValue) VALUES ('ioInBlocks', '32'), ('ioOutBlocks', '0');"
      "INSERT INTO IO (ioNumber, ioName, ioType) VALUES ";
  for (int n = 1; n <= kPoints; ++n)
    sql +=
        "(" + std::to_string(n) + ", 'In" + std::to_string(n) + "', 1)" + (n < kPoints ? "," : ";");
  tavlo::testing::SlideSettingsFixture f({.motors = 0, .sql = sql});
  tavlo::devices::ExternalIOWindow window;
  window.show();
  auto& io = dynamic_cast<korrin::IIOData&>(*tavlo::shell::shellState().serviceLocator->ioData());
  againstReference(
      state, [&] { window.monitorTick(); },
      [&] {
        for (int n = 1; n <= kPoints; ++n)
          benchmark::DoNotOptimize(io.getInputState(static_cast<int16_t>(n)));
      },
      "tick", "direct_reads");
}
BENCHMARK(BM_ExternalIOTickAgainstDirectReads)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
