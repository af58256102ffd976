// Running one program file from the command line.
#include "basic/runner.h"

#include <mutex>

namespace tavlo::basic {

namespace {

// Runs a program on an Engine and turns its outcome into an exit code. The order is load, setup,
// then either a check alone or listener, start and a polling wait; the final outcome is read only
// after wait reports the end. Output reaches the stream through this listener, whose mutex keeps
// lines whole and whose flush pushes each one out at once.
class StreamListener : public EngineListener {
 public:
  explicit StreamListener(std::ostream& out) : out_(out) {}
  void output(std::string_view line) override {
    std::lock_guard lock(mutex_);
    out_ << line << '\n';
    out_.flush();
  }

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace

int runProgramFile(const std::string& path, std::ostream& out, std::ostream& err,
                   const RunnerOptions& options) {
  Engine engine;
  std::string reason;
  if (!engine.loadFile(path, &reason)) {
    err << reason << '\n';
    return RunnerExit::CannotRead;
  }
  if (options.setup) options.setup(engine);
  auto reportCompileError = [&](const RunResult& r) {
    err << path << ':' << r.line << ':' << r.column << ": error: " << r.description << '\n';
    return RunnerExit::CompileError;
  };
  if (options.checkOnly) {
    if (const auto problem = engine.check()) return reportCompileError(*problem);
    return RunnerExit::Completed;
  }
  engine.setListener(std::make_shared<StreamListener>(out));
  if (!engine.start()) return reportCompileError(engine.lastResult());
  // No one is there to resume a program paused by a Stop statement: it ends there.
  int stopLine = 0;
  // Each 50 ms timeout gives a chance to look at the interrupt flag and the Stop line, neither of
  // which ends the wait by itself.
  while (!engine.wait(std::chrono::milliseconds(50))) {
    if (options.interrupt && options.interrupt->load()) engine.stop();
    // Only the first Stop line is kept, for the message after the loop.
    if (const int line = engine.stopLine(); line > 0 && stopLine == 0) {
      stopLine = line;
      engine.stop();
    }
  }
  const RunResult result = engine.lastResult();
  // The program may still have ended another way after the stop request, so the outcome is tested
  // too.
  if (stopLine > 0 && result.outcome == RunResult::Outcome::Stopped) {
    err << path << ':' << stopLine << ": Stop statement: program stopped\n";
    return RunnerExit::Stopped;
  }
  switch (result.outcome) {
    case RunResult::Outcome::RuntimeError:
      err << path << ':' << result.line << ": run-time error " << result.number << ": "
          << result.description << '\n';
      return RunnerExit::RuntimeError;
    case RunResult::Outcome::Stopped:
      err << path << ": stopped\n";
      return RunnerExit::Stopped;
    default:
      return RunnerExit::Completed;
  }
}

}  // namespace tavlo::basic
