// The GUI thread's main loop for a test or a benchmark: a plain event loop run until a condition
// holds, bounded by a time-out.
#pragma once

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>

namespace tavlo::testing {

// Runs the GUI thread's main loop (a plain event loop) until done() holds or the time-out
// passes; true when done() held. done() is checked every millisecond.
inline bool runMainLoopUntil(const std::function<bool()>& done,
                             std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  if (done()) return true;
  QEventLoop loop;
  bool held = false;
  QTimer poll;
  poll.setInterval(1);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!held && done()) {
      held = true;
      loop.quit();
    }
  });
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  poll.start();
  limit.start(timeout);
  loop.exec();
  return held || done();
}

}  // namespace tavlo::testing
