// Motor-language compiler throughput: lines per second for programs of 1k, 10k and 100k lines,
// next to the time to merely read and split the same file in the same run, and the growth of
// the compile time with ten times the input (linear when about 10, at most 12 allowed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/compiler/program_scanner.h"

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
  double compile = 0;
  double split = 0;
  for (auto _ : state) {
    compile += compileSeconds(scanner, file.name());
    split += readAndSplitSeconds(file.name());
  }
  if (scanner.diagnostics().errors() != 0) state.SkipWithError("the program has errors");
  const double lines = static_cast<double>(scanner.lines().size()) * state.iterations();
  state.counters["lines_per_s"] = lines / compile;
  state.counters["read_split_lines_per_s"] = lines / split;
  state.counters["compile_vs_read_split"] = compile / split;
}
BENCHMARK(BM_CompileFile)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The compile time of 10k and 100k lines against 1k and 10k lines, measured side by side. The
// fastest of the runs counts, so other work on the machine does not bend the ratios.
void BM_CompileScaling(benchmark::State& state) {
  const ProgramFile small(1000);
  const ProgramFile medium(10000);
  const ProgramFile large(100000);
  dri::CProgramScanner scanner;
  double t1 = 1e9;
  double t10 = 1e9;
  double t100 = 1e9;
  for (auto _ : state) {
    t1 = std::min(t1, compileSeconds(scanner, small.name()));
    t10 = std::min(t10, compileSeconds(scanner, medium.name()));
    t100 = std::min(t100, compileSeconds(scanner, large.name()));
  }
  state.counters["x10_from_1k"] = t10 / t1;
  state.counters["x10_from_10k"] = t100 / t10;
  if (t100 / t10 > 12 || t10 / t1 > 12)
    state.SkipWithError("compile time grows faster than linear");
}
BENCHMARK(BM_CompileScaling)->Unit(benchmark::kMillisecond);

}  // namespace
