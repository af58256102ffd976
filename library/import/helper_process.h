// Runs one of the library's helper programs as a child process and collects what it writes,
// within a deadline. Readers of outside files whose parsing library cannot be trusted with a
// crafted file run there, so that a fault stays in the child.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korrin {

struct HelperOutcome {
  // The exit code when the program ended normally; none when it was killed by a signal, timed
  // out, wrote too much or could not be started.
  std::optional<int> exitCode;
  std::string output;
  bool timedOut = false;
  bool tooMuchOutput = false;
  // Set when the program could not be started at all.
  std::optional<std::string> startFailure;
};

// Starts program with the arguments (no shell: the arguments reach it as they are), its input
// empty and its errors discarded, and reads its standard output until it ends. A program that
// runs past the deadline or writes more than outputLimit bytes is killed.
HelperOutcome runHelperProgram(const std::string& program, const std::vector<std::string>& args,
                               std::chrono::milliseconds deadline, size_t outputLimit);

// The path of a helper program beside the library's own file (a build tree), else in the
// install's folder of helper programs (<prefix>/libexec/tavlo).
std::string helperProgramPath(const std::string& name);

}  // namespace korrin
