// Stop and pause requests between the host's threads and one interpreter thread. Requests are
// flags the interpreter reads between statements; the host never waits for the interpreter.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tavlo::basic {

// Unwinds the interpreter when a stop is honoured; never trapped by On Error.
struct StopSignal {};

class RunControl {
 public:
  void requestStop();
  void requestPause(bool pause);
  void reset();
  // A Stop statement: a pause request that remembers the statement's line until resumed.
  void pauseAtStop(int line);
  // The line of the Stop statement that paused the program, or 0.
  int stopLine() const { return stopLine_.load(std::memory_order_acquire); }

  bool pending() const { return flags_.load(std::memory_order_relaxed) != 0; }
  bool stopRequested() const { return flags_.load(std::memory_order_acquire) & kStop; }
  bool pauseRequested() const { return flags_.load(std::memory_order_acquire) & kPause; }
  bool paused() const { return paused_.load(std::memory_order_acquire); }
  // The request flags themselves, for the interpreter's check between statements.
  const std::atomic<uint32_t>& flags() const { return flags_; }

  // Interpreter thread: throws StopSignal on a stop; on a pause reports it, waits until resumed
  // or stopped, and reports the resume.
  void service();
  // Interpreter thread: waits for the duration unless a stop or pause comes first, or wake()
  // is called; returns early when one is pending.
  void sleepFor(std::chrono::duration<double> duration);
  // Any thread: ends the interpreter's current sleepFor early, or its next one when it is not
  // sleeping (the host's work that it waits for has ended).
  void wake();

  // Called on the interpreter thread when it pauses and resumes.
  std::function<void()> onPause;
  std::function<void()> onResume;

 private:
  static constexpr uint32_t kStop = 1;
  static constexpr uint32_t kPause = 2;
  std::atomic<uint32_t> flags_{0};
  std::atomic<bool> paused_{false};
  std::atomic<int> stopLine_{0};
  bool woken_ = false;  // under mutex_
  std::mutex mutex_;
  std::condition_variable changed_;
};

// The run control of the program running on this thread (null on other threads).
RunControl* currentRunControl();
void setCurrentRunControl(RunControl* control);

}  // namespace tavlo::basic
