// Keyword colouring, each against a reference in the same run, with the shipped colouring file:
// - highlightAll of a 32,767-character and of a 1 MiB program, each against loading the same
//   text into the same view. Goal: the 1 MiB ratio within 1.5 times the 32 K one (linear:
//   "growth" at most 1.5).
// - highlightAtCaret in the middle of a 1 MiB program against a 1 KiB one. Goal: within 2 times
//   (a keystroke's cost does not grow with the text).
// The work runs on the one GUI thread, so its times are that thread's CPU time: a loaded machine
// does not blur the ratios.
#include <benchmark/benchmark.h>

#include <time.h>

#include <QCoreApplication>
#include <QString>

#include "app/editors/code_view.h"
#include "app/editors/syntax_file.h"
#include "app/editors/view_colouring.h"
#include "bench/gui_bench_support.h"

namespace {

// The CPU time of the calling thread, in seconds.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A program of about `size` characters in the motors' language: moves, waits, conditions,
// output and comments, line after line.
QString programText(qsizetype size) {
  static const char* const lines[] = {
      "' Move to the next place of the pallet and wait until it is reached.",
      "MP                ' position mode",
      "A=100 V=32212 P=40000",
      "G TWAIT",
      "IF I1==1",
      "  PRINT(\"place \",a,#13)",
      "  a=a+1 P=a*4000 G TWAIT",
      "ELSE",
      "  O1=1 WAIT=100 O1=0",
      "ENDIF",
      "GOSUB20",
  };
  QString text;
  text.reserve(size + 100);
  for (size_t i = 0; text.size() < size; ++i)
    text += QString::fromLatin1(lines[i % std::size(lines)]) + u'\n';
  text.truncate(size);
  return text;
}

void loadTables() {
  tavlo::editors::loadSyntaxFile(QCoreApplication::applicationDirPath().toStdString() +
                                 "/data/smp_syntax.txt");
}

// Seconds of loading the text and of colouring it, summed over `rounds`.
std::pair<double, double> loadAndColour(tavlo::editors::CodeView& view, const QString& text,
                                        int rounds) {
  double load = 0;
  double colour = 0;
  for (int i = 0; i < rounds; ++i) {
    double start = threadSeconds();
    view.setPlainText(text);
    load += threadSeconds() - start;
    start = threadSeconds();
    tavlo::editors::highlightAll(view);
    colour += threadSeconds() - start;
  }
  return {load, colour};
}

void BM_HighlightAllAgainstLoading(benchmark::State& state) {
  loadTables();
  tavlo::editors::CodeView view;
  view.resize(760, 560);
  const QString small = programText(32767);
  const QString large = programText(1 << 20);
  double smallLoad = 0, smallColour = 0, largeLoad = 0, largeColour = 0;
  for (auto _ : state) {
    const auto [sl, sc] = loadAndColour(view, small, 8);
    const auto [ll, lc] = loadAndColour(view, large, 2);
    smallLoad += sl / 8;
    smallColour += sc / 8;
    largeLoad += ll / 2;
    largeColour += lc / 2;
    state.SetIterationTime(lc / 2);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["load_32k_ms"] = 1e3 * smallLoad / n;
  state.counters["colour_32k_ms"] = 1e3 * smallColour / n;
  state.counters["load_1m_ms"] = 1e3 * largeLoad / n;
  state.counters["colour_1m_ms"] = 1e3 * largeColour / n;
  const double smallRatio = smallColour / smallLoad;
  const double largeRatio = largeColour / largeLoad;
  state.counters["ratio_32k"] = smallRatio;
  state.counters["ratio_1m"] = largeRatio;
  state.counters["growth"] = largeRatio / smallRatio;
}
BENCHMARK(BM_HighlightAllAgainstLoading)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Seconds of one colouring at the caret in the middle of the text.
double colourAtCaret(tavlo::editors::CodeView& view, const QString& text, int rounds) {
  view.setPlainText(text);
  QTextCursor caret = view.textCursor();
  caret.setPosition(static_cast<int>(text.size() / 2));
  view.setTextCursor(caret);
  view.document()->clearUndoRedoStacks();
  const double start = threadSeconds();
  for (int i = 0; i < rounds; ++i)
    tavlo::editors::highlightAtCaret(view);
  return (threadSeconds() - start) / rounds;
}

void BM_HighlightAtCaretLargeAgainstSmall(benchmark::State& state) {
  loadTables();
  tavlo::editors::CodeView view;
  view.resize(760, 560);
  const QString small = programText(1024);
  const QString large = programText(1 << 20);
  double smallKey = 0;
  double largeKey = 0;
  for (auto _ : state) {
    smallKey += colourAtCaret(view, small, 2000);
    const double key = colourAtCaret(view, large, 2000);
    largeKey += key;
    state.SetIterationTime(key);
  }
  tavlo::bench::reportAgainstReference(state, 1e6, {"key_1m_us", largeKey}, {"key_1k_us", smallKey},
                                       "ratio_1m_to_1k");
}
BENCHMARK(BM_HighlightAtCaretLargeAgainstSmall)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return tavlo::bench::runOffscreenBenchmarks(argc, argv);
}
