/*
 * Checks that Utils::wait and waitOnTimer hold their caller for a number of seconds while Qt
 * events are still delivered. The tests run no event loop of their own, so a timer started before
 * a wait can fire only from inside it, and such a timer may itself begin a nested wait.
 */
#include "library/foundation/timed_wait.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "library/foundation/utils.h"
#include "platform/event_pump.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::MonotonicClock;

TEST(TimedWaitTest, WaitKeepsTimersFiring) {
  int ticks = 0;
  QTimer ticker;
  ticker.setInterval(10);
  QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
  ticker.start();
  const auto start = MonotonicClock::now();
  Utils().wait(0.2);
  EXPECT_GE(MonotonicClock::now() - start, 200ms);
  // At best 20 ticks fit into 200 ms; asking for 5 leaves room for late ones.
  EXPECT_GE(ticks, 5) << "a 10 ms timer fires during a 200 ms wait";
}

TEST(TimedWaitTest, NestedWaitsEachEndAtTheirOwnDeadline) {
  // An inner short wait does not end the outer wait early.
  const auto start = MonotonicClock::now();
  MonotonicClock::time_point innerEnd{};
  QTimer::singleShot(10, [&] {
    waitOnTimer(0.02);
    innerEnd = MonotonicClock::now();
  });
  waitOnTimer(0.15);
  const auto outerEnd = MonotonicClock::now();
  // The inner wait begins after 10 ms and lasts 20 ms.
  EXPECT_GE(innerEnd - start, 30ms);
  EXPECT_GE(outerEnd - start, 150ms);

  // An inner longer wait runs its full time; the outer one ends right after it.
  const auto second = MonotonicClock::now();
  QTimer::singleShot(10, [&] {
    waitOnTimer(0.2);
    innerEnd = MonotonicClock::now();
  });
  waitOnTimer(0.05);
  // The outer 50 ms run out while the inner call is still on the stack, so the outer wait returns
  // only after 10 + 200 ms.
  EXPECT_GE(innerEnd - second, 210ms);
  EXPECT_GE(MonotonicClock::now(), innerEnd);
}

TEST(TimedWaitTest, ZeroOrNegativeRunsPendingEventsOnce) {
  bool ran = false;
  for (double seconds : {0.0, -1.0}) {
    ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    const auto start = MonotonicClock::now();
    waitOnTimer(seconds);
    EXPECT_LT(MonotonicClock::now() - start, 1s);
    EXPECT_TRUE(ran) << seconds;
  }
}

}  // namespace
}  // namespace korrin
