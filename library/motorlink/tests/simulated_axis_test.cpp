// The simulated move tick by tick against the reference model kept beside this test
// (simulated_motion_reference.py, written apart from the C++ code), and a sweep of speeds,
// accelerations, distances, restarts and setters during moves that checks every move ends on
// its target or a limit within a bound, never past a limit and never moving away from its end.
#include "library/motorlink/simulated_axis.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "library/foundation/no_value.h"
#include "platform/automation_error.h"
#include "testsupport/source_paths.h"

namespace korrin {
namespace {

// The two moves of the motor interface, as the simulated motor runs them on its axis.
void goToPosition(SimulatedAxis& axis, int32_t p, int32_t v, int32_t a) {
  axis.setPositionMode();
  axis.setTarget(p);
  axis.setBufferedAcceleration(a == NO_VALUE ? 100 : a);
  axis.setBufferedVelocity(v == NO_VALUE ? 500000 : v);
}
void goWithVelocity(SimulatedAxis& axis, int32_t v, int32_t a) {
  axis.setBit(1, 0);  // the reset that precedes a velocity move clears the latched limits
  axis.setBit(2, 0);
  axis.setVelocityMode();
  axis.setBufferedAcceleration(a == NO_VALUE ? 100 : a);
  axis.setBufferedVelocity(v == NO_VALUE ? 500000 : v);
}

// The axis with the registration that its motor keeps.
struct Driven {
  SimulatedAxis axis;
  bool registered = false;
  void start() {
    switch (axis.start()) {
      case SimulatedAxis::Start::Refused:
        return;
      case SimulatedAxis::Start::Stop:
        stop();
        return;
      case SimulatedAxis::Start::Started:
        registered = true;
        return;
    }
  }
  void stop() {
    registered = false;
    axis.stop();
  }
  void tick() {
    if (axis.step()) stop();
  }
  std::string line(const std::string& name, int tick) const {
    std::ostringstream out;
    out << name << ' ' << tick << ' ' << axis.position() << ' ' << axis.bit(0) << ' ' << axis.bit(1)
        << ' ' << axis.bit(2) << ' ' << axis.bit(7) << ' ' << axis.bit(9) << ' ' << axis.bit(10)
        << ' ' << (registered ? 1 : 0);
    return out.str();
  }
};

// Runs a case "name:start:negLimit:posLimit:ops" (ops as the reference model reads them) and
// returns its trace.
std::string runCase(const std::string& caseText) {
  std::vector<std::string> parts;
  std::stringstream in(caseText);
  for (std::string part; std::getline(in, part, ':');)
    parts.push_back(part);
  Driven d;
  const std::string& name = parts[0];
  d.axis.setPosition(std::stoi(parts[1]));
  d.axis.setLimits(std::stoi(parts[2]), std::stoi(parts[3]));
  std::string trace;
  int tick = 0;
  auto record = [&] { trace += d.line(name, tick) + "\n"; };
  record();
  std::stringstream ops(parts[4]);
  for (std::string op; std::getline(ops, op, ',');) {
    std::vector<int32_t> n;
    std::stringstream numbers(op.substr(1));
    for (std::string x; std::getline(numbers, x, '/');)
      if (x != "*") n.push_back(std::stoi(x));
    if (op[0] == 'P') {
      goToPosition(d.axis, n[0], n[1], n[2]);
      d.start();
      record();
    } else if (op[0] == 'V') {
      goWithVelocity(d.axis, n[0], n[1]);
      d.start();
      record();
    } else if (op[0] == 'T') {
      const bool untilStopped = op == "T*";
      for (int i = 0; d.registered && (untilStopped || i < n[0]); ++i) {
        if (i > 2000000) return trace + name + " did not end\n";
        d.tick();
        ++tick;
        record();
      }
    }
  }
  return trace;
}

std::string referenceTrace(const std::vector<std::string>& caseTexts) {
  QProcess python;
  QStringList args{QString(TAVLO_SOURCE_DIR) +
                   "/library/motorlink/tests/simulated_motion_reference.py"};
  for (const std::string& caseText : caseTexts)
    args << QString::fromStdString(caseText);
  python.start("python3", args);
  if (!python.waitForFinished(120000)) {
    python.kill();
    python.waitForFinished(1000);
    return "<the reference model did not finish>";
  }
  if (python.exitCode() != 0)
    return "<reference failed: " + python.readAllStandardError().toStdString() + ">";
  return python.readAllStandardOutput().toStdString();
}

TEST(SimulatedAxisTest, TracesMatchTheReferenceModelTickByTick) {
  const std::vector<std::string> cases = {
      // one revolution per second and per second squared: 2000, 38000, 40000 in 1098 ticks
      "trapezoid:0:0:40000:P40000/64425/16,T*",
      "triangle:0:0:40000:P1000/64425/16,T*",
      "downwards:40000:0:40000:P0/64425/16,T*",
      "beyond_limit:0:-44400:3400:P40000/64425/16,T*,P40000/64425/16,T5,P0/64425/16,T*",
      "velocity_down:20000:0:40000:V-500000/-31913,T*",
      "velocity_up:-500:-4400:43400:V500000/100,T*",
      "slow:0:0:40000:P100/500/100,T*",
      "tiny:0:0:40000:P5/805/1,T*",
      "restart:0:0:40000:P30000/200000/50,T40,P1000/100000/20,T*",
      "zero_length:1234:0:40000:P1234/64425/16,T*",
      "refused:0:0:40000:P9000/64425/16,T30,P0/0/16,T30,P0/100/0,T*",
      "velocity_zero:0:0:40000:P9000/64425/16,T30,V0/16,T5",
      "fast:0:-100000000:100000000:P90000000/2000000/10000,T*",
  };
  std::string ours;
  for (const std::string& c : cases)
    ours += runCase(c);
  const std::string reference = referenceTrace(cases);
  ASSERT_FALSE(reference.empty());
  ASSERT_NE(reference[0], '<') << reference;
  // Compare line by line so that a difference names its tick.
  std::istringstream a(ours), b(reference);
  std::string la, lb;
  int line = 0;
  while (true) {
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool gb = static_cast<bool>(std::getline(b, lb));
    ++line;
    ASSERT_EQ(ga, gb) << "trace lengths differ at line " << line;
    if (!ga) break;
    ASSERT_EQ(la, lb) << "line " << line;
  }
}

TEST(SimulatedAxisTest, KnownProfilesAndFirstTicks) {
  Driven d;
  d.axis.setLimits(0, 40000);
  goToPosition(d.axis, 40000, 64425, 16);
  d.start();
  EXPECT_EQ(d.axis.p1(), 2000);
  EXPECT_EQ(d.axis.p2(), 38000);
  EXPECT_EQ(d.axis.p3(), 40000);
  d.tick();
  EXPECT_EQ(d.axis.position(), 0) << "first tick: nearest(0.4)";
  d.tick();
  EXPECT_EQ(d.axis.position(), 1) << "second tick: nearest(0.8)";
  int ticks = 2;
  while (d.registered) {
    d.tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 1098);
  EXPECT_EQ(d.axis.position(), 40000);
  EXPECT_EQ(d.axis.bit(0), 0);

  Driven t;
  t.axis.setLimits(0, 40000);
  goToPosition(t.axis, 1000, 64425, 16);
  t.start();
  EXPECT_EQ(t.axis.p1(), 500);
  EXPECT_EQ(t.axis.p2(), 500);
  EXPECT_EQ(t.axis.p3(), 1000);
}

TEST(SimulatedAxisTest, VelocityMoveRunsToTheNegativeLimit) {
  Driven d;
  d.axis.setPosition(20000);
  d.axis.setLimits(0, 40000);
  goWithVelocity(d.axis, -500000, NO_VALUE);
  d.start();
  EXPECT_EQ(d.axis.mode(), SimulatedAxis::Mode::Velocity);
  EXPECT_EQ(d.axis.target(), -10000000);
  EXPECT_EQ(d.axis.bufferedVelocity(), 500000);
  EXPECT_EQ(d.axis.bufferedAcceleration(), 100);
  EXPECT_EQ(d.axis.direction(), -1);
  for (int i = 0; d.registered && i < 100000; ++i)
    d.tick();
  EXPECT_FALSE(d.registered);
  EXPECT_EQ(d.axis.position(), 0);
  EXPECT_EQ(d.axis.bit(2), 1) << "Bl";
  EXPECT_EQ(d.axis.bit(10), 1) << "Bm";
  EXPECT_EQ(d.axis.bit(7), 1) << "Bo";
}

TEST(SimulatedAxisTest, SettersDuringAMoveChangeOnlyTheBufferedValues) {
  Driven d;
  d.axis.setLimits(0, 40000);
  goToPosition(d.axis, 20000, 200000, 100);
  d.start();
  for (int i = 0; i < 20; ++i)
    d.tick();
  d.axis.setVelocityMode();  // buffered target 10000000
  d.axis.setBufferedVelocity(0);
  d.axis.setTarget(-5);
  for (int i = 0; d.registered && i < 100000; ++i)
    d.tick();
  EXPECT_EQ(d.axis.position(), 20000) << "the move ends on the target it started with";

  // goWithVelocity(0) while moving down stops the motor at once.
  goToPosition(d.axis, 0, 200000, 100);
  d.start();
  for (int i = 0; i < 20; ++i)
    d.tick();
  const int32_t where = d.axis.position();
  goWithVelocity(d.axis, 0, 100);
  d.start();
  EXPECT_FALSE(d.registered);
  EXPECT_EQ(d.axis.bit(0), 0);
  EXPECT_EQ(d.axis.position(), where);
}

TEST(SimulatedAxisTest, ThirtyTwoBitFaultsOverflow) {
  SimulatedAxis axis;
  axis.setPosition(2147483000);
  EXPECT_THROW(axis.setRelativeTarget(1000), tavlo::AutomationError);
  axis.setPosition(-2147483000);
  axis.setTarget(2147483000);
  axis.setBufferedVelocity(1000);
  axis.setBufferedAcceleration(10);
  try {
    axis.start();
    FAIL() << "the distance does not fit 32 bits";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), tavlo::ErrorNumber::Overflow);
  }
  EXPECT_EQ(axis.bit(0), 0) << "a failed start changes nothing";

  SimulatedAxis velocity;
  velocity.setVelocityMode();
  velocity.setTarget(INT32_MIN);
  velocity.setBufferedVelocity(-100);
  velocity.setBufferedAcceleration(10);
  EXPECT_THROW(velocity.start(), tavlo::AutomationError) << "-target beyond 32 bits";
}

// ---- The sweep.

struct SweepMove {
  int32_t start;
  int32_t target;
  int32_t velocity;
  int32_t acceleration;
};

// Ticks a move may take: the ramp up to full speed (every accelerating tick adds at least one
// count once the acceleration term reaches half a count), the distance at one count per tick
// at worst, and the ramp down again.
int64_t tickBound(const SweepMove& m) {
  const double a = std::max(m.acceleration, 1);
  const int64_t distance = std::llabs(static_cast<int64_t>(m.target) - m.start);
  const double rampTicks = std::ceil(20.0 / a) + 2 * std::sqrt(80.0 * distance / a) + 10;
  return static_cast<int64_t>(2 * rampTicks) + distance + 10;
}

// Runs a move to its end and checks the rules every tick; false (with a message) on a breach.
::testing::AssertionResult runChecked(Driven& d, const SweepMove& m, int64_t bound) {
  const int32_t neg = d.axis.negativeLimit();
  const int32_t pos = d.axis.positiveLimit();
  const int32_t expectedEnd = std::clamp(m.target, neg, pos);
  const int direction = m.target >= m.start ? 1 : -1;
  int64_t ticks = 0;
  int32_t previous = d.axis.position();
  while (d.registered) {
    d.tick();
    ++ticks;
    const int32_t now = d.axis.position();
    if ((now - previous) * direction < 0)
      return ::testing::AssertionFailure() << "moved away from the end at tick " << ticks;
    if (now < neg || now > pos)
      return ::testing::AssertionFailure() << "past a limit at tick " << ticks << ": " << now;
    if (ticks > bound) return ::testing::AssertionFailure() << "no end within " << bound;
    previous = now;
  }
  if (d.axis.position() != expectedEnd)
    return ::testing::AssertionFailure()
           << "ended at " << d.axis.position() << ", not " << expectedEnd;
  return ::testing::AssertionSuccess();
}

TEST(SimulatedAxisTest, EveryMoveOfTheSweepEndsOnItsTargetOrALimit) {
  const int32_t speeds[] = {1, 2, 5, 100, 500, 805, 806, 5000, 64425, 500000, 2000000};
  const int32_t accelerations[] = {1, 2, 3, 16, 100, 1000, 10000};
  const int32_t distances[] = {0, 1, 2, 3, 5, 7, 100, 4001, 40000, 200000};
  int moves = 0;
  for (int32_t v : speeds) {
    for (int32_t a : accelerations) {
      for (int32_t distance : distances) {
        for (int direction : {1, -1}) {
          Driven d;
          d.axis.setPosition(1000);
          // The limits cut the longest moves short, so both endings are swept.
          d.axis.setLimits(-100000, 100000);
          const SweepMove m{1000, 1000 + direction * distance, v, a};
          goToPosition(d.axis, m.target, v, a);
          d.start();
          ASSERT_TRUE(runChecked(d, m, tickBound(m)))
              << "v " << v << " a " << a << " distance " << direction * distance;
          ++moves;
        }
      }
    }
  }
  EXPECT_EQ(moves, 11 * 7 * 10 * 2);
}

TEST(SimulatedAxisTest, RestartsRefusalsAndSettersDuringMovesStillEnd) {
  // A pseudo-random walk of moves: restarts at random ticks, refused starts, setters while
  // moving; every move that runs to its end is checked.
  uint32_t seed = 12345;
  auto next = [&](uint32_t range) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % range;
  };
  Driven d;
  d.axis.setLimits(-50000, 50000);
  for (int round = 0; round < 400; ++round) {
    const int32_t target = static_cast<int32_t>(next(140000)) - 70000;
    const int32_t v = static_cast<int32_t>(next(3) == 0 ? next(1000) : next(2000000));
    const int32_t a = static_cast<int32_t>(next(4) == 0 ? next(20) : next(10000));
    const SweepMove m{d.axis.position(), target, v, a};
    goToPosition(d.axis, target, v, a);
    // Leave the end switches of an earlier move behind, as a reset and a move back would.
    d.axis.setBit(9, 0);
    d.axis.setBit(10, 0);
    const bool wasRegistered = d.registered;
    const int32_t clockBefore = d.axis.clock();
    d.start();
    if (v < 1 || a < 1) {
      EXPECT_EQ(d.registered, wasRegistered) << "a refused start changes nothing";
      EXPECT_EQ(d.axis.clock(), clockBefore);
      continue;
    }
    if (next(3) == 0) {
      // Interrupted: a few ticks, a setter or two, then the next move restarts from here.
      for (uint32_t i = next(200); i > 0 && d.registered; --i)
        d.tick();
      d.axis.setBufferedVelocity(static_cast<int32_t>(next(3)));
      d.axis.setTarget(static_cast<int32_t>(next(1000)));
      continue;
    }
    ASSERT_TRUE(runChecked(d, m, tickBound(m)))
        << "round " << round << " v " << v << " a " << a << " from " << m.start << " to " << target;
  }
}

}  // namespace
}  // namespace korrin
