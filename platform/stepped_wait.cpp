// The loops of a stepped wait: on the GUI thread, polls with the ready events in between; for
// another thread, polls made by a timer of the GUI thread while the waiting thread sleeps (or,
// on a thread whose sleep cannot be ended from outside, polls carried there one by one).
#include "platform/stepped_wait.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"

namespace tavlo {
namespace {

thread_local const WaitingThreadHooks* threadHooks = nullptr;
std::atomic<int64_t> pollPeriodMicroseconds{10000};

// The longest sleep of a waiting thread between two looks at its wait: a safety net only, as the
// end of the polls, a stop and a pause each end the sleep at once.
constexpr std::chrono::seconds kLongestSleep{1};

class GuiThreadPolling;

// GUI thread: the timers that make the polls, one per poll period, each shared by every wait that
// polls at that period: eight programs waiting on their motors wake the GUI thread once a
// period, not eight times. A tick polls the waits in the order they came; a timer with no wait
// left stops and goes.
class PollTicker {
 public:
  static PollTicker& instance() {
    static PollTicker ticker;
    return ticker;
  }
  void add(std::shared_ptr<GuiThreadPolling> polling, std::chrono::milliseconds period);

 private:
  struct Ticks {
    QPointer<QTimer> timer;
    std::vector<std::shared_ptr<GuiThreadPolling>> pollings;
  };
  void tick(std::chrono::milliseconds period);

  std::map<std::chrono::milliseconds, Ticks> byPeriod_;
};

// The polls of one wait, made on the GUI thread: the first at once, the others at the ticks of
// its period, until a poll ends the wait (its result or its error) and wakes the waiting thread,
// or until that thread cancels them. Once cancelled, no poll starts, and the cancel returns when
// a poll that runs has returned, so that the wait may go.
class GuiThreadPolling : public std::enable_shared_from_this<GuiThreadPolling> {
 public:
  GuiThreadPolling(SteppedWait& wait, std::function<void()> wake)
      : wait_(wait), wake_(std::move(wake)) {}

  // GUI thread.
  void begin() {
    if (!pollOnce()) return;
    const auto period = std::max(std::chrono::milliseconds(1),
                                 std::chrono::ceil<std::chrono::milliseconds>(wait_.pollPeriod()));
    PollTicker::instance().add(shared_from_this(), period);
  }

  // GUI thread: one poll, unless cancelled; returns whether the polls go on.
  bool pollOnce() {
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::Polling) return false;
      polling_ = true;
    }
    bool over = false;
    std::exception_ptr error;
    try {
      over = wait_.poll();
    } catch (...) {
      error = std::current_exception();
    }
    std::lock_guard lock(mutex_);
    polling_ = false;
    changed_.notify_all();
    if (!over && !error) return state_ == State::Polling;
    error_ = error;
    if (state_ == State::Polling) wake_();
    state_ = State::Ended;
    return false;
  }

  // Waiting thread: sleeps (through the pause hook, which a stop, a pause or the wake ends) until
  // the polls end the wait, or the sleep ends otherwise; then cancels the polls. Returns whether
  // they ended the wait, rethrowing the error of the poll that failed.
  bool sleepUntilEnded(const std::function<void(std::chrono::microseconds)>& pause) {
    if (!ended()) pause(kLongestSleep);
    std::unique_lock lock(mutex_);
    if (state_ == State::Polling) state_ = State::Cancelled;
    changed_.wait(lock, [this] { return !polling_; });
    if (error_) std::rethrow_exception(error_);
    return state_ == State::Ended;
  }

 private:
  enum class State { Polling, Ended, Cancelled };

  bool ended() {
    std::lock_guard lock(mutex_);
    return state_ == State::Ended;
  }

  SteppedWait& wait_;
  const std::function<void()> wake_;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Polling;
  bool polling_ = false;
  std::exception_ptr error_;
};

void PollTicker::add(std::shared_ptr<GuiThreadPolling> polling, std::chrono::milliseconds period) {
  Ticks& ticks = byPeriod_[period];
  ticks.pollings.push_back(std::move(polling));
  if (ticks.timer) return;
  ticks.timer = new QTimer(QCoreApplication::instance());
  ticks.timer->setInterval(period);
  QObject::connect(ticks.timer, &QTimer::timeout, ticks.timer, [this, period] { tick(period); });
  ticks.timer->start();
}

void PollTicker::tick(std::chrono::milliseconds period) {
  // A poll may let events run and so add waits: those get their first tick next time.
  const std::vector<std::shared_ptr<GuiThreadPolling>> due = byPeriod_[period].pollings;
  std::vector<const GuiThreadPolling*> ended;
  for (const auto& polling : due)
    if (!polling->pollOnce()) ended.push_back(polling.get());
  Ticks& ticks = byPeriod_[period];
  std::erase_if(ticks.pollings, [&](const auto& polling) {
    return std::find(ended.begin(), ended.end(), polling.get()) != ended.end();
  });
  if (!ticks.pollings.empty()) return;
  if (ticks.timer) {
    ticks.timer->stop();
    ticks.timer->deleteLater();
  }
  byPeriod_.erase(period);
}

// Sleeps until the next poll is due (a stop or pause ends the sleep early), then honours them.
void pauseUntil(MonotonicClock::time_point nextPoll) {
  const auto pause =
      std::max(std::chrono::microseconds::zero(),
               std::chrono::ceil<std::chrono::microseconds>(nextPoll - MonotonicClock::now()));
  if (threadHooks && threadHooks->pause)
    threadHooks->pause(pause);
  else
    std::this_thread::sleep_for(pause);
  if (threadHooks && threadHooks->interruptionPoint) threadHooks->interruptionPoint();
}

// Polls carried to the GUI thread one by one, with the pause between them on this thread.
void pollFromThisThread(SteppedWait& wait) {
  for (;;) {
    const MonotonicClock::time_point pollStart = MonotonicClock::now();
    bool over = false;
    callOnGuiThread([&] { over = wait.poll(); });
    if (over) return;
    pauseUntil(pollStart + wait.pollPeriod());
  }
}

// Polls made by the GUI thread's timer while this thread sleeps; a stop or pause cancels them,
// is honoured, and (after a pause) they begin again.
void pollOnGuiThreadTimer(SteppedWait& wait, const WaitingThreadHooks& hooks,
                          const std::function<void()>& wake) {
  for (;;) {
    auto polling = std::make_shared<GuiThreadPolling>(wait, wake);
    callOnGuiThread([&] { polling->begin(); });
    if (polling->sleepUntilEnded(hooks.pause)) return;
    if (hooks.interruptionPoint) hooks.interruptionPoint();
  }
}

}  // namespace

std::chrono::microseconds SteppedWait::pollPeriod() const {
  return waitPollPeriod();
}

void setWaitingThreadHooks(const WaitingThreadHooks* hooks) {
  threadHooks = hooks;
}

const WaitingThreadHooks* waitingThreadHooks() {
  return threadHooks;
}

void setWaitPollPeriod(std::chrono::microseconds period) {
  pollPeriodMicroseconds.store(std::max<int64_t>(0, period.count()), std::memory_order_relaxed);
}

std::chrono::microseconds waitPollPeriod() {
  return std::chrono::microseconds(pollPeriodMicroseconds.load(std::memory_order_relaxed));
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
  std::function<void()> wake;
  if (threadHooks && threadHooks->pause && threadHooks->waker) wake = threadHooks->waker();
  if (wake)
    pollOnGuiThreadTimer(wait, *threadHooks, wake);
  else
    pollFromThisThread(wait);
  callOnGuiThread([&] { wait.finish(); });
}

}  // namespace tavlo
