// The gate: a queue under a mutex; the GUI thread takes the first request when it is back in its
// main loop, retrying on a short timer while it is nested.
#include "platform/long_operation_gate.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"
#include "platform/stepped_wait.h"

namespace tavlo {
namespace {

struct Request {
  enum class State { Queued, Running, Done };
  const std::function<void()>* work = nullptr;
  // Whether the requesting program has been asked to stop (read on the GUI thread); such a
  // request is never started.
  std::function<bool()> stopRequested;
  State state = State::Queued;
  std::exception_ptr error;
};

class Gate {
 public:
  static Gate& instance() {
    static Gate gate;
    return gate;
  }

  void run(const std::function<void()>& work) {
    if (!guiThreadCallsOpen())
      throw AutomationError(ErrorNumber::AutomationErrorGeneric,
                            "The library takes no more calls from programs: the program ends.");
    auto request = std::make_shared<Request>();
    request->work = &work;
    const WaitingThreadHooks* hooks = waitingThreadHooks();
    if (hooks && hooks->stopSignal) request->stopRequested = hooks->stopSignal();
    std::unique_lock lock(mutex_);
    queue_.push_back(request);
    scheduleTry();
    // Waiting for the turn: stoppable.
    while (request->state == Request::State::Queued) {
      changed_.wait_for(lock, std::chrono::milliseconds(2));
      if (request->state != Request::State::Queued) break;
      lock.unlock();
      try {
        if (hooks && hooks->interruptionPoint) hooks->interruptionPoint();
      } catch (...) {
        lock.lock();
        if (request->state == Request::State::Queued) {
          std::erase(queue_, request);
          if (!queue_.empty()) scheduleTry();
          throw;
        }
        // It started meanwhile: the stop takes effect when the operation returns.
        break;
      }
      lock.lock();
    }
    // Running: wait for its end.
    changed_.wait(lock, [&] { return request->state == Request::State::Done; });
    if (request->error) std::rethrow_exception(request->error);
  }

  bool running() {
    std::lock_guard lock(mutex_);
    return running_;
  }
  int waiting() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(queue_.size());
  }

  std::atomic<int> mainLevel{1};

 private:
  // Any thread, mutex held: asks the GUI thread to try the next request.
  void scheduleTry() {
    if (tryScheduled_) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    tryScheduled_ = true;
    queueOnGuiThread([this] { tryNext(); });
  }

  // Whether the GUI thread handles an event of its main loop, nested in nothing.
  bool atMainLevel() const {
    return QThread::currentThread()->loopLevel() == mainLevel.load() && eventPumpDepth() == 0;
  }

  // GUI thread.
  void tryNext() {
    std::unique_lock lock(mutex_);
    tryScheduled_ = false;
    if (running_ || queue_.empty()) return;
    if (!atMainLevel()) {
      tryScheduled_ = true;
      QTimer::singleShot(2, QCoreApplication::instance(), [this] {
        std::unique_lock relock(mutex_);
        tryScheduled_ = false;
        relock.unlock();
        tryNext();
      });
      return;
    }
    // The first request whose program still wants it; a stopped program leaves the queue
    // itself.
    const auto next = std::find_if(queue_.begin(), queue_.end(), [](const auto& r) {
      return !r->stopRequested || !r->stopRequested();
    });
    if (next == queue_.end()) return;
    std::shared_ptr<Request> request = *next;
    queue_.erase(next);
    request->state = Request::State::Running;
    running_ = true;
    lock.unlock();
    std::exception_ptr error;
    try {
      (*request->work)();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    request->error = error;
    request->state = Request::State::Done;
    running_ = false;
    changed_.notify_all();
    if (!queue_.empty()) scheduleTry();
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Request>> queue_;
  bool running_ = false;
  bool tryScheduled_ = false;
};

}  // namespace

void setMainEventLoopLevel(int level) {
  Gate::instance().mainLevel.store(level);
}

int mainEventLoopLevel() {
  return Gate::instance().mainLevel.load();
}

void runLongOperation(const std::function<void()>& work) {
  if (onGuiThread()) {
    work();
    return;
  }
  Gate::instance().run(work);
}

bool longOperationRunning() {
  return Gate::instance().running();
}

int longOperationsWaiting() {
  return Gate::instance().waiting();
}

}  // namespace tavlo
