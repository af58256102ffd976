// Nested event loops with their own deadlines, on Qt's event dispatcher.
#include "platform/event_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <thread>

namespace tavlo {
namespace {

bool haveEventLoop() {
  return QCoreApplication::instance() != nullptr;
}

thread_local int pumpDepth = 0;

// Counts a wait of this thread for as long as it runs.
struct PumpScope {
  PumpScope() { ++pumpDepth; }
  ~PumpScope() { --pumpDepth; }
  PumpScope(const PumpScope&) = delete;
  PumpScope& operator=(const PumpScope&) = delete;
};

int millisecondsUntil(MonotonicClock::time_point deadline) {
  const auto remaining = deadline - MonotonicClock::now();
  if (remaining <= MonotonicClock::duration::zero()) return 0;
  // Round up so the wait never ends before its deadline.
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
  return ms > INT32_MAX ? INT32_MAX : static_cast<int>(ms);
}

}  // namespace

int eventPumpDepth() {
  return pumpDepth;
}

void processPendingEvents() {
  if (!haveEventLoop()) return;
  const PumpScope scope;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void pumpNextEvents(std::chrono::milliseconds longest) {
  if (!haveEventLoop()) {
    std::this_thread::sleep_for(longest);
    return;
  }
  const PumpScope scope;
  // The timer is an event too: it ends the wait for events when nothing else comes.
  QTimer timer;
  timer.setSingleShot(true);
  timer.setTimerType(Qt::PreciseTimer);
  timer.start(longest);
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void pumpEventsUntil(MonotonicClock::time_point deadline) {
  const PumpScope scope;
  if (!haveEventLoop()) {
    std::this_thread::sleep_until(deadline);
    return;
  }
  while (true) {
    const int ms = millisecondsUntil(deadline);
    if (ms == 0) {
      processPendingEvents();
      return;
    }
    // Each wait owns its loop and its timer: quitting this loop never quits another one, and a
    // quit that arrives while a nested loop runs takes effect when that loop returns.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec(QEventLoop::AllEvents);
    // A timer may fire a millisecond early; loop again until the deadline has really passed.
    if (MonotonicClock::now() >= deadline) return;
  }
}

void pumpEventsFor(std::chrono::milliseconds duration) {
  pumpEventsUntil(MonotonicClock::now() + duration);
}

bool pumpEventsUntil(MonotonicClock::time_point deadline, const std::function<bool()>& done,
                     std::chrono::milliseconds pollInterval) {
  if (pollInterval <= std::chrono::milliseconds::zero())
    pollInterval = std::chrono::milliseconds(1);
  while (true) {
    if (done()) return true;
    const auto now = MonotonicClock::now();
    if (now >= deadline) return false;
    pumpEventsUntil(std::min(deadline, now + pollInterval));
  }
}

}  // namespace tavlo
