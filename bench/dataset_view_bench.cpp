// The dataset view, each against a bare QPainter in the same run:
// - refreshGraphics on a 1000 x 800 pane with 10^4 checked points (5,000 own points and 5 linear
//   paths of 1,000), 20 arcs and a grid, the overlay painted, against QPainter drawing the same
//   squares, segments and lines into an image. Goal: within 3 times; also reported as ms per
//   refresh against a 16 ms frame.
// - The grid at 1 mm over a 3000 x 3000 mm range (6,000 lines) against QPainter drawing 6,000
//   lines into an image of the same size. Goal: within 1.5 times.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QTreeWidgetItem>
#include <functional>
#include <string>

#include "app/shell/shell_state.h"
#include "app/teach/dataset_tree.h"
#include "app/teach/dataset_view.h"
#include "app/teach/datasets_window.h"
#include "app/teach/drawing_surface.h"
#include "bench/gui_bench_support.h"
#include "library/motion/linear_slides.h"
#include "library/settings/sql_connection.h"
#include "testsupport/shell_fixture.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;

constexpr int kOwnPoints = 5000;
constexpr int kPaths = 5;
constexpr int kPathPoints = 1000;
constexpr int kArcs = 20;
// 400 counts per mm on the fixture's slides; the range is 0 to 3000 mm on both axes.
constexpr int kCountsPerMm = 400;
constexpr double kRange = 3000;

// Two virtual motors on slides of 3000 mm with the plant above in the global dataset.
struct Plant {
  Plant() {
    tavlo::testing::ShellFixture::DirectStart start{.motors = 2, .types = {1, 1}};
    start.sql =
        "UPDATE Motor SET effectiveStroke = 3000, negativeHomingOffset = 0;"
        "INSERT INTO Config (keyName, keyValue) VALUES ('gridlines', 'true'), "
        "('gridh', '20'), ('gridv', '20');";
    fixture.logInDirectly(start);
    fill();
    tavlo::shell::shellState().linearSlides->databaseRelatedInit("data.mdb");
    fixture.connectDirectly(start);
  }
  void fill() {
    const auto connection = korrin::sql::Connection::open(fixture.database());
    korrin::sql::Transaction transaction(*connection);
    auto path = connection->prepare(
        "INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES (?1, ?2, ?3, 1)");
    auto node = connection->prepare(
        "INSERT INTO Node (nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey, "
        "orderNumber, speed, acceleration, mode) VALUES (?1, ?2, ?3, 0, 0, 0, 0, 0, 0, ?4, 1, "
        "?5, 10, 10, 0)");
    auto point = [&](const std::string& name, double xMm, double yMm, int pathKey, int order) {
      node.reset();
      node.bindAll(name, static_cast<int>(xMm * kCountsPerMm), static_cast<int>(yMm * kCountsPerMm),
                   pathKey, order)
          .run();
    };
    for (int p = 1; p <= kOwnPoints; ++p)
      point("N" + std::to_string(p), (p * 37) % 2900 + 50, (p * 53) % 2900 + 50, 0, p);
    for (int k = 1; k <= kPaths; ++k) {
      path.reset();
      path.bindAll(k, "L" + std::to_string(k), 1).run();
      for (int p = 1; p <= kPathPoints; ++p)
        point("L" + std::to_string(k) + "_" + std::to_string(p), p * 2.9, 500.0 * k + (p % 40) * 5,
              k, p);
    }
    for (int a = 1; a <= kArcs; ++a) {
      const int key = kPaths + a;
      path.reset();
      path.bindAll(key, "A" + std::to_string(a), 2).run();
      const double cx = 150.0 * a;
      const double cy = 1500;
      point("center", cx, cy, key, 1);
      point("start", cx + 100, cy, key, 2);
      point("end", cx, cy + 100, key, 3);
      point("direction", cx - 70, cy - 70, key, 4);
      point("pitch", 0, 0, key, 5);
      node.reset();
      node.bindAll("rotations", 1, 0, key, 6).run();
    }
    transaction.commit();
  }
  tavlo::testing::ShellFixture fixture;
};

// Checks every item of the tree (no check events).
void checkAll(tavlo::teach::DatasetTree& tree) {
  std::function<void(QTreeWidgetItem*)> check = [&](QTreeWidgetItem* item) {
    tree.setChecked(item, true);
    for (int i = 0; i < item->childCount(); ++i)
      check(item->child(i));
  };
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    check(tree.topLevelItem(i));
}

// What a refresh draws, with a bare QPainter: the grid's lines, the paths' segments (each arc as
// 50), the squares and a marker.
void drawReference(QImage& image, int lines, int segments, int squares) {
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(QColor(192, 192, 192));
  const int w = image.width();
  const int h = image.height();
  for (int i = 0; i < lines; ++i) {
    if (i % 2 == 0)
      painter.drawLine(i % w, 0, i % w, h);
    else
      painter.drawLine(0, i % h, w, i % h);
  }
  painter.setPen(QColor(0, 0, 255));
  for (int i = 0; i < segments; ++i)
    painter.drawLine(i % w, (i * 7) % h, (i + 3) % w, (i * 7 + 2) % h);
  for (int i = 0; i < squares; ++i)
    painter.fillRect(QRect((i * 37) % w, (i * 53) % h, 3, 3), QColor(0, 0, 255));
}

void BM_RefreshAgainstBarePainter(benchmark::State& state) {
  Plant plant;
  auto* window = new tavlo::teach::DatasetsWindow;
  window->init(nullptr);
  checkAll(window->tree());
  tavlo::teach::DatasetView& view = window->view();
  view.resize(1000, 800);
  view.refreshGraphics();
  const auto& surface = view.surface();
  const int gridLines = static_cast<int>(2 * kRange / 20) + 2;
  const int segments = kPaths * (kPathPoints - 1) + kArcs * 50;
  const int squares = kOwnPoints + kPaths * kPathPoints + kArcs * 6;
  QImage reference(surface.mapping().width(), surface.mapping().height(), QImage::Format_RGB32);
  double refresh = 0;
  double plain = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    view.refreshGraphics();
    benchmark::DoNotOptimize(surface.composed());
    const double thisRefresh = secondsSince(start);
    refresh += thisRefresh;

    start = Clock::now();
    drawReference(reference, gridLines, segments, squares);
    plain += secondsSince(start);
    state.SetIterationTime(thisRefresh);
  }
  state.counters["squares"] = static_cast<double>(surface.squareCount());
  state.counters["frame_ms"] = 16;
  delete window;
  tavlo::bench::reportAgainstReference(state, 1e3, {"refresh_ms", refresh}, {"painter_ms", plain},
                                       "refresh_to_painter");
}
BENCHMARK(BM_RefreshAgainstBarePainter)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_DenseGridAgainstBarePainter(benchmark::State& state) {
  Plant plant;
  auto* window = new tavlo::teach::DatasetsWindow;
  window->init(nullptr);
  tavlo::teach::DatasetView& view = window->view();
  view.resize(1000, 800);
  view.refreshGraphics();
  const auto& mapping = view.surface().mapping();
  QImage reference(mapping.width(), mapping.height(), QImage::Format_RGB32);
  const int lines = static_cast<int>(2 * kRange);
  double grid = 0;
  double plain = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    view.showGridLines(true, 1, 1);
    const double thisGrid = secondsSince(start);
    grid += thisGrid;

    start = Clock::now();
    drawReference(reference, lines, 0, 0);
    plain += secondsSince(start);
    state.SetIterationTime(thisGrid);
  }
  delete window;
  state.counters["lines"] = lines;
  tavlo::bench::reportAgainstReference(state, 1e3, {"grid_ms", grid}, {"painter_ms", plain},
                                       "grid_to_painter");
}
BENCHMARK(BM_DenseGridAgainstBarePainter)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
