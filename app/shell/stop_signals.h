// The signals that ask the program to end: SIGTERM (a service manager, kill), SIGINT (Ctrl+C) and
// SIGHUP (the terminal that started a batch run closes). Their handler does nothing but write the
// signal's number to a pipe; the GUI thread's event loop reads it there and hands the first
// signal to the program, which ends as an operator would end it. A second signal while that runs
// ends the process at once. A kill -9, a crash or a power loss cannot be caught by any program.
#pragma once

#include <QObject>
#include <functional>
#include <string>

namespace tavlo::shell {

class StopSignals : public QObject {
 public:
  // Catches the signals from here on (one object at a time); `onFirstSignal` runs on the GUI
  // thread, in whatever event loop runs, for the first signal.
  explicit StopSignals(std::function<void(int signal)> onFirstSignal);
  // Restores the signals' former handling.
  ~StopSignals() override;
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The exit status of a program that a signal ended: 128 and the signal's number, as shells
  // report it.
  static int exitStatus(int signal) { return 128 + signal; }
  // "SIGTERM", "SIGINT", "SIGHUP", else "signal N".
  static std::string name(int signal);

 private:
  void readSignals();

  std::function<void(int)> onFirstSignal_;
  bool handedOn_ = false;
};

}  // namespace tavlo::shell
