// The main window's import and the teach tick of the dataset window, each against a reference in
// the same run:
// - importing a text file of 10^3 and of 10^4 points (reading it and adding the new path with its
//   points to the open window): the time per point must not grow with the file (ratio of the two
//   imports at most 12 for ten times the points), and the 10^4 import against
//   DataSet::insertNode of the same points alone. Goal: within 2 times.
// - one teach tick appending the motors' positions to a linear path of 10^4 points, against
//   DataSet::insertNode of that point alone (goal: within 3 times), and against the 250 ms tick.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include "app/teach/dataset_tree.h"
#include "app/teach/datasets_window.h"
#include "bench/gui_bench_support.h"
#include "library/context/library.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/import/data_importer.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/motor_simulation.h"
#include "library/settings/sql_connection.h"
#include "platform/collection.h"
#include "testsupport/shell_fixture.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;

// Two simulated motors on slides of pitch 10 mm, millimetres as the display unit; the global
// dataset holds the linear path "Long" of `pathPoints` points.
struct Plant {
  explicit Plant(int pathPoints) {
    tavlo::testing::ShellFixture::DirectStart start{.motors = 2, .types = {1, 1}};
    start.sql =
        "UPDATE Config SET keyValue = '2' WHERE keyName = 'unit';"
        "INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES "
        "(1, 'Long', 1, 1);";
    fixture.logInDirectly(start);
    {
      const auto connection = korrin::sql::Connection::open(fixture.database());
      korrin::sql::Transaction transaction(*connection);
      auto node = connection->prepare(
          "INSERT INTO Node (nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey, "
          "orderNumber, speed, acceleration, mode) VALUES (?1, ?2, ?3, 0, 0, 0, 0, 0, 0, 1, 1, "
          "?4, 10, 10, 0)");
      for (int p = 1; p <= pathPoints; ++p) {
        node.reset();
        node.bindAll("N" + std::to_string(p), p * 10, p * 20, p).run();
      }
      transaction.commit();
    }
    korrin::LinearSlides& slides = *fixture.library().library().linearSlides();
    slides.databaseRelatedInit("data.mdb");
    fixture.connectDirectly(start);
  }
  korrin::DataSets& dataSets() { return *fixture.library().library().dataSets(); }
  std::shared_ptr<korrin::DataSet> global() { return dataSets().GLOBAL_DATASET(); }

  // A text file of n points (millimetres, two columns).
  std::string textFile(int n) {
    const std::string file = fixture.file("data/points" + std::to_string(n) + ".txt");
    std::ofstream out(file);
    out << "X,Y\n";
    for (int p = 1; p <= n; ++p)
      out << p * 0.5 << "," << (p % 100) * 0.25 << "\n";
    return file;
  }
  tavlo::testing::ShellFixture fixture;
};

// Reads the file and adds its points as a new path of the dataset in the window.
double importSeconds(tavlo::teach::DatasetsWindow& window, const std::string& file,
                     const std::shared_ptr<korrin::DataSet>& dataset) {
  const auto start = Clock::now();
  const auto points = korrin::DataImporter().extract(file);
  window.createPathOfPoints(dataset, *points);
  return secondsSince(start);
}

void BM_ImportAgainstInsertingThePointsAlone(benchmark::State& state) {
  Plant plant(0);
  auto* window = new tavlo::teach::DatasetsWindow;
  window->init(nullptr);
  const std::string small = plant.textFile(1000);
  const std::string large = plant.textFile(10000);
  const auto global = plant.global();
  double smallImport = 0;
  double largeImport = 0;
  double insert = 0;
  for (auto _ : state) {
    smallImport += importSeconds(*window, small, global);
    const double thisLarge = importSeconds(*window, large, global);
    largeImport += thisLarge;

    // The library's inserts of the same points into a path of their own.
    const auto points = korrin::DataImporter().extract(large);
    auto path = global->insertPath(korrin::NodePath::create());
    const auto start = Clock::now();
    for (int32_t i = 1; i <= points->count(); ++i)
      benchmark::DoNotOptimize(
          global->insertNode(points->itemAs<korrin::Node>(i), path->key(), nullptr));
    insert += secondsSince(start);
    state.SetIterationTime(thisLarge);
  }
  delete window;
  tavlo::bench::reportAgainstReference(state, 1e3, {"import_1e4_ms", largeImport},
                                       {"import_1e3_ms", smallImport}, "import_1e4_to_1e3");
  tavlo::bench::reportAgainstReference(state, 1e3, {"import_1e4_ms", largeImport},
                                       {"insert_1e4_ms", insert}, "import_to_insert");
}
// Every point is its own committed insert (each waits for the disk), as in the reference: one
// iteration is long enough.
BENCHMARK(BM_ImportAgainstInsertingThePointsAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_TeachTickOnALongPathAgainstTheInsertAlone(benchmark::State& state) {
  Plant plant(10000);
  auto* window = new tavlo::teach::DatasetsWindow;
  window->init(nullptr);
  const auto global = plant.global();
  const auto path = global->paths()->itemAs<korrin::NodePath>("1");
  window->tree().selectItem(window->tree().itemByKey("1path"));
  window->teachPathToggled(true);
  window->teachTimer().stop();  // the benchmark ticks itself
  const auto motor = std::dynamic_pointer_cast<korrin::MotorSimulation>(
      plant.fixture.library().library().linearSlides()->motors()->itemAs<korrin::IMotor>(1));
  double tick = 0;
  double insert = 0;
  int32_t x = 0;
  for (auto _ : state) {
    // The slide was pushed on.
    motor->setRealTimePosition(x += 7);
    auto start = Clock::now();
    window->teachTick();
    const double thisTick = secondsSince(start);
    tick += thisTick;

    auto alone = korrin::Node::create();
    alone->setAxis(1, 5000000 + x);
    start = Clock::now();
    benchmark::DoNotOptimize(global->insertNode(alone, path->key(), nullptr));
    insert += secondsSince(start);
    state.SetIterationTime(thisTick);
  }
  const bool taught = window->isTeaching();
  delete window;
  state.counters["points"] = path->count();
  state.counters["still_teaching"] = taught ? 1 : 0;
  tavlo::bench::reportAgainstReference(state, 1e3, {"tick_ms", tick}, {"insert_node_ms", insert},
                                       "tick_to_insert");
  const double n = static_cast<double>(state.iterations());
  if (n > 0) state.counters["tick_share_of_period"] = tick / n / 0.250;
}
BENCHMARK(BM_TeachTickOnALongPathAgainstTheInsertAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
