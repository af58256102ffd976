// The run's event loop, its end and the process marker's unload.
#include "app/shell/program_run.h"

#include <QWidget>

#include "app/shell/shell_state.h"
#include "app/shell/stop_signals.h"

namespace tavlo::shell {

// Keeps one run's event loop and exit status, reached through a single static pointer. The first
// end() fixes the status and leaves the loop, and later calls change nothing.
ProgramRun*& ProgramRun::current() {
  static ProgramRun* run = nullptr;
  return run;
}

int ProgramRun::exec() {
  // A run ended before its loop started returns the stored status at once, since exiting an idle
  // loop has no effect.
  return ended_ ? status_ : loop_.exec();
}

void ProgramRun::end(int status) {
  if (ended_) return;
  ended_ = true;
  status_ = signal_ ? StopSignals::exitStatus(signal_) : status;
  loop_.exit(status_);
}

void ProgramRun::takeSignal(int signal) {
  signal_ = signal;
}

int ProgramRun::statusAfter(int status) const {
  return signal_ ? StopSignals::exitStatus(signal_) : status;
}

void endProgram(int status) {
  if (ProgramRun* run = ProgramRun::current()) run->end(status);
}

void unloadProcessWindow() {
  ShellState& state = shellState();
  if (!state.processMarker) return;
  QWidget* marker = state.processMarker.data();
  // Cleared before close(), so a nested call finds no marker and cannot delete it twice.
  state.processMarker.clear();
  marker->close();
  delete marker;
}

}  // namespace tavlo::shell
