// Large-stack threads of the engine.
#include "basic/worker_thread.h"

#include <atomic>
#include <exception>
#include <system_error>

namespace tavlo::basic {

namespace {

// Starts a pthread with the given stack size in the constructor and joins it in the destructor;
// runAndWait builds on this pair to bring an exception back to its caller.
std::atomic<int> failuresLeft{0};
std::atomic<int> failureError{0};

}  // namespace

WorkerThread::WorkerThread(std::function<void()> body, size_t stackBytes) : body_(std::move(body)) {
  int rc = 0;
  // With one failure left, two racing starts may both load 1, but fetch_sub gives them 1 and 0, so
  // only one fails.
  if (failuresLeft.load() > 0 && failuresLeft.fetch_sub(1) > 0) {
    rc = failureError.load();
  } else {
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, stackBytes);
    rc = pthread_create(&thread_, &attr, &WorkerThread::entry, this);
    pthread_attr_destroy(&attr);
  }
  // Throwing from the constructor skips the destructor, so a thread that was not created is not
  // joined.
  if (rc != 0) throw std::system_error(rc, std::generic_category(), "cannot start a thread");
}

WorkerThread::~WorkerThread() {
  pthread_join(thread_, nullptr);
}

void* WorkerThread::entry(void* self) {
  static_cast<WorkerThread*>(self)->body_();
  return nullptr;
}

void WorkerThread::runAndWait(const std::function<void()>& work, size_t stackBytes) {
  std::exception_ptr failure;
  {
    WorkerThread thread(
        [&] {
          try {
            work();
          } catch (...) {
            failure = std::current_exception();
          }
        },
        stackBytes);
  }
  // The block's end joined the thread, so failure is no longer being written.
  if (failure) std::rethrow_exception(failure);
}

void WorkerThread::failNextForTesting(int count, int error) {
  // Stored before the count, so a start that sees the new count also sees its error.
  failureError.store(error);
  failuresLeft.store(count);
}

}  // namespace tavlo::basic
