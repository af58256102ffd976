// The multi-motor program window's registrations, each against a reference in the same run:
// - the load of a window (its set-up, the seven script objects, 50 datasets of 200 points with
//   50 paths, each point and path a new object, and the three types) against the same number of
//   registrations made plainly on an engine with objects made beforehand. Goal: within 2 times.
// - Application.refreshMMPs of one changed point with five windows open, against one
//   registration of a point on an engine. Goal: a constant cost per window (the time per window
//   near that of one registration, the same with one window and with five).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "app/editors/multi_motor_program_form.h"
#include "app/shell/application.h"
#include "app/shell/program_threads.h"
#include "app/shell/threaded_window.h"
#include "bench/gui_bench_support.h"
#include "library/context/library.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node.h"
#include "library/motion/linear_slides.h"
#include "library/motion/path.h"
#include "library/motion/point.h"
#include "library/settings/sql_connection.h"
#include "platform/gui_thread_calls.h"
#include "platform/long_operation_gate.h"
#include "testsupport/shell_fixture.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;

constexpr int kDatasets = 50;
constexpr int kPointsPerDataset = 200;

// 50 datasets (the global one and 49 more), each with 200 free points and one path of two.
void fillPlant(const std::string& database) {
  const auto connection = korrin::sql::Connection::open(database);
  korrin::sql::Transaction transaction(*connection);
  auto dataset =
      connection->prepare("INSERT INTO Dataset (datasetKey, datasetName) VALUES (?1, ?2)");
  auto path = connection->prepare(
      "INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES (?1, ?2, 1, ?3)");
  auto node = connection->prepare(
      "INSERT INTO Node (nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey, "
      "orderNumber, speed, acceleration, mode) VALUES (?1, ?2, ?3, 0, 0, 0, 0, 0, 0, ?4, ?5, ?6, "
      "10, 10, 0)");
  for (int d = 1; d <= kDatasets; ++d) {
    if (d > 1) {
      dataset.reset();
      dataset.bindAll(d, "Set" + std::to_string(d)).run();
    }
    path.reset();
    path.bindAll(d, "Line" + std::to_string(d), d).run();
    for (int p = 1; p <= kPointsPerDataset; ++p) {
      node.reset();
      node.bindAll("P" + std::to_string(d) + "_" + std::to_string(p), p * 10, d * 10, 0, d, p)
          .run();
    }
    for (int p = 1; p <= 2; ++p) {
      node.reset();
      node.bindAll("L" + std::to_string(p), p * 100, 0, d, d, p).run();
    }
  }
  transaction.commit();
}

struct Plant {
  Plant() {
    fixture.setUpShellState();
    tavlo::openGuiThreadCalls();
    tavlo::prepareGuiThreadCalls();
    fillPlant(fixture.database());
    fixture.library().library().linearSlides()->databaseRelatedInit("data.mdb");
    program = fixture.file("programs/Bench.mmp");
    std::ofstream(program, std::ios::binary) << "Sub Main\r\nEnd Sub\r\n";
  }
  tavlo::testing::ShellFixture fixture;
  std::string program;
};

void BM_WindowLoadAgainstPlainRegistrations(benchmark::State& state) {
  Plant plant;
  double widgets = 0;
  double load = 0;
  double plain = 0;
  double plainMade = 0;
  size_t registrations = 0;
  for (auto _ : state) {
    // The window's widgets, then its load (set-up, registrations, the file).
    auto start = Clock::now();
    auto* form = new tavlo::editors::MultiMotorProgramForm;
    widgets += secondsSince(start);
    start = Clock::now();
    form->init(plant.program, false);
    const double thisLoad = secondsSince(start);
    load += thisLoad;
    const auto list = form->registrations();
    registrations = list.size();
    delete form;

    // The same prefixes on a bare engine, with objects of the same classes made beforehand.
    std::vector<std::shared_ptr<tavlo::Dispatch>> objects;
    objects.reserve(list.size());
    auto locator = tavlo::shell::shellState().serviceLocator;
    for (const auto& r : list) {
      if (r.className == "Point")
        objects.push_back(korrin::Point::create());
      else if (r.className == "Path")
        objects.push_back(korrin::Path::create());
      else if (r.className == "DataSet")
        objects.push_back(std::make_shared<korrin::DataSet>());
      else
        objects.push_back(locator->commands());
    }
    {
      tavlo::basic::Engine engine;
      start = Clock::now();
      for (size_t i = 0; i < list.size(); ++i)
        benchmark::DoNotOptimize(engine.addExtension(list[i].prefix, objects[i]));
      plain += secondsSince(start);
    }
    // The same, each object made as it is registered (as the window makes a new one for each).
    {
      tavlo::basic::Engine engine;
      start = Clock::now();
      for (size_t i = 0; i < list.size(); ++i) {
        std::shared_ptr<tavlo::Dispatch> object =
            list[i].className == "Point"  ? korrin::Point::create()
            : list[i].className == "Path" ? korrin::Path::create()
                                          : objects[i];
        benchmark::DoNotOptimize(engine.addExtension(list[i].prefix, std::move(object)));
      }
      plainMade += secondsSince(start);
    }
    state.SetIterationTime(thisLoad);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["registrations"] = static_cast<double>(registrations);
  state.counters["widgets_ms"] = 1e3 * widgets / n;
  tavlo::bench::reportAgainstReference(state, 1e3, {"load_ms", load}, {"plain_ms", plain},
                                       "load_to_plain");
  tavlo::bench::reportAgainstReference(state, 1e3, {"load_ms", load}, {"plain_made_ms", plainMade},
                                       "load_to_plain_made");
}
BENCHMARK(BM_WindowLoadAgainstPlainRegistrations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_RefreshOfOnePointAgainstOneRegistration(benchmark::State& state) {
  Plant plant;
  tavlo::editors::registerMultiMotorProgramWindow();
  constexpr int kRounds = 2000;
  auto application = std::make_shared<tavlo::shell::Application>();
  const auto global = plant.fixture.library().library().dataSets()->GLOBAL_DATASET();
  const auto node = global->nodes()->itemAs<korrin::Node>(1);
  const auto slides = plant.fixture.library().library().linearSlides();
  std::vector<std::shared_ptr<tavlo::shell::ThreadedWindow>> owners;
  double perWindowOne = 0;
  double perWindowFive = 0;
  double registration = 0;
  for (auto _ : state) {
    for (int windows : {1, 5}) {
      while (static_cast<int>(owners.size()) < windows) {
        auto owner = std::make_shared<tavlo::shell::ThreadedWindow>();
        owner->Initialize(application, plant.program, false, true);
        owners.push_back(owner);
      }
      const auto start = Clock::now();
      for (int i = 0; i < kRounds; ++i)
        application->refreshMMPs(global, nullptr, node);
      const double perWindow = secondsSince(start) / kRounds / windows;
      (windows == 1 ? perWindowOne : perWindowFive) += perWindow;
    }
    tavlo::basic::Engine engine;
    const auto start = Clock::now();
    for (int i = 0; i < kRounds; ++i)
      benchmark::DoNotOptimize(engine.addExtension(".Home.", slides->getPointFromNode(node)));
    registration += secondsSince(start) / kRounds;
    state.SetIterationTime(perWindowFive);
  }
  for (const auto& owner : owners)
    owner->unloadMMPForm();
  state.counters["per_window_1_us"] = 1e6 * perWindowOne / static_cast<double>(state.iterations());
  tavlo::bench::reportAgainstReference(state, 1e6, {"per_window_5_us", perWindowFive},
                                       {"registration_us", registration}, "ratio_5_to_reg");
}
BENCHMARK(BM_RefreshOfOnePointAgainstOneRegistration)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv, tavlo::bench::MainLoop::Running);
}
