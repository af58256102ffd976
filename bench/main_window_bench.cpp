// The main window's cost beyond its widgets and beyond the wire, each against a reference
// measured in the same run:
// - the load with eight virtual motors (the profile's shaping, the motor panels, the status
//   queries) against the same widget tree built and shown without a library call; goal: within
//   2 times;
// - the motor parts taken down and built again (NOMOTORS, YESMOTORS) on eight emulated motors at
//   9600 baud against the engine sending the same command lines to the same emulator; goal:
//   within 1.2 times.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <utility>
#include <vector>

#include "app/shell/main_window.h"
#include "app/shell/main_window_controls.h"
#include "app/shell/profile.h"
#include "app/shell/shell_state.h"
#include "app/shell/status_panels.h"
#include "bench/gui_bench_support.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/icommunication.h"
#include "testsupport/shell_fixture.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;
using tavlo::shell::MainWindow;
using tavlo::testing::ShellFixture;

constexpr int kMotors = 8;

// Builds, shows and deletes one main window; the time until it is shown and laid out.
double showMainWindow(const std::function<void(MainWindow&)>& complete = {}) {
  const auto start = Clock::now();
  auto* main = new MainWindow;
  if (complete) complete(*main);
  main->show();
  QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QApplication::processEvents();
  const double seconds = secondsSince(start);
  delete main;
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return seconds;
}

// The widgets the shaping adds for the motors, made by hand: panels, jog captions, frame
// captions, homing entries.
void addMotorWidgets(MainWindow& main) {
  tavlo::shell::MainWindowControls& c = main.controls();
  for (int i = 1; i <= kMotors; ++i) {
    const QString n = QString::number(i);
    QLabel* panel = tavlo::shell::addStatusPanel(*c.statusBar, "motor" + n);
    panel->setText("Motor" + n);
    panel->setToolTip("Drivon Motor" + n + " is not homed.");
    tavlo::shell::setPanelPicture(*panel, "redDV");
    c.axis[i - 1].cmdNegative->setText("-X" + n);
    c.axis[i - 1].cmdPositive->setText("+X" + n);
    c.axis[i - 1].frmInnerAxis->setTitle("Motor" + n);
    if (i > 1) {
      c.mnuHome->addAction("Motor" + n + " - Negative Direction (Default)");
      c.mnuHome->addAction("Motor" + n + " - Positive Direction");
    }
  }
}

void BM_LoadAgainstTheBareWidgetTree(benchmark::State& state) {
  ShellFixture fixture;
  const ShellFixture::DirectStart start{.motors = kMotors};
  fixture.logInDirectly(start);
  fixture.connectDirectly(start);
  tavlo::shell::ShellState& shell = tavlo::shell::shellState();
  double load = 0;
  double bare = 0;
  for (auto _ : state) {
    const double loadSeconds = showMainWindow();
    // The same tree without the library: the shell state holds no library object meanwhile.
    auto locator = std::exchange(shell.serviceLocator, nullptr);
    auto profile = std::exchange(shell.profile, nullptr);
    auto slides = std::exchange(shell.linearSlides, nullptr);
    auto log = std::exchange(shell.log, nullptr);
    const double bareSeconds = showMainWindow(addMotorWidgets);
    shell.serviceLocator = std::move(locator);
    shell.profile = std::move(profile);
    shell.linearSlides = std::move(slides);
    shell.log = std::move(log);
    state.SetIterationTime(loadSeconds);
    load += loadSeconds;
    bare += bareSeconds;
  }
  tavlo::bench::reportAgainstReference(state, 1000, {"load_ms", load}, {"bare_tree_ms", bare},
                                       "times_bare_tree");
}
BENCHMARK(BM_LoadAgainstTheBareWidgetTree)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void BM_MotorPartsCycleAgainstTheSameLines(benchmark::State& state) {
  ShellFixture fixture;
  fixture.startDirectly({.motors = kMotors, .emulated = true});
  tavlo::testing::MotorChainEmulator& chain = fixture.chain();
  auto morph = [](int16_t profile) {
    tavlo::shell::shellState().profile->morph("frmMain", profile);
  };
  auto cycle = [&] {
    morph(tavlo::shell::ProfileConstants::NOMOTORS_PROFILE);
    morph(tavlo::shell::ProfileConstants::YESMOTORS_PROFILE);
  };
  // The lines one cycle sends, motor by motor.
  for (int m = 1; m <= kMotors; ++m)
    chain.updateMotor(m, [](tavlo::testing::EmulatedMotor& motor) { motor.commands.clear(); });
  cycle();
  std::vector<std::pair<int, std::string>> lines;
  for (int m = 1; m <= kMotors; ++m)
    for (const std::string& line : chain.motor(m).commands)
      lines.emplace_back(m, line);
  if (lines.empty()) {
    state.SkipWithError("the cycle sent nothing");
    return;
  }
  korrin::ICommunication& link = *tavlo::shell::shellState().linearSlides->getCommunication();
  double parts = 0;
  double engine = 0;
  // Queries wait for their reply, commands do not, as the motor objects send them.
  auto sendSameLines = [&] {
    for (const auto& [motor, line] : lines) {
      const std::string addressed = std::to_string(motor) + line;
      if (line.front() == 'R')
        link.getResponseOf(addressed);
      else
        link.WriteCommand(addressed);
    }
  };
  bool cycleFirst = true;
  for (auto _ : state) {
    // The two take turns at going first, so that neither always meets the chain just after
    // the other.
    double cycleSeconds = 0;
    double engineSeconds = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      if ((turn == 0) == cycleFirst) {
        cycle();
        cycleSeconds = secondsSince(start);
      } else {
        sendSameLines();
        engineSeconds = secondsSince(start);
      }
    }
    cycleFirst = !cycleFirst;
    state.SetIterationTime(cycleSeconds);
    parts += cycleSeconds;
    engine += engineSeconds;
  }
  tavlo::bench::reportAgainstReference(state, 1000, {"cycle_ms", parts}, {"same_lines_ms", engine},
                                       "times_same_lines");
}
BENCHMARK(BM_MotorPartsCycleAgainstTheSameLines)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
