// Runs a helper program as a child process and collects what it writes, within a deadline and
// bounds of memory and processor time. Readers of outside files whose parsing library cannot be
// trusted with a crafted file run there, so that a fault stays in the child.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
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

// What a helper program may take.
struct HelperLimits {
  // From its start to its end: past it, the program is killed. Its processor time is bounded by
  // as many seconds (rounded up), which also ends a program that outlives the process that
  // started it.
  std::chrono::milliseconds deadline;
  // Bytes of output: one more and the program is killed.
  size_t outputBytes;
  // Bytes of address space (not in the sanitizer builds: see helperMemoryIsLimited). An
  // allocation beyond it fails in the program.
  uint64_t memoryBytes;
};

struct HelperOutcome {
  // How the program ended when it ended by itself: its exit code, or the signal that ended it.
  // Neither when it timed out, wrote too much (it was killed then) or could not be started.
  std::optional<int> exitCode;
  std::optional<int> signal;
  std::string output;
  // It ran past the deadline or used up its processor time.
  bool timedOut = false;
  bool tooMuchOutput = false;
  std::optional<HelperStartFailure> startFailure;
};

// Starts program with the arguments (no shell: the arguments reach it as they are), its input
// the given descriptor (none: /dev/null), its errors discarded and no other descriptor of this
// process, its limits of memory and processor time in force and core files off before it runs, and
// reads its standard output until it ends. A program that runs past the deadline (also after
// closing its output) or writes more than the limit is killed. The program is always waited for
// before this returns, and killed first when this ends by an exception.
HelperOutcome runHelperProgram(const std::string& program, const std::vector<std::string>& args,
                               std::optional<int> input, const HelperLimits& limits);

// Whether HelperLimits::memoryBytes is put in force. Not in the sanitizer builds: their programs
// reserve terabytes of address space for the sanitizer's shadow memory at start, which a limit of
// the address space (or of the data segment, which counts those mappings too) makes fail.
bool helperMemoryIsLimited();

}  // namespace tavlo
