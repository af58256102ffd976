// The threads that compile and run programs: their stack is large, because the compiler and
// the interpreter walk program trees on the machine stack, and the caller's thread (a GUI
// thread with a small stack) must not.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <functional>

namespace tavlo::basic {

class WorkerThread {
 public:
  // Starts the thread; std::system_error when it cannot be made (out of memory, limits).
  WorkerThread(std::function<void()> body, size_t stackBytes);
  // Waits for the thread to end.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // Runs the work on a thread of its own and waits for it; what the work throws is thrown here.
  static void runAndWait(const std::function<void()>& work, size_t stackBytes);

  // Tests: the next `count` threads fail to start with the error number (as pthread_create
  // would fail with it).
  static void failNextForTesting(int count, int error);

 private:
  static void* entry(void* self);
  std::function<void()> body_;
  pthread_t thread_{};
};

}  // namespace tavlo::basic
