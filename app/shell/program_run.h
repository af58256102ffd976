// The run of the main program on the GUI thread: the event loop that the main window's unload
// ends, the exit statuses, and the process marker window that the start puts up. The program's
// start (app/program/main_program.h) makes the run and waits on it; the shell's windows end it.
#pragma once

#include <QEventLoop>

namespace tavlo::shell {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;
// A word of the command line that begins with "-" and is no option (app/program/command_line.h).
inline constexpr int kExitUnknownOption = 2;

// The event loop of one program run; the main window's unload ends it.
class ProgramRun {
 public:
  // The run in progress, set by its maker for the run's life; null outside a run.
  static ProgramRun*& current();

  int exec();
  void end(int status);

  // A stop signal ends the run with its own status, whatever ends it.
  void takeSignal(int signal);
  int signal() const { return signal_; }
  int statusAfter(int status) const;

 private:
  QEventLoop loop_;
  bool ended_ = false;
  int status_ = kExitSuccess;
  int signal_ = 0;
};

// Ends the running program with the status once control is back in its event loop (the main
// window's unload ends it with 0). Without a running program it does nothing.
void endProgram(int status);

// Closes the process marker window and releases it.
void unloadProcessWindow();

}  // namespace tavlo::shell
