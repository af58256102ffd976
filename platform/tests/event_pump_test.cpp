#include "platform/event_pump.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace tavlo {
namespace {

using namespace std::chrono_literals;

TEST(EventPumpTest, NestedWaitsEachEndAtTheirOwnDeadline) {
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start();

  const auto start = MonotonicClock::now();
  MonotonicClock::time_point innerEnd{};
  // The outer wait (100 ms) starts an inner wait (200 ms) from a timer after 20 ms: the inner
  // wait must run its full length, and the outer one end right after it.
  QTimer::singleShot(20, [&] {
    pumpEventsFor(200ms);
    innerEnd = MonotonicClock::now();
  });
  pumpEventsFor(100ms);
  const auto outerEnd = MonotonicClock::now();

  EXPECT_GE(innerEnd - start, 220ms);
  EXPECT_GE(outerEnd, innerEnd);
  EXPECT_GE(ticks, 5) << "the 10 ms timer keeps firing during the waits";

  // A short inner wait must not end the outer one early.
  const auto second = MonotonicClock::now();
  QTimer::singleShot(10, [&] { pumpEventsFor(20ms); });
  pumpEventsFor(80ms);
  EXPECT_GE(MonotonicClock::now() - second, 80ms);
}

TEST(EventPumpTest, WaitsUntilAConditionOrTheDeadline) {
  bool flag = false;
  QTimer::singleShot(30, [&] { flag = true; });
  EXPECT_TRUE(pumpEventsUntil(MonotonicClock::now() + 5s, [&] { return flag; }));
  EXPECT_FALSE(pumpEventsUntil(MonotonicClock::now() + 20ms, [] { return false; }));
}

TEST(EventPumpTest, ANextEventsPassEndsOnceEventsRanOrAtItsLimit) {
  // An event that comes during the pass ends it, long before the limit, and counts as a wait.
  int depthInEvent = -1;
  QTimer::singleShot(20, [&] { depthInEvent = eventPumpDepth(); });
  const auto start = MonotonicClock::now();
  while (depthInEvent < 0 && MonotonicClock::now() - start < 10s)
    pumpNextEvents(10s);
  EXPECT_EQ(depthInEvent, 1);
  EXPECT_LT(MonotonicClock::now() - start, 10s);
  EXPECT_EQ(eventPumpDepth(), 0);

  // Without events the pass ends at its limit.
  const auto idle = MonotonicClock::now();
  pumpNextEvents(20ms);
  EXPECT_GE(MonotonicClock::now() - idle, 19ms) << "a precise timer fires at most 1 ms early";
}

}  // namespace
}  // namespace tavlo
