// The stop signals through a pipe that the GUI thread's event loop watches.
#include "app/shell/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

namespace tavlo::shell {
namespace {

constexpr std::array<int, 3> kStopSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe from the handler to the event loop, and the first signal caught (0 before). Only
// async-signal-safe calls touch them in the handler.
int pipeEnds[2] = {-1, -1};
volatile sig_atomic_t firstSignal = 0;
struct sigaction formerActions[kStopSignals.size()];

void onStopSignal(int signal) {
  const int savedErrno = errno;
  if (firstSignal != 0) {
    // The program is ending already and something still wants it gone: at once, as asked.
    static const char kAtOnce[] = "tavlo: a second stop signal; ending at once\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, kAtOnce, sizeof kAtOnce - 1);
    ::_exit(StopSignals::exitStatus(signal));
  }
  firstSignal = signal;
  const auto byte = static_cast<unsigned char>(signal);
  [[maybe_unused]] const ssize_t ignored = ::write(pipeEnds[1], &byte, 1);
  errno = savedErrno;
}

}  // namespace

StopSignals::StopSignals(std::function<void(int signal)> onFirstSignal)
    : onFirstSignal_(std::move(onFirstSignal)) {
  if (pipeEnds[0] >= 0) throw std::logic_error("The stop signals are caught already.");
  if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
    throw std::runtime_error(std::string("No pipe for the stop signals: ") + std::strerror(errno));
  firstSignal = 0;
  auto* notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, [this] { readSignals(); });

  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : kStopSignals)
    sigaddset(&action.sa_mask, signal);
  // Calls that a signal interrupts go on; those that cannot (poll) say EINTR, which every wait of
  // the program takes as a reason to wait again.
  action.sa_flags = SA_RESTART;
  for (size_t i = 0; i < kStopSignals.size(); ++i)
    ::sigaction(kStopSignals[i], &action, &formerActions[i]);
}

StopSignals::~StopSignals() {
  for (size_t i = 0; i < kStopSignals.size(); ++i)
    ::sigaction(kStopSignals[i], &formerActions[i], nullptr);
  for (int& end : pipeEnds) {
    ::close(end);
    end = -1;
  }
}

std::string StopSignals::name(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

void StopSignals::readSignals() {
  unsigned char bytes[16];
  ssize_t n = 0;
  int signal = 0;
  while ((n = ::read(pipeEnds[0], bytes, sizeof bytes)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0 && signal == 0) signal = bytes[0];
  if (signal == 0 || handedOn_) return;
  handedOn_ = true;
  if (onFirstSignal_) onFirstSignal_(signal);
}

}  // namespace tavlo::shell
