// The BCD editor with a program of 100 points on 8 simulated motors, each against a reference in
// the same run:
// - one accepted edit of a coordinate cell (store, generation, program view), against
//   ProgramData::generateBCD of the same points alone. Goal: within 2 times.
// - a fill of the table, against as many plain cells put into a table widget. Goal: within 3
//   times. A fill also writes the generated programs again, which takes far longer than the
//   cells: the reference is therefore the plain cells and ProgramData::generateBCD of the same
//   points together (the least a fill must do), each also reported on its own.
#include <benchmark/benchmark.h>

#include <QLineEdit>
#include <QTableWidget>

#include "app/editors/tests/bcd_editor_fixture.h"
#include "bench/gui_bench_support.h"
#include "library/script/program_data.h"

namespace {

using tavlo::bench::Clock;
using tavlo::bench::secondsSince;

constexpr int kPoints = 100;
constexpr int kMotors = 8;
constexpr const char* kCrumb = "50path.1paths.1dataset.root";

std::string plantSql() {
  std::string sql =
      "INSERT INTO Path (pathKey, pathName, pathType, datasetKey) VALUES "
      "(50, 'Hundred', 1, 1);";
  for (int i = 1; i <= kPoints; ++i)
    sql +=
        "INSERT INTO Node (nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey, "
        "orderNumber, speed, acceleration, mode) VALUES ('B" +
        std::to_string(i) + "', " + std::to_string(i * 100) + ", " + std::to_string(i * 200) +
        ", 1, 2, 3, 4, 5, 6, 50, 1, " + std::to_string(i) + ", 10, 10, 0);";
  return sql;
}

struct Editor {
  Editor()
      : fx({.virtualMotors = kMotors,
            .types = std::vector<int16_t>(kMotors, 1),
            .chain = nullptr,
            .sql = plantSql()}) {
    program = fx.write("hundred.bcd", std::string(kCrumb) + "\r\n");
    form = fx.open(program);
  }
  tavlo::testing::BcdEditorFixture fx;
  std::string program;
  tavlo::editors::BcdProgramForm* form = nullptr;
};

void BM_CellEditAgainstTheGeneration(benchmark::State& state) {
  Editor editor;
  auto* cellEditor = editor.fx.control<QLineEdit>("txtEditCell");
  korrin::ProgramData generation;
  const auto nodes = editor.fx.datasets().getNodesFromBreadCrumb(kCrumb);
  double edit = 0;
  double generate = 0;
  int value = 0;
  for (auto _ : state) {
    editor.fx.clickCell(50, 3);
    cellEditor->setText(QString::number(++value));
    auto start = Clock::now();
    const bool stored = editor.form->commitCellEdit(50, 3);
    const double thisEdit = secondsSince(start);
    edit += thisEdit;
    if (!stored) state.SkipWithError("the edit was refused");

    start = Clock::now();
    generation.generateBCD(nodes, editor.program, kPoints, 0, 0, 10, 10);
    generate += secondsSince(start);
    state.SetIterationTime(thisEdit);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"cell_edit_ms", edit},
                                       {"generate_ms", generate}, "edit_to_generate");
}
BENCHMARK(BM_CellEditAgainstTheGeneration)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

void BM_FillAgainstPlainCells(benchmark::State& state) {
  Editor editor;
  korrin::ProgramData generation;
  const auto nodes = editor.fx.datasets().getNodesFromBreadCrumb(kCrumb);
  double fill = 0;
  double generate = 0;
  double plain = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    editor.form->fill();
    const double thisFill = secondsSince(start);
    fill += thisFill;
    start = Clock::now();
    generation.generateBCD(nodes, editor.program, kPoints, 0, 0, 10, 10);
    generate += secondsSince(start);

    QTableWidget reference;
    const int columns = editor.fx.table().columnCount();
    start = Clock::now();
    reference.setColumnCount(columns);
    reference.setRowCount(kPoints);
    for (int r = 0; r < kPoints; ++r)
      for (int c = 0; c < columns; ++c)
        reference.setItem(r, c, new QTableWidgetItem(QString::number(r * c)));
    plain += secondsSince(start);
    state.SetIterationTime(thisFill);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["plain_cells_ms"] = plain / n * 1e3;
  state.counters["generate_ms"] = generate / n * 1e3;
  tavlo::bench::reportAgainstReference(state, 1e3, {"fill_ms", fill},
                                       {"cells_and_generate_ms", plain + generate},
                                       "fill_to_cells_and_generate");
}
BENCHMARK(BM_FillAgainstPlainCells)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
