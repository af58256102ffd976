// Waits as steps. A wait (for a motor to stop, a switch, a reply) is an object with a start step,
// a poll step and a finish step, each run on the GUI thread where the library lives. Called on
// the GUI thread (by a window), the steps run in a loop that lets the thread's events run between
// polls. Called on another thread (a program's interpreter), the start and finish steps are
// carried to the GUI thread like any call, and the polls run there one by one at the rate the
// wait needs (each a short call of its own, made by a timer of the GUI thread) while the waiting
// thread sleeps; the poll that ends the wait, a stop and a pause of the program each wake it at
// once. So two programs' waits never sit inside each other on the GUI thread's stack, each ends
// at the first poll that sees its own condition, and a waiting program costs next to nothing.
#pragma once

#include <chrono>
#include <functional>

namespace tavlo {

class SteppedWait {
 public:
  virtual ~SteppedWait() = default;
  // Once, before the first poll.
  virtual void start() {}
  // One poll: the queries, then the checks (time-out, stop flag, fault). True when the wait is
  // over (the object keeps its result); an exception ends the wait with that error.
  virtual bool poll() = 0;
  // Once, after the poll that ended the wait (not after an error).
  virtual void finish() {}
  // How often a poll from another thread is worth making: the time from the start of one poll
  // to the start of the next. What the waits await changes no faster than the motors' chain
  // answers a query (a poll that asks over the chain takes about that long itself, and the next
  // follows at once) or than a simulated motor steps (its 10 ms tick). By default
  // waitPollPeriod().
  virtual std::chrono::microseconds pollPeriod() const;
};

// What a wait does between its steps on a thread other than the GUI thread. The host of program
// threads installs them on each such thread: pause waits for the duration (which may be zero) but
// wakes at once on a stop or pause, or when woken; interruptionPoint ends the program on a stop
// (by throwing) and holds while it is paused. Without hooks the thread just sleeps.
// stopSignal, called on the waiting thread, gives a check that any thread may call while that
// thread's run lasts: whether the run has been asked to stop.
// waker, called on the waiting thread, gives a function that any thread may call while that
// thread's run lasts: it ends the thread's current pause early, or its next one. With it, the
// polls of a wait are made by a timer of the GUI thread while the waiting thread sleeps until
// they end the wait or a stop or pause comes; without it, the waiting thread carries each poll
// to the GUI thread and sleeps in between.
struct WaitingThreadHooks {
  std::function<void(std::chrono::microseconds)> pause;
  std::function<void()> interruptionPoint;
  std::function<std::function<bool()>()> stopSignal;
  std::function<std::function<void()>()> waker;
};
// Installs the hooks for the calling thread (null removes them); the caller keeps them alive.
void setWaitingThreadHooks(const WaitingThreadHooks* hooks);
const WaitingThreadHooks* waitingThreadHooks();

// The poll period of the waits that do not name their own (default 10 ms).
void setWaitPollPeriod(std::chrono::microseconds period);
std::chrono::microseconds waitPollPeriod();

// Runs the wait as the header says; returns after its finish step, or with its error. The poll
// period applies to other threads; on the GUI thread the polls follow one another with the ready
// events run in between.
void runSteppedWait(SteppedWait& wait);

// A wait built from functions (the start and finish may be empty).
class FunctionWait : public SteppedWait {
 public:
  FunctionWait(std::function<bool()> poll, std::function<void()> start = {},
               std::function<void()> finish = {})
      : poll_(std::move(poll)), start_(std::move(start)), finish_(std::move(finish)) {}
  void start() override {
    if (start_) start_();
  }
  bool poll() override { return poll_(); }
  void finish() override {
    if (finish_) finish_();
  }

 private:
  std::function<bool()> poll_;
  std::function<void()> start_;
  std::function<void()> finish_;
};

}  // namespace tavlo
