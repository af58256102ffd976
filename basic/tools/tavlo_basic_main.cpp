// tavlo-basic: runs a multi-motor program file, Debug.Print to standard output and errors with
// their line to standard error. "--check" only compiles. Ctrl+C stops the program.
#include <csignal>
#include <cstring>
#include <iostream>

#include "basic/runner.h"

namespace {

std::atomic<bool> interrupted{false};

void onInterrupt(int) {
  interrupted.store(true);
}

}  // namespace

int main(int argc, char** argv) {
  tavlo::basic::RunnerOptions options;
  const char* path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--check") == 0) {
      options.checkOnly = true;
    } else if (!path && argv[i][0] != '-') {
      path = argv[i];
    } else {
      path = nullptr;
      break;
    }
  }
  if (!path) {
    std::cerr << "usage: tavlo-basic [--check] FILE\n";
    return 64;
  }
  std::signal(SIGINT, onInterrupt);
  options.interrupt = &interrupted;
  return tavlo::basic::runProgramFile(path, std::cout, std::cerr, options);
}
