// Program text with one very long line, each against a reference in the same run:
// - a multi-motor program whose text is one line of 5,000,000 characters, opened in the program
//   editor (file read, text shown and the window painted), against the same text in lines of
//   about 80 characters. Goal: the long line opens in under 1 s, and not much slower than the
//   lines ("ratio" near 1 or below).
// - a single-motor program of one 5,000,000-character line loaded, coloured and painted in the
//   single-motor editor's text view, against the same text in lines. Goal: the same.
// The work runs on the one GUI thread, so its times are that thread's CPU time: a loaded machine
// does not blur the ratios.
#include <benchmark/benchmark.h>

#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <fstream>
#include <string>

#include "app/editors/basic_editor.h"
#include "app/editors/code_view.h"
#include "app/editors/syntax_file.h"
#include "app/editors/view_colouring.h"
#include "bench/gui_bench_support.h"

namespace {

constexpr size_t kTextLength = 5'000'000;

// The CPU time of the calling thread, in seconds.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// kTextLength characters of statements, all on one line, or in lines of about 80 characters
// (a line feed in place of the blank after a statement).
std::string programText(const std::string& statement, bool lines) {
  std::string text;
  text.reserve(kTextLength + statement.size());
  size_t column = 0;
  while (text.size() < kTextLength) {
    text += statement;
    column += statement.size();
    if (lines && column >= 70) {
      text.back() = '\n';
      column = 0;
    }
  }
  text.resize(kTextLength);
  return text;
}

const std::string kBasicStatement =
    "a = a + 1: b = \"text\": Call Go(a, b): If a > 10 Then a = 0: ";
const std::string kMotorStatement = "MP A=100 V=32212 P=40000 G TWAIT a=a+1 ";

std::string writeFile(const QTemporaryDir& folder, const std::string& name,
                      const std::string& text) {
  const std::string path = folder.filePath(QString::fromStdString(name)).toStdString();
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Seconds of opening the file in a new program editor until its window is painted.
double openProgram(const std::string& file) {
  tavlo::editors::BasicEditor editor;
  editor.resize(900, 640);
  editor.show();
  QCoreApplication::processEvents();
  const double start = threadSeconds();
  editor.openFile(file);
  QCoreApplication::processEvents();
  editor.codeView().viewport()->repaint();
  return threadSeconds() - start;
}

void BM_OpenOneLineProgramAgainstLines(benchmark::State& state) {
  QTemporaryDir folder;
  const std::string oneLine = writeFile(folder, "one.mmp", programText(kBasicStatement, false));
  const std::string lines = writeFile(folder, "lines.mmp", programText(kBasicStatement, true));
  double oneLineSeconds = 0;
  double linesSeconds = 0;
  for (auto _ : state) {
    linesSeconds += openProgram(lines);
    const double opened = openProgram(oneLine);
    oneLineSeconds += opened;
    state.SetIterationTime(opened);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"one_line_ms", oneLineSeconds},
                                       {"lines_ms", linesSeconds}, "ratio");
}
BENCHMARK(BM_OpenOneLineProgramAgainstLines)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

// Seconds of loading the file into a new single-motor text view, colouring it and painting it.
double loadMotorProgram(const std::string& file) {
  tavlo::editors::CodeView view;
  view.resize(900, 640);
  view.show();
  QCoreApplication::processEvents();
  const double start = threadSeconds();
  view.loadPlainText(file);
  tavlo::editors::highlightAll(view);
  QCoreApplication::processEvents();
  view.viewport()->repaint();
  return threadSeconds() - start;
}

void BM_LoadOneLineMotorProgramAgainstLines(benchmark::State& state) {
  tavlo::editors::loadSyntaxFile(QCoreApplication::applicationDirPath().toStdString() +
                                 "/data/smp_syntax.txt");
  QTemporaryDir folder;
  const std::string oneLine = writeFile(folder, "one_1.smp", programText(kMotorStatement, false));
  const std::string lines = writeFile(folder, "lines_1.smp", programText(kMotorStatement, true));
  double oneLineSeconds = 0;
  double linesSeconds = 0;
  for (auto _ : state) {
    linesSeconds += loadMotorProgram(lines);
    const double loaded = loadMotorProgram(oneLine);
    oneLineSeconds += loaded;
    state.SetIterationTime(loaded);
  }
  tavlo::bench::reportAgainstReference(state, 1e3, {"one_line_ms", oneLineSeconds},
                                       {"lines_ms", linesSeconds}, "ratio");
}
BENCHMARK(BM_LoadOneLineMotorProgramAgainstLines)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
