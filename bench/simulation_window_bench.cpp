// The animation window of virtual mode with 8 simulated motors, moving: one tick (16 variables
// set) and the repaint of the 800 x 600 window, against a window of the same size whose paint is
// a bare QPainter fill, in the same run. Goal: within 3 times; also reported as a share of the
// 20 ms tick period (goal under 25 %). Both windows paint into an image of their size.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "app/teach/movie_player.h"
#include "app/teach/simulation_window.h"
#include "bench/gui_bench_support.h"
#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/simulation_timer.h"
#include "testsupport/shell_fixture.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;

constexpr int kMotors = 8;
constexpr double kPeriodMs = tavlo::teach::SimulationWindow::kTickMilliseconds;

class FilledWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(236, 240, 244));
  }
};

void BM_TickAgainstBareFill(benchmark::State& state) {
  tavlo::testing::ShellFixture fixture;
  tavlo::testing::ShellFixture::DirectStart start{.motors = kMotors};
  start.types.assign(kMotors, 1);
  fixture.logInDirectly(start);
  fixture.connectDirectly(start);
  korrin::Library& library = fixture.library().library();
  for (int i = 1; i <= kMotors; ++i)
    library.linearSlides()->motors()->itemAs<korrin::IMotor>(i)->goToPosition(60000 - 5000 * i,
                                                                              20000, 10);
  tavlo::teach::SimulationWindow window;
  window.resize(800, 600);
  // The window's own timer stays out of the measurement: the loop ticks by hand.
  window.timer().stop();
  FilledWindow reference;
  reference.resize(800, 600);
  // Both paint into an image as the window system's backing store would.
  QImage frame(800, 600, QImage::Format_RGB32);
  double ticks = 0;
  double fills = 0;
  double variables = 0;
  for (auto _ : state) {
    library.simulationTimer().tick();
    auto begun = Clock::now();
    window.tick();
    variables += secondsSince(begun);
    window.player().render(&frame);
    const double thisTick = secondsSince(begun);
    ticks += thisTick;

    begun = Clock::now();
    reference.render(&frame);
    fills += secondsSince(begun);
    state.SetIterationTime(thisTick);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"tick_ms", ticks}, {"fill_ms", fills},
                                       "tick_to_fill");
  const double n = static_cast<double>(state.iterations());
  if (n == 0) return;
  state.counters["share_of_period"] = ticks / n * 1e3 / kPeriodMs;
  state.counters["variables_ms"] = variables / n * 1e3;
}
BENCHMARK(BM_TickAgainstBareFill)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
