// Geometry on points: distances, points along segments, circle centres, slopes, angles and
// quadrants, the guarded inverse sine and cosine, triangle areas.
#include "library/model/point_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/foundation/log.h"
#include "library/model/tests/motion_fixture.h"
#include "platform/automation_error.h"

namespace {

using korrin::kPi;
using korrin::kTwoPi;
using korrin::Node;
namespace geometry = korrin::geometry;

// Checks point geometry against values worked out by hand, mostly with tables of cases run through
// one loop. Points come from the fixture's point(), which takes the axis values in order from axis
// 1. Failures show in two ways: as an error number, which errorOf takes from the thrown
// AutomationError, or as an empty result with a log line. The coordinate system, the pitch ratios
// and the recorded log lines are fixture state, so a test sets them before the call whose result
// depends on them.
class PointGeometryTest : public tavlo::testing::MotionTest {};

// Gives 0 when body ends normally, so 0 stands for no error. An exception of another type passes
// through and fails the test.
int errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const tavlo::AutomationError& e) {
    return e.number();
  }
  return 0;
}

TEST_F(PointGeometryTest, DistanceScalesEachAxisByItsRatio) {
  struct Case {
    std::initializer_list<int32_t> from, to;
    double rx, ry, rz, expected;
  };
  // A ratio of 2 on axis 2 turns a difference of 100 into 200, and a ratio of 0 removes its axis,
  // so 30 on axis 3 counts as 0. In the fifth row only the X difference of 10 remains, times 0.5.
  const Case cases[] = {
      {{0, 0, 0}, {3, 4, 0}, 1, 1, 1, 5},
      {{0, 0, 0}, {0, 100, 0}, 1, 2, 1, 200},
      {{10, 10, 10}, {10, 10, 10}, 1, 1, 1, 0},
      {{0, 0, 0}, {1, 1, 1}, 1, 1, 1, std::sqrt(3.0)},
      {{-5, 0, 0, 1000}, {5, 0, 0, -1000}, 0.5, 1, 1, 5},  // axes 4..8 never count
      {{0, 0, 0}, {0, 0, 30}, 1, 1, 0, 0},
  };
  for (const Case& c : cases) {
    auto from = point(c.from), to = point(c.to);
    EXPECT_DOUBLE_EQ(geometry::distanceBetweenNodes(*from, *to, c.rx, c.ry, c.rz), c.expected);
  }
  // The two values are 2147483649 apart, which does not fit in 32 bits, so the subtraction itself
  // must raise overflow 6. The smallest value is written as a difference because 2147483648 is not
  // an int literal.
  auto low = point({-2147483647 - 1}), high = point({1});
  EXPECT_EQ(errorOf([&] { geometry::distanceBetweenNodes(*high, *low, 1, 1, 1); }), 6);
}

TEST_F(PointGeometryTest, PointsAlongASegmentInterpolateAllEightAxes) {
  auto from = point({0, 0, 0, 0, 0, 0, 0, 0});
  auto to = point({5, 0, 0, 5, 7, -5, 100, 3});
  // Length 5 over axes 1..3; the mean rounds halves to even.
  auto mid = geometry::getNodeOnPath(*from, *to, 2.5);
  // A distance of 2.5 on a length of 5 is the ratio 0.5. The ties show the rounding: 2.5 gives 2,
  // 3.5 gives 4, -2.5 gives -2 and 1.5 gives 2. Axis 7 moves by 100 without making the segment
  // longer.
  const int32_t expected[] = {2, 0, 0, 2, 4, -2, 50, 2};
  for (int16_t i = 1; i <= 8; ++i)
    EXPECT_EQ(mid->currentAxis(i), expected[i - 1]) << i;
  EXPECT_EQ(mid->name(), "");
  EXPECT_EQ(mid->speed(), 10);

  // The distance is not limited to the segment.
  EXPECT_EQ(geometry::getNodeOnPath(*from, *to, 10)->currentAxis(1), 10);
  // The ratio is -5 / 5 = -1, which puts the point as far before the start as the end lies behind
  // it.
  EXPECT_EQ(geometry::getNodeOnPath(*from, *to, -5)->currentAxis(1), -5);

  // In the user system only the user array of the new point is set.
  useSystem(korrin::USER_SYSTEM);
  // These points are made after the switch, so their values go to the user array. Points made
  // before it would read as 0 here.
  auto ua = point({0, 0, 0}), ub = point({0, 1000, 0});
  auto onUser = geometry::getNodeOnPath(*ua, *ub, 250);
  EXPECT_EQ(onUser->currentAxis(2), 250);
  EXPECT_EQ(onUser->axis(2), 0);
}

// getNodeOnPath takes no ratios as arguments, so they must be set on the slides before the call.
TEST_F(PointGeometryTest, PointsAlongASegmentUseTheSlidesPitchRatios) {
  setPitchRatios(10, 20, 10);  // axis 2 counts double
  auto from = point({0, 0, 0}), to = point({0, 1000, 0});
  // The scaled length is 2000, so 500 is a quarter of the way.
  EXPECT_EQ(geometry::getNodeOnPath(*from, *to, 500)->currentAxis(2), 250);
}

TEST_F(PointGeometryTest, EqualPointsGiveACopyOfTheStartAndADeveloperLine) {
  // The points differ on axis 4 only. They still count as identical because the length is taken
  // over axes 1..3, and the result keeps the start's 10 on axis 4.
  auto from = point({7, 8, 9, 10}, "A");
  // A key other than 0 is needed here to show that the copy does not take it over.
  from->setKey(5);
  auto to = point({7, 8, 9, 11});
  auto result = geometry::getNodeOnPath(*from, *to, 100);
  // Compares the pointers: the caller gets a new object and can change it without touching the
  // start.
  EXPECT_NE(result, from);
  EXPECT_EQ(result->name(), "A");
  EXPECT_EQ(result->key(), 0);
  EXPECT_EQ(result->currentAxis(4), 10);
  EXPECT_TRUE(
      logged("From and To points are identical. Can't find a point on the path of zero length",
             korrin::LogLevel::DEVELOPER));
}

TEST_F(PointGeometryTest, CircleCentresOfThreePoints) {
  struct Case {
    std::initializer_list<int32_t> p1, p2, p3;
    korrin::AxisPitchRatios ratios;
    int32_t x, y, z;
  };
  // Empty ratios leave the axes unscaled. For (0,0), (1000,1000), (2000,1000) the second chord
  // puts the centre at x = 1500, and the first chord requires x + y = 1000, so y = -500. In the
  // last row the scaled centre is (1000, -750), and dividing X by its ratio 2 gives 500.
  const Case cases[] = {
      {{0, 0, 5}, {1000, 1000, 7}, {2000, 0, 9}, {}, 1000, 0, 7},
      {{1000, 0}, {0, 1000}, {-1000, 0}, {}, 0, 0, 0},
      // The first two points share their Y value, or their X value.
      {{0, 0}, {1000, 0}, {1000, 1000}, {}, 500, 500, 0},
      {{0, 0}, {0, 1000}, {1000, 1000}, {}, 500, 500, 0},
      {{0, 0}, {1000, 1000}, {2000, 1000}, {}, 1500, -500, 0},
      // Centres in all four quadrants, far from the origin.
      {{1000000, 1000000}, {1001000, 1001000}, {1002000, 1000000}, {}, 1001000, 1000000, 0},
      {{-3000, 2000}, {-2000, 3000}, {-1000, 2000}, {}, -2000, 2000, 0},
      {{-3000, -1000}, {-2000, 0}, {-1000, -1000}, {}, -2000, -1000, 0},
      {{1000, -2000}, {2000, -1000}, {3000, -2000}, {}, 2000, -2000, 0},
      // Large coordinates keep their precision.
      {{-1000000000, 0}, {0, 1000000000}, {1000000000, 0}, {}, 0, 0, 0},
      // Scaled X: (0,0), (1000,500), (2000,0) in scaled units.
      {{0, 0}, {500, 500}, {1000, 0}, {2, 1, 1}, 500, -750, 0},
  };
  for (const Case& c : cases) {
    auto center =
        geometry::getCenterOfThreePointCircle(*point(c.p1), *point(c.p2), *point(c.p3), c.ratios);
    // Ends the test on an empty result, which the next lines would otherwise dereference.
    ASSERT_TRUE(center);
    EXPECT_EQ(center->axis(1), c.x);
    EXPECT_EQ(center->axis(2), c.y);
    EXPECT_EQ(center->axis(3), c.z);
  }
  EXPECT_FALSE(logged("Can't decide the center from three points", korrin::LogLevel::WARNING));
}

TEST_F(PointGeometryTest, PointsOnOneLineHaveNoCentre) {
  struct Case {
    std::initializer_list<int32_t> p1, p2, p3;
  };
  // The points of the fourth row differ in Z only and so fall together in the XY plane. In the
  // last row the centre would lie at a Y of about -2.3e16.
  const Case cases[] = {
      {{0, 0}, {1000, 1000}, {2000, 2000}},
      {{0, 0}, {1000, 0}, {2000, 0}},
      {{5, 5}, {5, 5}, {100, 7}},
      {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}},
      // A centre beyond the 32-bit range.
      {{-2000000000, 0}, {0, 1}, {2000000000, 0}},
      {{-2147483647 - 1, 0}, {2147483647, 0}, {0, 100}},
  };
  for (const Case& c : cases) {
    // Without this, the warning of an earlier case would satisfy the check for a later one.
    clearLines();
    EXPECT_FALSE(geometry::getCenterOfThreePointCircle(*point(c.p1), *point(c.p2), *point(c.p3)));
    EXPECT_TRUE(logged("Can't decide the center from three points", korrin::LogLevel::WARNING));
  }
}

TEST_F(PointGeometryTest, SlopesAndTheirFaults) {
  // A vertical line gives 100000000 whichever way it runs, and so do two equal points.
  EXPECT_EQ(geometry::slopeOfLine(*point({5, 0}), *point({5, -300}), 1, 1), 100000000.0);
  EXPECT_EQ(geometry::slopeOfLine(*point({5, 0}), *point({5, 0}), 1, 1), 100000000.0);
  EXPECT_EQ(geometry::slopeOfLine(*point({0, 0}), *point({100, -50}), 1, 1), -0.5);
  EXPECT_EQ(geometry::slopeOfLine(*point({0, 0}), *point({100, 50}), 2, 1), 0.25);
  // A ratio of 0 does not make the line count as vertical, so the division is reached: 50 / 0
  // raises 11, while 0 / 0 raises 6.
  EXPECT_EQ(errorOf([&] { geometry::slopeOfLine(*point({0, 0}), *point({100, 50}), 0, 1); }), 11);
  EXPECT_EQ(errorOf([&] { geometry::slopeOfLine(*point({0, 0}), *point({100, 0}), 0, 1); }), 6);
}

TEST_F(PointGeometryTest, GuardedInverseSineAndCosine) {
  struct Case {
    double ratio;
    double moved;
    double asinResult;
    double acosResult;
  };
  // Exactly 1 and -1 stay as they are. Other positive ratios move down by 1e-8, while zero and
  // negative ones move up by 1e-8.
  const Case cases[] = {
      {1.0, 1.0, kPi / 2, 0.0},
      {-1.0, -1.0, -kPi / 2, kPi},
      {0.5, 0.49999999, std::asin(0.49999999), kPi / 2 - std::asin(0.49999999)},
      {0.0, 1e-8, 1e-8, kPi / 2 - 1e-8},
      {-0.5, -0.49999999, std::asin(-0.49999999), kPi / 2 - std::asin(-0.49999999)},
      {0.99999999, 0.99999998, std::asin(0.99999998), kPi / 2 - std::asin(0.99999998)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    // Both functions change their argument, so each gets its own copy; a shared one would be moved
    // twice.
    double r1 = c.ratio, r2 = c.ratio;
    EXPECT_NEAR(geometry::asin(r1), c.asinResult, 1e-12);
    EXPECT_NEAR(geometry::acos(r2), c.acosResult, 1e-12);
    EXPECT_DOUBLE_EQ(r1, c.moved);
    EXPECT_DOUBLE_EQ(r2, c.moved);
  }
  double tooLarge = 1.5, tooSmall = -1.1;
  EXPECT_EQ(errorOf([&] { geometry::asin(tooLarge); }), 5);
  EXPECT_EQ(errorOf([&] { geometry::acos(tooSmall); }), 5);
}

// In quadrants 2 and 4 a negative slope is shifted, by pi and by two pi: slope -1 in quadrant 4
// gives 7 pi / 4. A positive slope in quadrant 2 stays unshifted, which a point straight above the
// centre needs. An unknown quadrant such as 9 shifts nothing.
TEST_F(PointGeometryTest, AnglesFromSlopeAndQuadrant) {
  EXPECT_DOUBLE_EQ(geometry::atan(-1, 4), std::atan(-1.0) + kTwoPi);
  EXPECT_DOUBLE_EQ(geometry::atan(1, 2), std::atan(1.0));
  EXPECT_DOUBLE_EQ(geometry::atan(-1, 2), std::atan(-1.0) + kPi);
  EXPECT_DOUBLE_EQ(geometry::atan(1, 3), std::atan(1.0) + kPi);
  EXPECT_DOUBLE_EQ(geometry::atan(-1, 1), std::atan(-1.0));
  EXPECT_DOUBLE_EQ(geometry::atan(-1, 9), std::atan(-1.0));
  EXPECT_EQ(geometry::radToDegree(3.14159265358979), 180.0);
  EXPECT_EQ(geometry::degreeToRadian(180), 3.14159265358979);
}

TEST_F(PointGeometryTest, QuadrantsAndDirectionAnglesAroundACentre) {
  struct Case {
    std::initializer_list<int32_t> p;
    int16_t quadrant;
    double angle;
  };
  // A difference of 0 counts with the negative side on both axes. So (1100, 1000) falls in
  // quadrant 4 and (1000, 1100) in quadrant 2.
  const Case cases[] = {
      {{1100, 1100}, 1, kPi / 4},    {{900, 1100}, 2, 3 * kPi / 4}, {{900, 900}, 3, 5 * kPi / 4},
      {{1100, 900}, 4, 7 * kPi / 4}, {{1100, 1000}, 4, 0},          {{1000, 1100}, 2, kPi / 2},
      {{900, 1000}, 3, kPi},         {{1000, 900}, 3, 3 * kPi / 2},
  };
  auto center = point({1000, 1000});
  for (const Case& c : cases) {
    auto p = point(c.p);
    const int16_t quadrant = geometry::whichQuadrant(*center, *p);
    EXPECT_EQ(quadrant, c.quadrant);
    const double angle = geometry::atan(geometry::slopeOfLine(*center, *p, 1, 1), quadrant);
    // The tolerance covers vertical lines: their slope of 100000000 gives an angle about 1e-8
    // short of a right angle.
    EXPECT_NEAR(angle, c.angle, 1e-7);
  }
  EXPECT_EQ(geometry::whichQuadrant(*center, *center), 3);
}

TEST_F(PointGeometryTest, TriangleAreas) {
  // The area is signed: half of 1 * 1 - 0 * 0 is 0.5 for a counterclockwise turn, and swapping the
  // last two points flips the sign.
  EXPECT_EQ(
      geometry::vectorTriangleAreaTwoDimension(*point({0, 0}), *point({1, 0}), *point({0, 1})),
      0.5);
  EXPECT_EQ(
      geometry::vectorTriangleAreaTwoDimension(*point({0, 0}), *point({0, 1}), *point({1, 0})),
      -0.5);
  EXPECT_EQ(
      geometry::vectorTriangleAreaTwoDimension(*point({0, 0}), *point({1, 1}), *point({2, 2})),
      0.0);
  EXPECT_EQ(geometry::scalarTriangleAreaThreeDimension(*point({0, 0, 0}), *point({0, 2, 0}),
                                                       *point({0, 0, 2}), 1, 1, 1),
            2.0);
  // The ratios stretch the legs to 2 and 3, so the area is 2 * 3 / 2 = 3.
  EXPECT_EQ(geometry::scalarTriangleAreaThreeDimension(*point({0, 0, 0}), *point({1, 0, 0}),
                                                       *point({0, 1, 0}), 2, 3, 1),
            3.0);
  EXPECT_EQ(geometry::scalarTriangleAreaThreeDimension(*point({0, 0, 0}), *point({1, 1, 1}),
                                                       *point({2, 2, 2}), 1, 1, 1),
            0.0);
}

}  // namespace
