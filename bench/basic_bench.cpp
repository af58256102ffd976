// The Basic engine against lua5.4 and python3 on the same seven programs (a numeric loop of
// 10^7 iterations, recursive Fibonacci of 27, string building, an array sort, Variant arrays
// and a keyed Collection, the text functions on a growing text, and a keyed Collection used as a
// queue: 40,000 keyed adds, reads and removals from the front), measured in the same run. Each
// interpreter's own run time is taken: the engine's from start to end of the run, the others' as
// the programs report it (process start-up left out). The summary gives the ratios and each
// program's goal: faster than python3 and within twice lua5.4; recursive Fibonacci (the cost
// of a procedure call) within 1.2 times lua5.4, the numeric loop and the sort at or below
// lua5.4; for the queue within twice lua5.4 (python3's dict is the reference's own ordered keyed
// table).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <locale>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "basic/engine.h"
#include "platform/number_text.h"
#include "testsupport/source_paths.h"

namespace {

// Each program and its goal: at most `timesLua` the time of lua5.4, and faster than python3 when
// `beatPython`.
struct Goal {
  const char* program;
  double timesLua;
  bool beatPython;
};
const Goal kPrograms[] = {{"loop", 1.0, true},  {"fib", 1.2, true},      {"strings", 2.0, true},
                          {"sort", 1.0, true},  {"variants", 2.0, true}, {"textfuncs", 2.0, true},
                          {"keyed", 2.0, false}};

std::string programPath(const std::string& name, const std::string& extension) {
  return std::string(TAVLO_BASIC_BENCH_PROGRAMS) + "/" + name + "." + extension;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The printed result as words, so "0  999997 " and "0\t999997" compare equal.
std::string words(const std::string& text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word)
    out += (out.empty() ? "" : " ") + word;
  return out;
}

// Best time (seconds) and printed result per interpreter and program.
std::mutex resultsMutex;
std::map<std::pair<std::string, std::string>, double> bestTimes;
std::map<std::pair<std::string, std::string>, std::string> outputs;

void record(const std::string& interpreter, const std::string& program, double seconds,
            const std::string& output) {
  std::lock_guard lock(resultsMutex);
  const auto key = std::make_pair(interpreter, program);
  const auto it = bestTimes.find(key);
  if (it == bestTimes.end() || seconds < it->second) bestTimes[key] = seconds;
  outputs[key] = words(output);
}

class CollectingListener : public tavlo::basic::EngineListener {
 public:
  void output(std::string_view line) override {
    std::lock_guard lock(mutex_);
    text_ += std::string(line) + "\n";
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

void runBasic(benchmark::State& state, const std::string& program) {
  const std::string source = readFile(programPath(program, "bas"));
  if (source.empty()) {
    state.SkipWithError("program file missing");
    return;
  }
  for (auto _ : state) {
    tavlo::basic::Engine engine;
    auto listener = std::make_shared<CollectingListener>();
    engine.setListener(listener);
    engine.setSource(source);
    const auto start = std::chrono::steady_clock::now();
    if (!engine.start()) {
      state.SkipWithError(("does not compile: " + engine.lastResult().description).c_str());
      return;
    }
    engine.wait(std::chrono::minutes(5));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (engine.lastResult().outcome != tavlo::basic::RunResult::Outcome::Completed) {
      state.SkipWithError(("run failed: " + engine.lastResult().description).c_str());
      return;
    }
    state.SetIterationTime(seconds);
    record("basic", program, seconds, listener->text());
  }
}

// Runs an outside interpreter; its program prints the result on stdout and "elapsed <s>" on
// stderr.
void runOutside(benchmark::State& state, const std::string& interpreter, const std::string& command,
                const std::string& extension, const std::string& program) {
  const std::string path = programPath(program, extension);
  for (auto _ : state) {
    const std::string errFile = "/tmp/tavlo_basic_bench_" + std::to_string(::getpid()) + ".err";
    const std::string line = command + " '" + path + "' 2>'" + errFile + "'";
    FILE* pipe = ::popen(line.c_str(), "r");
    if (!pipe) {
      state.SkipWithError("cannot start the interpreter");
      return;
    }
    std::string out;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
      out.append(buffer, n);
    const int status = ::pclose(pipe);
    const std::string err = readFile(errFile);
    std::remove(errFile.c_str());
    const size_t at = err.find("elapsed ");
    if (status != 0 || at == std::string::npos) {
      state.SkipWithError((interpreter + " failed: " + err).c_str());
      return;
    }
    const size_t from = at + 8;
    const double seconds =
        tavlo::parseDecimal(err.substr(from, err.find_first_of(" \r\n", from) - from)).value_or(-1);
    if (seconds < 0) {
      state.SkipWithError((interpreter + " printed no time: " + err).c_str());
      return;
    }
    state.SetIterationTime(seconds);
    record(interpreter, program, seconds, out);
  }
}

void printSummary() {
  std::printf("\nBest run times and ratios\n");
  std::printf("%-9s %10s %10s %10s %10s %10s  %s\n", "program", "basic s", "lua s", "python s",
              "basic/lua", "basic/py", "goal");
  for (const Goal& goal : kPrograms) {
    const char* program = goal.program;
    const auto get = [&](const char* who) {
      const auto it = bestTimes.find({who, program});
      return it == bestTimes.end() ? -1.0 : it->second;
    };
    const double b = get("basic"), l = get("lua"), p = get("python");
    const bool sameOutput = outputs[{"basic", program}] == outputs[{"lua", program}] &&
                            outputs[{"basic", program}] == outputs[{"python", program}];
    const bool met =
        b > 0 && l > 0 && p > 0 && (!goal.beatPython || b < p) && b <= goal.timesLua * l;
    const auto fixed = [](double value, int decimals) {
      std::ostringstream text;
      text.imbue(std::locale::classic());
      text << std::fixed << std::setprecision(decimals) << std::setw(10) << value;
      return text.str();
    };
    std::ostringstream target;
    target.imbue(std::locale::classic());
    target << "<= " << goal.timesLua << " x lua" << (goal.beatPython ? ", < python" : "");
    std::printf("%-9s %s %s %s %s %s  %s: %s%s\n", program, fixed(b, 4).c_str(),
                fixed(l, 4).c_str(), fixed(p, 4).c_str(), fixed(l > 0 ? b / l : 0.0, 2).c_str(),
                fixed(p > 0 ? b / p : 0.0, 2).c_str(), target.str().c_str(),
                met ? "met" : "NOT MET", sameOutput ? "" : " (outputs differ)");
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const Goal& goal : kPrograms) {
    const std::string name(goal.program);
    benchmark::RegisterBenchmark(("Basic/" + name).c_str(),
                                 [name](benchmark::State& s) { runBasic(s, name); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark(
        ("Lua/" + name).c_str(),
        [name](benchmark::State& s) { runOutside(s, "lua", "lua5.4", "lua", name); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    benchmark::RegisterBenchmark(
        ("Python/" + name).c_str(),
        [name](benchmark::State& s) { runOutside(s, "python", "/usr/bin/python3", "py", name); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printSummary();
  return 0;
}
