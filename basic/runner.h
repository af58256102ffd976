// The command-line runner's core: runs one program file with Debug.Print to an output stream
// and errors, with their line, to an error stream. A Stop statement ends the run (exit code
// Stopped) with a message naming its line. Tests call it with objects of their own
// registered through the setup callback.
#pragma once

#include <atomic>
#include <functional>
#include <ostream>
#include <string>

#include "basic/engine.h"

namespace tavlo::basic {

// Exit codes of the runner.
namespace RunnerExit {
inline constexpr int Completed = 0;
inline constexpr int RuntimeError = 1;
inline constexpr int CompileError = 2;
inline constexpr int CannotRead = 3;
inline constexpr int Stopped = 4;
}  // namespace RunnerExit

struct RunnerOptions {
  bool checkOnly = false;                        // compile, do not run
  std::function<void(Engine&)> setup;            // registrations before the run
  const std::atomic<bool>* interrupt = nullptr;  // set from outside to stop the program
};

int runProgramFile(const std::string& path, std::ostream& out, std::ostream& err,
                   const RunnerOptions& options = {});

}  // namespace tavlo::basic
