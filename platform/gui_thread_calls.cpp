// The carrier: a queue of pending calls under a mutex. A wake-up event posted to a small object
// of the GUI thread makes the GUI thread run what is queued (also inside nested event loops, as
// Qt delivers posted events there). Only the wake-up goes through Qt; the calls themselves cross
// under the mutex.
#include "platform/gui_thread_calls.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/automation_error.h"

// Qt hands a posted event over under locks of its own that ThreadSanitizer does not see: the
// wake-up event is released after its construction and acquired before it is read.
#if defined(__SANITIZE_THREAD__)
#define TAVLO_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TAVLO_THREAD_SANITIZER 1
#endif
#endif
#ifdef TAVLO_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace tavlo {
namespace {

// One call handed over: the caller waits on its own condition until done.
struct PendingCall {
  std::function<void()> work;
  bool waited = false;
  bool done = false;
  std::exception_ptr error;
  std::condition_variable finished;
};

const QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

void releaseToGuiThread([[maybe_unused]] QEvent* event) {
#ifdef TAVLO_THREAD_SANITIZER
  __tsan_release(event);
#endif
}
void acquireOnGuiThread([[maybe_unused]] QEvent* event) {
#ifdef TAVLO_THREAD_SANITIZER
  __tsan_acquire(event);
#endif
}

// Receives the wake-ups on the GUI thread; a child of the application object, so it goes with
// it (and until the next application object makes a new one, queued Qt calls wake the thread).
class Waker : public QObject {
 public:
  explicit Waker(QObject* parent) : QObject(parent) {}
  ~Waker() override;

 protected:
  bool event(QEvent* event) override;
};

class Carrier {
 public:
  static Carrier& instance() {
    static Carrier carrier;
    return carrier;
  }

  void call(const std::function<void()>& work) {
    auto pending = std::make_shared<PendingCall>();
    pending->work = work;
    pending->waited = true;
    std::unique_lock lock(mutex_);
    if (!open_) throw AutomationError(ErrorNumber::AutomationErrorGeneric, closedReason_);
    enqueue(pending, lock);
    pending->finished.wait(lock, [&] { return pending->done; });
    if (pending->error) std::rethrow_exception(pending->error);
  }

  void post(std::function<void()> work) {
    auto pending = std::make_shared<PendingCall>();
    pending->work = std::move(work);
    std::unique_lock lock(mutex_);
    enqueue(pending, lock);
  }

  // GUI thread: makes the object that receives the wake-ups (once per application object).
  void prepare() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    std::lock_guard lock(mutex_);
    if (waker_) return;
    waker_ = new Waker(app);
  }

  // GUI thread: the waker is going (with its application object).
  void forgetWaker(Waker* waker) {
    std::lock_guard lock(mutex_);
    if (waker_ != waker) return;
    waker_ = nullptr;
    // A wake-up still on its way goes with the waker.
    wakePending_ = false;
  }

  void close(std::string reason) {
    std::lock_guard lock(mutex_);
    open_ = false;
    closedReason_ = std::move(reason);
  }
  void reopen() {
    std::lock_guard lock(mutex_);
    open_ = true;
  }
  bool isOpen() {
    std::lock_guard lock(mutex_);
    return open_;
  }

 private:
  friend class Waker;

  void enqueue(const std::shared_ptr<PendingCall>& pending, std::unique_lock<std::mutex>&) {
    queue_.push_back(pending);
    wake();
  }

  // Mutex held: makes sure a wake-up is on its way. One wake-up per batch: the GUI thread takes
  // everything queued when it runs.
  void wake() {
    if (wakePending_) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    wakePending_ = true;
    if (waker_) {
      auto* wake = new QEvent(kWakeEvent);
      releaseToGuiThread(wake);
      QCoreApplication::postEvent(waker_, wake);
      return;
    }
    QMetaObject::invokeMethod(
        app, [this] { drain(); }, Qt::QueuedConnection);
  }

  // GUI thread: runs the queued calls in order. A call may pump events and so drain again,
  // nested; each call is taken off the queue before it runs, and while calls wait behind it a
  // wake-up is on its way, so that a call that yields (a long operation, a timed wait) does not
  // hold those queued behind it.
  void drain() {
    std::unique_lock lock(mutex_);
    wakePending_ = false;
    while (!queue_.empty()) {
      std::shared_ptr<PendingCall> pending = std::move(queue_.front());
      queue_.pop_front();
      if (!queue_.empty()) wake();
      lock.unlock();
      std::exception_ptr error;
      try {
        pending->work();
      } catch (...) {
        error = std::current_exception();
      }
      // The work (and what it holds) goes on this thread.
      pending->work = nullptr;
      lock.lock();
      if (pending->waited) {
        pending->error = error;
        pending->done = true;
        pending->finished.notify_all();
      }
    }
  }

  std::mutex mutex_;
  std::deque<std::shared_ptr<PendingCall>> queue_;
  bool wakePending_ = false;
  bool open_ = true;
  std::string closedReason_;
  Waker* waker_ = nullptr;  // under the mutex
};

Waker::~Waker() {
  Carrier::instance().forgetWaker(this);
}

bool Waker::event(QEvent* event) {
  acquireOnGuiThread(event);
  if (event->type() != kWakeEvent) return QObject::event(event);
  Carrier::instance().drain();
  return true;
}

}  // namespace

bool onGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void prepareGuiThreadCalls() {
  if (onGuiThread()) Carrier::instance().prepare();
}

void callOnGuiThread(const std::function<void()>& work) {
  if (onGuiThread()) {
    work();
    return;
  }
  Carrier::instance().call(work);
}

void postToGuiThread(std::function<void()> work) {
  if (onGuiThread()) {
    work();
    return;
  }
  Carrier::instance().post(std::move(work));
}

void queueOnGuiThread(std::function<void()> work) {
  Carrier::instance().post(std::move(work));
}

void closeGuiThreadCalls(std::string reason) {
  Carrier::instance().close(std::move(reason));
}

void openGuiThreadCalls() {
  Carrier::instance().reopen();
}

bool guiThreadCallsOpen() {
  return Carrier::instance().isOpen();
}

}  // namespace tavlo
