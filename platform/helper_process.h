// Runs a helper program as a child process and collects what it writes, within a deadline.
// Readers of outside files whose parsing library cannot be trusted with a crafted file run
// there, so that a fault stays in the child.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {

// Why a helper program could not be run at all.
struct HelperStartFailure {
  enum class Step {
    // The pipe for its output could not be made (the process is out of descriptors or memory).
    Pipe,
    // The program could not be started (missing, not executable).
    Spawn,
  };
  Step step;
  // The errno value that says why.
  int error;
};

struct HelperOutcome {
  // How the program ended when it ended by itself: its exit code, or the signal that ended it.
  // Neither when it timed out, wrote too much (it was killed then) or could not be started.
  std::optional<int> exitCode;
  std::optional<int> signal;
  std::string output;
  bool timedOut = false;
  bool tooMuchOutput = false;
  std::optional<HelperStartFailure> startFailure;
};

// Starts program with the arguments (no shell: the arguments reach it as they are), its input
// the given descriptor (none: /dev/null) and its errors discarded, and reads its standard output
// until it ends. A program that runs past the deadline or writes more than outputLimit bytes is
// killed. The program is always waited for before this returns.
HelperOutcome runHelperProgram(const std::string& program, const std::vector<std::string>& args,
                               std::optional<int> input, std::chrono::milliseconds deadline,
                               size_t outputLimit);

}  // namespace tavlo
