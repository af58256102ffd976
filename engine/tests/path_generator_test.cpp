// The path generator: profile planning, sampling, arc geometry, settings and how a generation
// moves the start speed, clock and point on.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "engine/dri_exception.h"
#include "engine/path_generator.h"

namespace dri {
namespace {

constexpr double kPi = std::numbers::pi;

// The engine code a call fails with, or -1 when it does not fail.
int32_t codeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const CDRIException& e) {
    return e.code();
  }
  return -1;
}

// A generator set up the way the motion library times its paths.
PathGenerator libraryProfile(double acceleration, bool slowToEnd, int32_t step = 128) {
  PathGenerator g;
  g.setStartClock(0);
  g.setTimeDelta(step);
  g.setStartSpeed(0);
  g.setAcceleration(acceleration);
  g.setSlowToEndSpeed(slowToEnd);
  g.setEndSpeed(0);
  return g;
}

TEST(PathGeneratorTest, WorkedExampleMatchesToTheLastBit) {
  PathGenerator g = libraryProfile(0.05, true);
  const DataPairs pairs = g.createPath(50, 100000);

  const SpeedProfile& p = g.profile();
  EXPECT_EQ(p.t1, 1024);
  EXPECT_EQ(p.t2, 2048);
  EXPECT_EQ(p.total, 3072);
  EXPECT_EQ(p.a1, 0.048828125);
  EXPECT_EQ(p.a2, -0.002288818359375);
  EXPECT_EQ(p.a3, -0.046539306640625);
  EXPECT_EQ(solveTwoPhases(74400, 1024, 1024, 50, 0).middleSpeed, 47.65625);

  ASSERT_EQ(pairs.rows(), 2);
  ASSERT_EQ(pairs.pointCount(), 25);
  // Every point lies where the three phases put it exactly (all values here are short binary
  // fractions, so the exact positions are doubles too).
  const double c = 47.65625;
  for (int32_t j = 1; j <= 25; ++j) {
    const double t = (j - 1) * 128.0;
    double s = 0;
    if (t <= 1024) {
      s = p.a1 * t * t / 2;
    } else if (t <= 2048) {
      const double tau = t - 1024;
      s = 25600 + 50 * tau + p.a2 * tau * tau / 2;
    } else {
      const double tau = t - 2048;
      s = 25600 + (50 + c) * 1024 / 2 + c * tau + p.a3 * tau * tau / 2;
    }
    EXPECT_EQ(pairs(1, j), s) << "point " << j;
    EXPECT_EQ(pairs.clock(j), t) << "point " << j;
  }
  EXPECT_EQ(pairs(1, 25), 100000.0);
  EXPECT_EQ(g.startSpeed(), 0.0);
  EXPECT_EQ(g.startClock(), 3200);
}

TEST(PathGeneratorTest, CruiseAtEqualSpeedsIsSplitInTwo) {
  // Start, top and end speed 10 over 500: the cruise of 50 becomes one step, split into two.
  PathGenerator g = libraryProfile(0.01, true);
  g.setStartSpeed(10);
  g.setEndSpeed(10);
  const DataPairs pairs = g.createPath(10, 500);
  EXPECT_EQ(solveTwoPhases(500, 128, 128, 10, 10).middleSpeed, -6.09375);
  ASSERT_EQ(pairs.pointCount(), 3);
  const double positions[] = {0, 250, 500};
  for (int32_t j = 1; j <= 3; ++j) {
    EXPECT_EQ(pairs(1, j), positions[j - 1]);
    EXPECT_EQ(pairs.clock(j), (j - 1) * 128.0);
  }
  EXPECT_EQ(g.startSpeed(), 10.0);
  EXPECT_EQ(g.startClock(), 384);
}

TEST(PathGeneratorTest, ZeroLengthIsOnePoint) {
  PathGenerator g = libraryProfile(0.05, true);
  g.setStartClock(1000);
  const DataPairs created = g.createPath(50, 0);
  ASSERT_EQ(created.pointCount(), 1);
  EXPECT_EQ(created(1, 1), 0.0);
  EXPECT_EQ(created.clock(1), 1000.0);
  EXPECT_EQ(g.startClock(), 1128);

  const DataPairs generated = g.generatePath(50, 0);
  EXPECT_EQ(generated.rows(), 2);
  EXPECT_EQ(generated.pointCount(), 0);
  EXPECT_EQ(g.startClock(), 1256);
}

TEST(PathGeneratorTest, GenerateLeavesOutTheFirstPoint) {
  PathGenerator created = libraryProfile(0.05, true);
  PathGenerator generated = libraryProfile(0.05, true);
  const DataPairs all = created.createPath(50, 100000);
  const DataPairs rest = generated.generatePath(50, 100000);
  ASSERT_EQ(rest.pointCount(), all.pointCount() - 1);
  for (int32_t j = 1; j <= rest.pointCount(); ++j) {
    EXPECT_EQ(rest(1, j), all(1, j + 1));
    EXPECT_EQ(rest.clock(j), all.clock(j + 1));
  }
  EXPECT_EQ(generated.startClock(), created.startClock());
}

TEST(PathGeneratorTest, RefusedSettingsAndInputs) {
  struct Case {
    const char* what;
    std::function<void(PathGenerator&)> call;
  };
  const double seven[] = {1, 2, 3, 4, 5, 6, 7};
  const double four[] = {1, 2, 3, 4};
  const double three[] = {1, 2, 3};
  const double two[] = {1, 2};
  const Case cases[] = {
      {"start point axis 0", [](PathGenerator& g) { g.setStartPoint(0, 1); }},
      {"start point axis 7", [](PathGenerator& g) { (void)g.startPoint(7); }},
      {"plane 3", [](PathGenerator& g) { g.setPlane(3); }},
      {"plane -1", [](PathGenerator& g) { g.setPlane(-1); }},
      {"end speed -1", [](PathGenerator& g) { g.setEndSpeed(-1); }},
      {"end speed NaN", [](PathGenerator& g) { g.setEndSpeed(std::nan("")); }},
      {"start speed -1", [](PathGenerator& g) { g.setStartSpeed(-1); }},
      {"acceleration -0.5", [](PathGenerator& g) { g.setAcceleration(-0.5); }},
      {"time delta -1", [](PathGenerator& g) { g.setTimeDelta(-1); }},
      {"average time delta -1", [](PathGenerator& g) { g.setupTimeDelta(-1, 0, 0, 0); }},
      {"time delta 0 at generation",
       [](PathGenerator& g) {
         g.setTimeDelta(0);
         g.createPath(50, 100);
       }},
      {"negative start clock at generation",
       [](PathGenerator& g) {
         g.setStartClock(-1);
         g.createPath(50, 100);
       }},
      {"negative maximum speed", [](PathGenerator& g) { g.createPath(-1, 100); }},
      {"negative length", [](PathGenerator& g) { g.createPath(50, -1); }},
      {"length not a number", [](PathGenerator& g) { g.createPath(50, std::nan("")); }},
      {"infinite length",
       [](PathGenerator& g) { g.createPath(50, std::numeric_limits<double>::infinity()); }},
      {"negative maximum speed of a line", [&](PathGenerator& g) { g.createLinePath(-1, two); }},
      {"line of 7 axes", [&](PathGenerator& g) { g.createLinePath(50, seven); }},
      {"arc of 4 axes", [&](PathGenerator& g) { g.createArcPath(50, four, four, dri_clockwise); }},
      {"arc centre of another size",
       [&](PathGenerator& g) { g.createArcPath(50, three, two, dri_clockwise); }},
      {"arc of radius 0",
       [&](PathGenerator& g) {
         const double origin[] = {0, 0};
         g.createArcPath(50, two, origin, dri_clockwise);
       }},
      {"no acceleration, speed change",
       [](PathGenerator& g) {
         g.setAcceleration(0);
         g.setStartSpeed(10);
         g.createPath(12, 1000);
       }},
      {"no acceleration, other end speed",
       [](PathGenerator& g) {
         g.setAcceleration(0);
         g.setStartSpeed(10);
         g.setEndSpeed(5);
         g.createPath(10, 1000);
       }},
  };
  for (const Case& c : cases) {
    PathGenerator g = libraryProfile(0.05, true);
    EXPECT_EQ(codeOf([&] { c.call(g); }), EngineCode::InvalidData) << c.what;
  }
}

TEST(PathGeneratorTest, NoAccelerationAtConstantSpeedTakesTheRamp) {
  // The needed acceleration 0 is not below the limit 0: a ramp of at least two steps.
  PathGenerator g = libraryProfile(0, true);
  g.setStartSpeed(10);
  g.setEndSpeed(10);
  const DataPairs pairs = g.createPath(10, 1280);
  ASSERT_EQ(pairs.pointCount(), 3);
  EXPECT_EQ(pairs(1, 2), 640.0);
  EXPECT_EQ(pairs(1, 3), 1280.0);
  EXPECT_EQ(g.startSpeed(), 10.0);
}

TEST(PathGeneratorTest, EndSpeedWithoutSlowingIsTheMaximumOrWhatTheLengthAllows) {
  // Long enough: the path ends at the maximum speed.
  PathGenerator longPath = libraryProfile(0.05, false);
  longPath.createPath(50, 100000);
  EXPECT_NEAR(longPath.startSpeed(), 50, 1e-9);
  // Too short to reach it: the speed that accelerating over the whole length reaches.
  PathGenerator shortPath = libraryProfile(0.05, false);
  shortPath.setStartSpeed(2);
  shortPath.createPath(50, 1000);
  EXPECT_NEAR(shortPath.startSpeed(), std::sqrt(2 * 2 + 2 * 0.05 * 1000), 1e-9);
}

TEST(PathGeneratorTest, ConsecutiveLinesContinueWhereThePreviousEnded) {
  PathGenerator g = libraryProfile(0.001, false);
  const double first[] = {5, 5};
  const DataPairs one = g.createLinePath(0.1, first);
  const int32_t last = one.pointCount();
  EXPECT_NEAR(one(1, last), 5, 1e-12);
  EXPECT_NEAR(one(2, last), 5, 1e-12);
  const double speedAfterFirst = g.startSpeed();
  EXPECT_NEAR(speedAfterFirst, 0.1, 1e-12);
  EXPECT_EQ(g.startPoint(1), 5.0);
  EXPECT_EQ(g.startPoint(2), 5.0);
  EXPECT_EQ(g.startClock(), one.clock(last) + 128);

  // The second line is the one a fresh generator makes from the first one's end, clock and
  // final speed.
  const double second[] = {9, 5};
  const DataPairs two = g.createLinePath(0.1, second);
  PathGenerator fresh = libraryProfile(0.001, false);
  fresh.setStartPoint(1, 5);
  fresh.setStartPoint(2, 5);
  fresh.setStartClock(static_cast<int32_t>(one.clock(last)) + 128);
  fresh.setStartSpeed(speedAfterFirst);
  const DataPairs expected = fresh.createLinePath(0.1, second);
  ASSERT_EQ(two.pointCount(), expected.pointCount());
  for (size_t i = 0; i < two.values().size(); ++i)
    EXPECT_EQ(two.values()[i], expected.values()[i]) << i;
  EXPECT_EQ(two(1, 1), 5.0);
  EXPECT_EQ(two(2, 1), 5.0);
  EXPECT_EQ(two.clock(1), one.clock(last) + 128);
  for (int32_t j = 1; j <= two.pointCount(); ++j)
    EXPECT_EQ(two(2, j), 5.0);
}

TEST(PathGeneratorTest, LineAxesNotGivenStayWhereTheyStart) {
  PathGenerator g = libraryProfile(0.05, true);
  for (int32_t axis = 1; axis <= 6; ++axis)
    g.setStartPoint(axis, axis * 10);
  const double end[] = {100, 200};
  const DataPairs pairs = g.createLinePath(50, end);
  EXPECT_EQ(pairs.axisCount(), 2);
  EXPECT_DOUBLE_EQ(g.length(), std::hypot(90, 180));
  EXPECT_EQ(g.startPoint(1), 100.0);
  EXPECT_EQ(g.startPoint(2), 200.0);
  for (int32_t axis = 3; axis <= 6; ++axis)
    EXPECT_EQ(g.startPoint(axis), axis * 10.0);
}

struct ArcCase {
  const char* what;
  std::vector<double> start;
  std::vector<double> end;
  std::vector<double> center;
  int32_t plane;
  enum_arcdirection direction;
  double sweep;
  double rise;
};

TEST(PathGeneratorTest, ArcsSweepTheirAngleOnTheirRadius) {
  const ArcCase cases[] = {
      {"quarter counterclockwise", {1, 0}, {0, 1}, {0, 0}, 0, dri_counterclockwise, kPi / 2, 0},
      {"three quarters clockwise", {1, 0}, {0, 1}, {0, 0}, 0, dri_clockwise, 3 * kPi / 2, 0},
      {"full circle counterclockwise", {1, 0}, {1, 0}, {0, 0}, 0, dri_counterclockwise, 2 * kPi, 0},
      {"full circle clockwise", {1, 0}, {1, 0}, {0, 0}, 0, dri_clockwise, 2 * kPi, 0},
      {"any other direction runs counterclockwise",
       {1, 0},
       {0, 1},
       {0, 0},
       0,
       static_cast<enum_arcdirection>(7),
       kPi / 2,
       0},
      {"helix", {1, 0, 0}, {1, 0, 4}, {0, 0, 0}, 0, dri_counterclockwise, 2 * kPi, 4},
      {"plane 1: axes 1 and 3, rising along 2",
       {3, 1, 2},
       {2, 6, 3},
       {2, 0, 2},
       1,
       dri_counterclockwise,
       kPi / 2,
       5},
      {"plane 2: axes 2 and 3, rising along 1",
       {-1, 0, -2},
       {-3, 2, 0},
       {0, 0, 0},
       2,
       dri_clockwise,
       3 * kPi / 2,
       -2},
  };
  const int axesOf[3][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}};
  for (const ArcCase& c : cases) {
    PathGenerator g = libraryProfile(0.00001, true, 64);
    g.setPlane(c.plane);
    for (size_t k = 0; k < c.start.size(); ++k)
      g.setStartPoint(static_cast<int32_t>(k + 1), c.start[k]);
    const DataPairs pairs = g.createArcPath(0.001, c.end, c.center, c.direction);
    const int x = axesOf[c.plane][0], y = axesOf[c.plane][1], z = axesOf[c.plane][2];
    const double r = std::hypot(c.start[x] - c.center[x], c.start[y] - c.center[y]);
    EXPECT_NEAR(g.length(), std::hypot(c.rise, r * c.sweep), 1e-12) << c.what;
    EXPECT_NEAR(g.radius(), r, 1e-15) << c.what;
    ASSERT_GT(pairs.pointCount(), 10) << c.what;
    for (int32_t j = 1; j <= pairs.pointCount(); ++j) {
      const double px = pairs(x + 1, j) - c.center[x], py = pairs(y + 1, j) - c.center[y];
      ASSERT_NEAR(std::hypot(px, py), r, 1e-12) << c.what << " point " << j;
    }
    const int32_t last = pairs.pointCount();
    for (size_t k = 0; k < c.start.size(); ++k) {
      EXPECT_NEAR(pairs(static_cast<int32_t>(k + 1), 1), c.start[k], 1e-12) << c.what;
      EXPECT_NEAR(pairs(static_cast<int32_t>(k + 1), last), c.end[k], 1e-9) << c.what;
    }
    // The angle runs one way only: the direction of the sweep.
    const double sign = c.direction == dri_clockwise ? -1 : 1;
    const double a1 = std::atan2(pairs(y + 1, 2) - c.center[y], pairs(x + 1, 2) - c.center[x]);
    const double a0 = std::atan2(c.start[y] - c.center[y], c.start[x] - c.center[x]);
    EXPECT_GT(sign * std::remainder(a1 - a0, 2 * kPi), 0) << c.what;
    if (c.start.size() == 3) {
      // The helix coordinate rises in proportion to the distance along the path.
      const double midZ = pairs(z + 1, (last + 1) / 2);
      EXPECT_GT((midZ - c.start[z]) * c.rise, 0) << c.what;
    }
  }
}

TEST(PathGeneratorTest, ArcNeedsBothCoordinatesOfItsPlane) {
  // Planes 1 and 2 contain axis 3: an arc of two elements there would run on a coordinate left
  // over from an earlier call.
  const double end3[] = {0, 5, 1};
  const double center3[] = {0, 5, 0};
  const double end2[] = {0, 1};
  const double center2[] = {0, 0};
  for (int32_t plane : {1, 2}) {
    PathGenerator g = libraryProfile(0.001, true);
    g.setPlane(plane);
    g.setStartPoint(1, 1);
    g.setStartPoint(2, 1);
    g.setStartPoint(3, 1);
    (void)g.createArcPath(0.1, end3, center3, dri_counterclockwise);
    EXPECT_EQ(codeOf([&] { g.createArcPath(0.1, end2, center2, dri_counterclockwise); }),
              EngineCode::InvalidData)
        << "plane " << plane;
  }
  PathGenerator g = libraryProfile(0.001, true);
  const double end1[] = {1};
  EXPECT_EQ(codeOf([&] { g.createArcPath(0.1, end1, end1, dri_clockwise); }),
            EngineCode::InvalidData);
}

TEST(PathGeneratorTest, PlaneArcOfTwoElementsDoesNotRiseOnAnEarlierHeight) {
  PathGenerator g = libraryProfile(0.001, true);
  g.setStartPoint(1, 1);
  const double helixEnd[] = {1, 0, 50};
  const double origin3[] = {0, 0, 0};
  (void)g.createArcPath(1, helixEnd, origin3, dri_counterclockwise);
  EXPECT_EQ(g.startPoint(3), 50.0);
  // A flat arc after it: the third coordinate stays at the start point's, so no rise adds
  // to the length.
  const double end[] = {0, 1};
  const double origin[] = {0, 0};
  (void)g.createArcPath(1, end, origin, dri_counterclockwise);
  EXPECT_DOUBLE_EQ(g.length(), kPi / 2);
  EXPECT_EQ(g.startPoint(3), 50.0);
}

TEST(PathGeneratorTest, PathsWhosePlanWouldStepBackRunForward) {
  // Each plan here put a sample behind the one before it (distances of the plan in the
  // comments); the path changes speed straight from the start to the end speed instead, or
  // covers its length in one step when no forward path can end at the end speed.
  struct Case {
    const char* what;
    double startSpeed;
    double maxSpeed;
    double acceleration;
    double endSpeed;
    bool slowToEnd;
    double length;
    int32_t step;
    std::vector<double> distances;  // of every point
    double lastSpeed;
  };
  const double rootOf24 = std::sqrt(24.0);  // the speed that a = 0.01 reaches over 1200
  const Case cases[] = {
      // 0, 333.3, 193.3, 1000: the turn below zero speed after rounding both phases up.
      {"start and end speed above the maximum", 10, 1, 1, 10, true, 1000, 128, {0, 500, 1000}, 10},
      // 0, -138.1, 10: every phase rounds to one step, the end speed is out of reach in one.
      {"a ramp of one-step phases from rest", 0, 10, 1, 0, false, 10, 128, {0, 10}, 0.15625},
      // 0, 370, 100: the brake from 20 to 0 needs more length than there is.
      {"a stop that the length cannot hold", 20, 5, 10, 0, true, 100, 64, {0, 100}, 0},
      // 0, -10.8, 48.6, 270.2, 654.0, 1200.0000000000002: the rounded phases turn below zero
      // right after the start.
      {"an end speed above the maximum, from rest",
       0,
       1,
       0.01,
       5,
       true,
       1200,
       128,
       {0, 71.616328230938308, 286.46531292375323, 658.08164115469151, 1200},
       rootOf24},
  };
  for (const Case& c : cases) {
    for (const bool asLine : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (asLine ? ", as a line" : ", as a distance"));
      PathGenerator g = libraryProfile(c.acceleration, c.slowToEnd, c.step);
      g.setStartSpeed(c.startSpeed);
      g.setEndSpeed(c.endSpeed);
      // The line runs along (3, 4) / 5 so that its distances are those of the distance path.
      const double end[] = {0.6 * c.length, 0.8 * c.length};
      const DataPairs pairs =
          asLine ? g.createLinePath(c.maxSpeed, end) : g.createPath(c.maxSpeed, c.length);
      ASSERT_EQ(pairs.pointCount(), static_cast<int32_t>(c.distances.size()));
      for (int32_t j = 1; j <= pairs.pointCount(); ++j) {
        const double along = asLine ? std::hypot(pairs(1, j), pairs(2, j)) : pairs(1, j);
        EXPECT_NEAR(along, c.distances[j - 1], 1e-9 * c.length) << "point " << j;
        EXPECT_EQ(pairs.clock(j), (j - 1) * double(c.step)) << "point " << j;
      }
      if (!asLine) {
        EXPECT_EQ(pairs(1, pairs.pointCount()), c.length);
      }
      EXPECT_NEAR(g.startSpeed(), c.lastSpeed, 1e-12);
      EXPECT_EQ(g.startClock(), pairs.pointCount() * c.step);
    }
  }
}

TEST(PathGeneratorTest, TurnWithinRoundingOfTheStartStillEndsExactly) {
  // The end speed is what accelerating over the whole length reaches, so the needed
  // acceleration equals the limit up to rounding and the turn falls on the start. Its first
  // phase must still take a step: with none, the path would jump in speed and end elsewhere.
  PathGenerator g = libraryProfile(5.708445575594676e-05, true);
  g.setStartSpeed(0.043223973587037959);
  g.setEndSpeed(0.057519820147024711);
  const double length = 5.910613946144446;
  const DataPairs pairs = g.createPath(0.037923547967036196, length);
  EXPECT_GT(g.profile().t1, 0);
  EXPECT_NEAR(pairs(1, pairs.pointCount()), length, 1e-12);
  EXPECT_NEAR(
      g.startSpeed(),
      std::sqrt(0.043223973587037959 * 0.043223973587037959 + 2 * 5.708445575594676e-05 * length),
      1e-15);
}

TEST(PathGeneratorTest, PathsWithoutAFiniteEndAreRefused) {
  struct Case {
    const char* what;
    double startSpeed;
    double acceleration;
    double maxSpeed;
    double length;
    int32_t step;
    int32_t startClock;
  };
  const Case cases[] = {
      {"maximum speed 0", 0, 0.05, 0, 100, 128, 0},
      {"maximum speed 0 while moving", 5, 0.05, 0, 100, 128, 0},
      {"at rest without acceleration", 0, 0, 0, 100, 128, 0},
      {"more points than a path may hold", 0, 1, 1, 2e7, 1, 0},
      {"a clock beyond 32 bits", 0, 1, 1, 1e6, 1, std::numeric_limits<int32_t>::max() - 1000},
      {"a speed too high to plan", 0, 1, std::numeric_limits<double>::max(), 1e300, 128, 0},
  };
  for (const Case& c : cases) {
    PathGenerator g = libraryProfile(c.acceleration, true, c.step);
    g.setStartSpeed(c.startSpeed);
    g.setEndSpeed(c.startSpeed);
    g.setStartClock(c.startClock);
    EXPECT_EQ(codeOf([&] { g.createPath(c.maxSpeed, c.length); }), EngineCode::InvalidData)
        << c.what;
    EXPECT_EQ(g.startClock(), c.startClock) << c.what;
    EXPECT_EQ(g.startSpeed(), c.startSpeed) << c.what;
  }
  // The largest path allowed still fits.
  PathGenerator g = libraryProfile(1, false, 1);
  g.setStartSpeed(1);
  const DataPairs pairs = g.createPath(1, PathGenerator::kMaxPoints - 1);
  EXPECT_EQ(pairs.pointCount(), PathGenerator::kMaxPoints);
}

TEST(PathGeneratorTest, SettingsPersistAndSetupTakesTheAverageStep) {
  PathGenerator g;
  EXPECT_EQ(g.timeDelta(), 0);
  EXPECT_TRUE(g.slowToEndSpeed());
  g.setupTimeDelta(64, 999, 5, 6);
  EXPECT_EQ(g.timeDelta(), 64);
  g.setStartClock(-5);  // stored; refused only when a path is generated
  EXPECT_EQ(g.startClock(), -5);
  g.setSlowToEndSpeed(false);
  g.setAcceleration(0.5);
  g.setEndSpeed(3);
  g.setPlane(2);
  g.setStartPoint(6, -1.5);
  EXPECT_FALSE(g.slowToEndSpeed());
  EXPECT_EQ(g.acceleration(), 0.5);
  EXPECT_EQ(g.endSpeed(), 3);
  EXPECT_EQ(g.plane(), 2);
  EXPECT_EQ(g.startPoint(6), -1.5);
}

TEST(DataPairsTest, ShapeAccessAndCopies) {
  DataPairs pairs(2, 3);
  EXPECT_EQ(pairs.rows(), 3);
  EXPECT_EQ(pairs.axisCount(), 2);
  EXPECT_EQ(pairs.pointCount(), 3);
  auto values = pairs.mutableValues();
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<double>(i);
  // The first index varies fastest.
  EXPECT_EQ(pairs(1, 1), 0.0);
  EXPECT_EQ(pairs(3, 1), 2.0);
  EXPECT_EQ(pairs(1, 2), 3.0);
  EXPECT_EQ(pairs.clock(3), 8.0);
  EXPECT_EQ(pairs.point(2)[2], 5.0);
  EXPECT_EQ(pairs.at(2, 3), 7.0);
  EXPECT_THROW((void)pairs.at(0, 1), std::out_of_range);
  EXPECT_THROW((void)pairs.at(4, 1), std::out_of_range);
  EXPECT_THROW((void)pairs.at(1, 4), std::out_of_range);

  DataPairs copy = pairs;
  values[0] = 42;
  EXPECT_EQ(copy(1, 1), 0.0);
  DataPairs moved = std::move(copy);
  EXPECT_EQ(moved.clock(3), 8.0);
  EXPECT_TRUE(DataPairs().empty());
  EXPECT_EQ(DataPairs().values().size(), 0u);
}

}  // namespace
}  // namespace dri
