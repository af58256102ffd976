// Motor-language compiler throughput: lines per second for programs of 1k, 10k and 100k lines,
// next to the time to merely read and split the same file in the same run; the same with the
// compiled file's layout and bytes written; and the growth of the time with ten times the input
// (linear when about 10, at most 12 allowed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/compiler/program_file.h"
#include "engine/compiler/program_scanner.h"
#include "engine/compiler/statement_checker.h"

namespace {

using Clock = std::chrono::steady_clock;

// A program of about the given number of lines, built from a block that uses every kind of
// statement: blocks, loops, switches, jumps, prints, assignments and comments.
std::string program(int64_t lines) {
  static constexpr const char* kBlock =
      "' block\n"
      "IF a==1\n"
      "  b=b+1\n"
      "ELSEIF a>2\n"
      "  PRINT(\"value \",a,#13)\n"
      "ELSE\n"
      "  P=1000 V=50000 A=2000 'move\n"
      "  G\n"
      "ENDIF\n"
      "WHILE c<10\n"
      "  c=c+1\n"
      "  IF c==5\n"
      "    BREAK\n"
      "  ENDIF\n"
      "LOOP\n"
      "SWITCH d CASE 1\n"
      "  al[3]=al[2]*2\n"
      "CASE 2\n"
      "  GOSUB1\n"
      "DEFAULT\n"
      "  OCHN(RS4,1,N,9600,1,8,C)\n"
      "ENDS\n";
  constexpr int64_t kBlockLines = 22;
  std::string text;
  for (int64_t n = 0; n + kBlockLines + 3 <= lines; n += kBlockLines)
    text += kBlock;
  return text + "END\nC1\nRETURN\n";
}

class ProgramFile {
 public:
  explicit ProgramFile(int64_t lines)
      : path_(std::filesystem::temp_directory_path() /
              ("tavlo_compiler_bench_" + std::to_string(lines) + ".smp")) {
    std::ofstream(path_, std::ios::binary) << program(lines);
  }
  ~ProgramFile() { std::filesystem::remove(path_); }
  std::string name() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double compileSeconds(dri::CProgramScanner& scanner, const std::string& file) {
  const auto start = Clock::now();
  scanner.compileFile(file);
  return seconds(Clock::now() - start);
}

double readAndSplitSeconds(const std::string& file) {
  const auto start = Clock::now();
  const std::string text = dri::readProgramFile(file);
  std::vector<dri::ProgramLine> lines;
  dri::splitLines(text, lines);
  benchmark::DoNotOptimize(lines.data());
  return seconds(Clock::now() - start);
}

// Compile of a program file against reading and splitting it.
void BM_CompileFile(benchmark::State& state) {
  const ProgramFile file(state.range(0));
  dri::CProgramScanner scanner;
  // One compile before measuring, so the first allocation of the lists is not counted.
  scanner.compileFile(file.name());
  double compile = 0;
  double split = 0;
  for (auto _ : state) {
    compile += compileSeconds(scanner, file.name());
    split += readAndSplitSeconds(file.name());
  }
  // Programs of 10k lines and more are too long for the compiled file's addresses: that one
  // error is expected.
  if (scanner.diagnostics().errors() > 1) state.SkipWithError("the program has errors");
  const double lines = static_cast<double>(scanner.lines().size()) * state.iterations();
  state.counters["lines_per_s"] = lines / compile;
  state.counters["read_split_lines_per_s"] = lines / split;
  state.counters["compile_vs_read_split"] = compile / split;
}
BENCHMARK(BM_CompileFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The compile and the compiled file of a program text, stage by stage. (The compiler refuses
// to write bodies above 64 KiB; the writer itself is measured here at every size.) Like the
// compiler, it keeps its lists from one compile to the next.
class StagedCompile {
 public:
  double seconds(const std::string& text, double& writeSeconds) {
    const auto start = Clock::now();
    lines_.clear();
    tokens_.clear();
    labels_.clear();
    diagnostics_.reset();
    const int32_t endLine = dri::splitLines(text, lines_);
    for (dri::ProgramLine& line : lines_)
      dri::tokenizeLine(line, tokens_, labels_);
    dri::StatementChecker(lines_, tokens_, labels_, diagnostics_, endLine).checkStatements();
    const auto checked = Clock::now();
    dri::ProgramLayout layout;
    dri::computeLayout(lines_, tokens_, labels_, layout);
    const std::string file = dri::programFileBytes(lines_, tokens_, labels_, layout);
    benchmark::DoNotOptimize(file.data());
    const auto end = Clock::now();
    writeSeconds = ::seconds(end - checked);
    return ::seconds(end - start);
  }

 private:
  std::vector<dri::ProgramLine> lines_;
  std::vector<dri::ProgramToken> tokens_;
  dri::LabelList labels_;
  dri::DiagnosticList diagnostics_;
};

void BM_CompileAndWrite(benchmark::State& state) {
  const std::string text = program(state.range(0));
  const auto lines = static_cast<double>(std::count(text.begin(), text.end(), '\n'));
  StagedCompile staged;
  double total = 0;
  double write = 0;
  staged.seconds(text, write);
  for (auto _ : state) {
    double w = 0;
    total += staged.seconds(text, w);
    write += w;
  }
  state.counters["lines_per_s"] = lines * state.iterations() / total;
  state.counters["write_share"] = write / total;
}
BENCHMARK(BM_CompileAndWrite)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The time of 10k and 100k lines against 1k and 10k lines, measured side by side: the compile of
// the file, and the compile with the compiled file written. The fastest of the runs counts, so
// other work on the machine does not bend the ratios.
void BM_CompileScaling(benchmark::State& state) {
  const ProgramFile small(1000);
  const ProgramFile medium(10000);
  const ProgramFile large(100000);
  const std::string texts[] = {program(1000), program(10000), program(100000)};
  dri::CProgramScanner scanner;
  StagedCompile staged;
  double compile[3] = {1e9, 1e9, 1e9};
  double written[3] = {1e9, 1e9, 1e9};
  for (auto _ : state) {
    compile[0] = std::min(compile[0], compileSeconds(scanner, small.name()));
    compile[1] = std::min(compile[1], compileSeconds(scanner, medium.name()));
    compile[2] = std::min(compile[2], compileSeconds(scanner, large.name()));
    for (int i = 0; i < 3; ++i) {
      double w = 0;
      written[i] = std::min(written[i], staged.seconds(texts[i], w));
    }
  }
  state.counters["x10_from_1k"] = compile[1] / compile[0];
  state.counters["x10_from_10k"] = compile[2] / compile[1];
  state.counters["written_x10_from_1k"] = written[1] / written[0];
  state.counters["written_x10_from_10k"] = written[2] / written[1];
  for (int i = 0; i < 2; ++i) {
    if (compile[i + 1] / compile[i] > 12 || written[i + 1] / written[i] > 12)
      state.SetLabel("FAILED: the time grows faster than linear");
  }
}
BENCHMARK(BM_CompileScaling)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace
