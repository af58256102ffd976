// The start of the main program on the GUI thread (Main) and the run around it: Main makes the
// program folder current, sets up the shell state, puts up the process marker and starts
// interactively (keyword colouring file, splash, login, Application) or in batch mode; then the
// program's events run until the main window ends the program. A failed start logs
// "Error starting the application -> " and ends with a non-zero status; cancelling the login
// ends with 0.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/shell/program_run.h"

namespace tavlo::program {

struct ProgramOptions {
  // The application folder (the program folder of the running library).
  std::string applicationFolder;
  // The command line after the window system's own options were taken out.
  std::vector<std::string> arguments;
  // How long the splash window stays before the login.
  std::chrono::milliseconds splashDuration{2000};
};

// Runs the program on the GUI thread: Main, then the events until the program ends. Returns the
// exit status (shell/program_run.h). Windows left over when it returns are deleted. Meanwhile a
// stop signal (SIGTERM, SIGINT, SIGHUP; shell/stop_signals.h) is logged and ends the run as the
// main window's Stop and its closing do (programs and motors stopped, the chain left at 9600 baud),
// with the status 128 + the signal's number; a second signal ends the process at once.
int runProgram(const ProgramOptions& options);

// The command-line words: the arguments joined by blanks and split at every blank; an empty
// command line gives no word.
std::vector<std::string> commandLineWords(const std::vector<std::string>& arguments);

// The caption of the process marker of a process: "RudezezirAzozProcessWindow" and the id.
std::string processMarkerCaption(long long processId);

}  // namespace tavlo::program
