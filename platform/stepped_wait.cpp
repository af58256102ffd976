// The two loops of a stepped wait.
#include "platform/stepped_wait.h"

#include <atomic>
#include <thread>

#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"

namespace tavlo {
namespace {

thread_local const WaitingThreadHooks* threadHooks = nullptr;
std::atomic<int64_t> stepPauseMicroseconds{1000};

void pauseBetweenSteps() {
  const std::chrono::microseconds pause = waitStepPause();
  if (threadHooks && threadHooks->pause)
    threadHooks->pause(pause);
  else
    std::this_thread::sleep_for(pause);
  if (threadHooks && threadHooks->interruptionPoint) threadHooks->interruptionPoint();
}

}  // namespace

void setWaitingThreadHooks(const WaitingThreadHooks* hooks) {
  threadHooks = hooks;
}

const WaitingThreadHooks* waitingThreadHooks() {
  return threadHooks;
}

void setWaitStepPause(std::chrono::microseconds pause) {
  stepPauseMicroseconds.store(pause.count() < 0 ? 0 : pause.count(), std::memory_order_relaxed);
}

std::chrono::microseconds waitStepPause() {
  return std::chrono::microseconds(stepPauseMicroseconds.load(std::memory_order_relaxed));
}

void runSteppedWait(SteppedWait& wait) {
  if (onGuiThread()) {
    // Between polls the pending events run once; the polls' own exchanges pace the loop.
    wait.start();
    while (!wait.poll())
      processPendingEvents();
    wait.finish();
    return;
  }
  callOnGuiThread([&] { wait.start(); });
  for (;;) {
    bool over = false;
    callOnGuiThread([&] { over = wait.poll(); });
    if (over) break;
    pauseBetweenSteps();
  }
  callOnGuiThread([&] { wait.finish(); });
}

}  // namespace tavlo
