// The main window's import and the teach tick of the dataset window, each against a reference in
// the same run:
// - importing a text file of 10^3 and of 10^4 points (reading it and adding the new path with its
//   points to the open window): 10^4 points within a second, the time per point flat (ratio of
//   the two imports at most 12 for ten times the points), and against the database writing the
//   same rows in one transaction.
// - one teach tick appending the motors' positions to a linear path of 10^4 points, against
//   DataSet::insertNode of that point alone (goal: within 3 times), and against the 250 ms tick.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

// Takes the paths the import made out of the dataset and the window again (not timed), so that
// every iteration starts from the same tree and view.
void removeImportedPaths(tavlo::teach::DatasetsWindow& window, korrin::DataSet& dataset,
                         int32_t pathsBefore) {
  while (dataset.paths()->count() > pathsBefore) {
    const auto path = dataset.paths()->itemAs<korrin::NodePath>(dataset.paths()->count());
    window.tree().removeItem(window.tree().itemByKey(QStringLiteral("%1path").arg(path->key())));
    dataset.deletePath(path);
  }
}

// The rows of the points as the store writes them (a row, then its name), in one transaction
// with statements prepared once: the database's own work, the floor of any import.
double rowsAloneSeconds(const std::string& database, const tavlo::Collection& points) {
  const auto connection = korrin::sql::Connection::open(database);
  const auto start = Clock::now();
  korrin::sql::Transaction transaction(*connection);
  connection->execute("INSERT INTO Path (pathName, pathType, datasetKey) VALUES ('rows', 1, 1)");
  const int64_t pathKey = connection->lastInsertKey();
  auto row = connection->prepare(
      "INSERT INTO Node (p1, p2, p3, p4, p5, p6, p7, p8, orderNumber, pathKey, datasetKey, "
      "speed, acceleration, mode) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 1, 10, 10, 0)");
  auto name = connection->prepare("UPDATE Node SET nodeName = ?1 WHERE nodeKey = ?2");
  for (int32_t i = 1; i <= points.count(); ++i) {
    const auto node = points.itemAs<korrin::Node>(i);
    row.reset();
    for (int16_t axis = 1; axis <= korrin::Node::kAxisCount; ++axis)
      row.bind(axis, node->axis(axis));
    row.bind(9, static_cast<int64_t>(i)).bind(10, pathKey).run();
    const int64_t key = connection->lastInsertKey();
    name.reset();
    name.bindAll("Point" + std::to_string(key), key).run();
  }
  transaction.commit();
  const double seconds = secondsSince(start);
  korrin::sql::Transaction undo(*connection);
  connection->prepare("DELETE FROM Node WHERE pathKey = ?1").bindAll(pathKey).run();
  connection->prepare("DELETE FROM Path WHERE pathKey = ?1").bindAll(pathKey).run();
  undo.commit();
  return seconds;
}

// Goals: 10^4 points imported in under a second (import_1e4_ms), the time per point flat
// (import_1e4_to_1e3 at most 12); import_to_rows shows how far the import is from the database's
// own work for the same rows, store_1e4_ms the library's share (the path and its rows stored).
void BM_ImportOfATextFileAsANewPath(benchmark::State& state) {
  Plant plant(0);
  auto* window = new tavlo::teach::DatasetsWindow;
  window->init(nullptr);
  const std::string small = plant.textFile(1000);
  const std::string large = plant.textFile(10000);
  const auto global = plant.global();
  const auto largePoints = korrin::DataImporter().extract(large);
  const int32_t pathsBefore = global->paths()->count();
  double smallImport = 0;
  double largeImport = 0;
  double store = 0;
  double rows = 0;
  for (auto _ : state) {
    smallImport += importSeconds(*window, small, global);
    const double thisLarge = importSeconds(*window, large, global);
    largeImport += thisLarge;
    removeImportedPaths(*window, *global, pathsBefore);

    std::vector<std::shared_ptr<korrin::Node>> nodes;
    for (int32_t i = 1; i <= largePoints->count(); ++i)
      nodes.push_back(largePoints->itemAs<korrin::Node>(i)->clone(true));
    const auto start = Clock::now();
    benchmark::DoNotOptimize(global->insertPathWithNodes(korrin::NodePath::create(), nodes));
    store += secondsSince(start);
    global->deletePath(global->paths()->itemAs<korrin::NodePath>(global->paths()->count()));

    rows += rowsAloneSeconds(plant.fixture.database(), *largePoints);
    state.SetIterationTime(thisLarge);
  }
  delete window;
  tavlo::bench::reportAgainstReference(state, 1e3, {"import_1e4_ms", largeImport},
                                       {"import_1e3_ms", smallImport}, "import_1e4_to_1e3");
  tavlo::bench::reportAgainstReference(state, 1e3, {"import_1e4_ms", largeImport},
                                       {"rows_1e4_ms", rows}, "import_to_rows");
  tavlo::bench::reportAgainstReference(state, 1e3, {"store_1e4_ms", store}, {"rows_1e4_ms", rows},
                                       "store_to_rows");
}
BENCHMARK(BM_ImportOfATextFileAsANewPath)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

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
