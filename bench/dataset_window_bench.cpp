// The dataset window, each against a reference in the same run:
// - refreshTree of 10^4 points with 8 axis items each (no motors), against
//   QTreeWidget::addTopLevelItems of the same number of items. Goal: within 3 times.
// - createNode appending a point to a linear path of 10^4 points (the view drawing nothing),
//   against DataSet::insertNode of the same point alone. Goal: within 2 times.
#include <benchmark/benchmark.h>

#include <QTreeWidget>
#include <memory>
#include <string>

#include "app/shell/shell_state.h"
#include "app/teach/dataset_tree.h"
#include "app/teach/datasets_window.h"
#include "bench/gui_bench_support.h"
#include "library/context/library.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/settings/sql_connection.h"
#include "testsupport/shell_fixture.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;

// Compares two operations of the dataset window with the least work each could do: rebuilding the
// tree against adding bare items, and creating a point through the window against inserting it
// into the dataset. Each benchmark plants its own settings file with 10^4 points, loads it and
// opens a window on it. Within a pass the window's operation runs first and its reference second,
// and only the first is given to the benchmark as the iteration time; the reference appears in the
// counters.
constexpr int kPoints = 10000;

// The global dataset with 10^4 points: its own ones, or those of the linear path "Long".
struct Plant {
  enum class Points { Own, OnAPath };
  explicit Plant(Points points) {
    // Path key 0 is written for points that belong to no path. The path row itself is inserted in
    // both cases and stays empty for Own.
    const int path = points == Points::OnAPath ? 1 : 0;
    fixture.setUpShellState();
    const auto connection = korrin::sql::Connection::open(fixture.database());
    // One transaction for all the rows spares a commit to disk per point.
    korrin::sql::Transaction transaction(*connection);
    connection->execute(
        "INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES "
        "(1, 'Long', 1, 1);");
    auto node = connection->prepare(
        "INSERT INTO Node (nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey, "
        "orderNumber, speed, acceleration, mode) VALUES (?1, ?2, ?3, 0, 0, 0, 0, 0, 0, ?4, 1, "
        "?5, 10, 10, 0)");
    for (int p = 1; p <= kPoints; ++p) {
      // SQLite refuses new bindings on a statement that has been stepped until it is reset.
      node.reset();
      node.bindAll("N" + std::to_string(p), p * 10, p * 20, path, p).run();
    }
    transaction.commit();
    // Loads the rows into the library, so it has to come after the commit.
    fixture.library().library().linearSlides()->databaseRelatedInit("data.mdb");
  }
  korrin::DataSets& dataSets() { return *fixture.library().library().dataSets(); }
  tavlo::testing::ShellFixture fixture;
};

void BM_RefreshTreeAgainstAddingItems(benchmark::State& state) {
  Plant plant(Plant::Points::Own);
  auto* window = new tavlo::teach::DatasetsWindow;
  window->init(nullptr);
  double refresh = 0;
  double plain = 0;
  int items = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    window->refreshTree();
    const double thisRefresh = secondsSince(start);
    refresh += thisRefresh;
    // The reference adds as many items as the refreshed tree reports, so the count is read before
    // it is built.
    items = window->tree().itemCount();

    QTreeWidget reference;
    QList<QTreeWidgetItem*> list;
    list.reserve(items);
    start = Clock::now();
    // Creating the items is timed as well as adding them, because a refresh has to create its own.
    // The widget then owns them, and its destruction at the end of the pass is not timed.
    for (int i = 0; i < items; ++i)
      list.push_back(new QTreeWidgetItem(QStringList{QString::number(i)}));
    reference.addTopLevelItems(list);
    plain += secondsSince(start);
    state.SetIterationTime(thisRefresh);
  }
  // Deleted here, while the plant whose data it shows is still alive.
  delete window;
  state.counters["items"] = items;
  tavlo::bench::reportAgainstReference(state, 1e3, {"refresh_ms", refresh}, {"add_items_ms", plain},
                                       "refresh_to_add_items");
}
BENCHMARK(BM_RefreshTreeAgainstAddingItems)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_AppendToALongPathAgainstTheInsertAlone(benchmark::State& state) {
  Plant plant(Plant::Points::OnAPath);
  auto* window = new tavlo::teach::DatasetsWindow;
  window->init(nullptr);
  const auto global = plant.dataSets().GLOBAL_DATASET();
  const auto path = global->paths()->itemAs<korrin::NodePath>("1");
  // Selects the path in the tree before the loop, whereas insertNode below is handed the path's
  // key directly.
  window->tree().selectItem(window->tree().itemByKey("1path"));
  double append = 0;
  double insert = 0;
  // Starts above the planted values, which end at 100,000, and rises before each use, so no two
  // points share a first coordinate: the first pass uses 1000001 and 1000002.
  int32_t x = 1000000;
  for (auto _ : state) {
    std::shared_ptr<korrin::Node> node = korrin::Node::create();
    node->setAxis(1, ++x);
    auto start = Clock::now();
    window->createNode(node, 0, nullptr, nullptr);
    const double thisAppend = secondsSince(start);
    append += thisAppend;

    auto alone = korrin::Node::create();
    alone->setAxis(1, ++x);
    start = Clock::now();
    benchmark::DoNotOptimize(global->insertNode(alone, path->key(), nullptr));
    insert += secondsSince(start);
    state.SetIterationTime(thisAppend);
  }
  delete window;
  // Read after the loop, so it includes points added during the run. The fixed 50 iterations limit
  // that growth to about 100 on 10,000.
  state.counters["points"] = path->count();
  tavlo::bench::reportAgainstReference(state, 1e3, {"create_node_ms", append},
                                       {"insert_node_ms", insert}, "create_to_insert");
}
BENCHMARK(BM_AppendToALongPathAgainstTheInsertAlone)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50);

}  // namespace

// Both benchmarks create widgets, which Qt permits only once an application object exists.
int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
