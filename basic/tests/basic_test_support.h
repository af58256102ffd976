// Test helpers: running a program text on an engine and collecting its Debug.Print output and
// its result, with a bounded wait.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "basic/engine.h"

namespace tavlo::testing {

// Collects output lines and events of an engine.
class RecordingListener : public basic::EngineListener {
 public:
  void begin() override { add("begin"); }
  void end(const basic::RunResult&) override { add("end"); }
  void paused() override { add("paused"); }
  void resumed() override { add("resumed"); }
  void output(std::string_view line) override {
    std::lock_guard lock(mutex_);
    output_ += std::string(line) + "\n";
  }
  std::string output() const {
    std::lock_guard lock(mutex_);
    return output_;
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  void add(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
  }

 private:
  mutable std::mutex mutex_;
  std::string output_;
  std::vector<std::string> events_;
};

struct ProgramRun {
  basic::RunResult result;
  std::string output;
};

// Runs a program to its end (at most 20 seconds) and returns its output and result.
inline ProgramRun runProgram(const std::string& source,
                             const std::function<void(basic::Engine&)>& setup = {}) {
  basic::Engine engine;
  auto listener = std::make_shared<RecordingListener>();
  engine.setListener(listener);
  engine.setSource(source);
  if (setup) setup(engine);
  ProgramRun run;
  if (!engine.start()) {
    run.result = engine.lastResult();
    return run;
  }
  if (!engine.wait(std::chrono::seconds(20))) {
    engine.stop();
    engine.wait(std::chrono::seconds(20));
    run.result.outcome = basic::RunResult::Outcome::None;
    run.result.description = "timed out";
    return run;
  }
  run.result = engine.lastResult();
  run.output = listener->output();
  return run;
}

// Output of a program that must complete; a failure message otherwise.
inline std::string outputOf(const std::string& source,
                            const std::function<void(basic::Engine&)>& setup = {}) {
  const ProgramRun run = runProgram(source, setup);
  if (run.result.outcome != basic::RunResult::Outcome::Completed) {
    return "<failed line " + std::to_string(run.result.line) + ":" +
           std::to_string(run.result.column) + " #" + std::to_string(run.result.number) + " " +
           run.result.description + ">";
  }
  return run.output;
}

// The output, followed by "error N line L" when the run failed or "compile error L:C: text"
// when the program did not compile.
inline std::string transcript(const std::string& source,
                              const std::function<void(basic::Engine&)>& setup = {}) {
  const ProgramRun run = runProgram(source, setup);
  using Outcome = basic::RunResult::Outcome;
  switch (run.result.outcome) {
    case Outcome::Completed:
      return run.output;
    case Outcome::RuntimeError:
      return run.output + "error " + std::to_string(run.result.number) + " line " +
             std::to_string(run.result.line) + "\n";
    case Outcome::CompileError:
      return "compile error " + std::to_string(run.result.line) + ":" +
             std::to_string(run.result.column) + ": " + run.result.description + "\n";
    default:
      return run.output + "<" + run.result.description + ">\n";
  }
}

// Prints a value with its type: "Integer 5", "String ab", "Null".
inline const char* const kShowPrelude =
    "Sub Show(v As Variant)\n"
    "  If IsNull(v) Then\n"
    "    Debug.Print \"Null\"\n"
    "  ElseIf IsObject(v) Then\n"
    "    Debug.Print \"Object \" & TypeName(v)\n"
    "  Else\n"
    "    Debug.Print TypeName(v) & \" \" & CStr(v)\n"
    "  End If\n"
    "End Sub\n";

// A program of the Show procedure and a Sub Main with the given body.
inline std::string showProgram(const std::string& body) {
  return std::string(kShowPrelude) + "Sub Main()\n" + body + "\nEnd Sub\n";
}

// Wraps statements in Sub Main.
inline std::string mainWith(const std::string& body) {
  return "Sub Main()\n" + body + "\nEnd Sub\n";
}

}  // namespace tavlo::testing
