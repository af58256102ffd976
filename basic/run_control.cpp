// Stop and pause flags of one interpreter, and the interruption checks for host code.
#include "basic/run_control.h"

#include "basic/interruption.h"

namespace tavlo::basic {

namespace {
// Carries stop, pause and wake requests to the interpreter thread. Requests change state under the
// mutex and then notify, so a wait in service or sleepFor cannot miss one between its test and its
// sleep. Code called on the interpreter thread reaches the same service through interruptionPoint,
// which does nothing until setCurrentRunControl has been called on that thread.
thread_local RunControl* current = nullptr;
}

RunControl* currentRunControl() {
  return current;
}

void setCurrentRunControl(RunControl* control) {
  current = control;
}

void RunControl::requestStop() {
  {
    std::lock_guard lock(mutex_);
    flags_.fetch_or(kStop, std::memory_order_acq_rel);
  }
  changed_.notify_all();
}

void RunControl::requestPause(bool pause) {
  {
    std::lock_guard lock(mutex_);
    if (pause) {
      flags_.fetch_or(kPause, std::memory_order_acq_rel);
    } else {
      flags_.fetch_and(~kPause, std::memory_order_acq_rel);
    }
  }
  changed_.notify_all();
}

void RunControl::reset() {
  std::lock_guard lock(mutex_);
  // A wake left over from an earlier run would cut short the first sleepFor of the next one.
  woken_ = false;
  flags_.store(0, std::memory_order_release);
  paused_.store(false, std::memory_order_release);
  stopLine_.store(0, std::memory_order_release);
}

void RunControl::pauseAtStop(int line) {
  stopLine_.store(line, std::memory_order_release);
  requestPause(true);
}

void RunControl::service() {
  if (stopRequested()) throw StopSignal{};
  if (!pauseRequested()) return;
  paused_.store(true, std::memory_order_release);
  if (onPause) onPause();
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] {
      return (flags_.load(std::memory_order_acquire) & kPause) == 0 ||
             (flags_.load(std::memory_order_acquire) & kStop) != 0;
    });
  }
  paused_.store(false, std::memory_order_release);
  stopLine_.store(0, std::memory_order_release);
  // The wait ends on a stop as well as on a resume; a stop during the pause throws here, so
  // onResume is not called for it.
  if (stopRequested()) throw StopSignal{};
  if (onResume) onResume();
}

void RunControl::sleepFor(std::chrono::duration<double> duration) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::duration_cast<std::chrono::steady_clock::duration>(duration);
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline,
                      [this] { return woken_ || flags_.load(std::memory_order_acquire) != 0; });
  // Cleared however the wait ended, so a wake does not carry over into a later sleep; the stop and
  // pause flags stay set for service.
  woken_ = false;
}

void RunControl::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

StopError::StopError() : AutomationError(18, "User interrupt occurred") {}

bool stopPending() {
  return current && current->stopRequested();
}

void interruptionPoint() {
  if (!current) return;
  try {
    current->service();
  } catch (const StopSignal&) {
    throw StopError();
  }
}

}  // namespace tavlo::basic
