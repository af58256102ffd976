// Path geometry: rounded corners of linear paths, arcs, circles and helices of arc paths, their
// log lines and exits, and their shape in any plane with any pitch ratios against a reference of
// plain vector algebra.
#include "library/model/path_geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>

#include "library/foundation/log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/point_geometry.h"
#include "library/model/tests/motion_fixture.h"
#include "platform/automation_error.h"

namespace {

using korrin::ARC_PATH;
namespace LogLevel = korrin::LogLevel;
using korrin::Node;
using korrin::NodePath;
using korrin::USER_SYSTEM;
using Axes = std::array<int32_t, 8>;

constexpr double kPi = 3.14159265358979323846;

// Returns the number of the AutomationError that the body throws, or 0 when it throws nothing. Any
// other exception type passes through and fails the test by itself.
int errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const tavlo::AutomationError& e) {
    return e.number();
  }
  return 0;
}

// Plain vector algebra of the reference, independent of the library's.
struct Vec {
  double x = 0, y = 0, z = 0;
};
Vec operator+(Vec a, Vec b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, double f) {
  return {a.x * f, a.y * f, a.z * f};
}
double dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double norm(Vec a) {
  return std::sqrt(dot(a, a));
}
// The argument must not have zero length: there is no guard, and the division would yield
// infinities and NaNs that then spread into the expected values.
Vec unitOf(Vec a) {
  return a * (1 / norm(a));
}

// Keeps two measures apart: counts, which the points hold, and scaled positions, in which circles
// are round and angles are true. The reference calculations run on scaled positions and convert at
// the edges with scaledOf and countsAt.
class PathGeometryTest : public tavlo::testing::MotionTest {
 protected:
  // Copy of the ratios handed to setPitchRatios, index 0 for axis 1. Tests change ratios through
  // useRatios, because setting them directly would leave scaledOf and countsAt calculating with
  // the old ones.
  std::array<double, 3> ratios_{1, 1, 1};

  void useRatios(double r2, double r3) {
    setPitchRatios(1, r2, r3);
    ratios_ = {1, r2, r3};
  }
  // A point's axes 1..3 in the common length unit.
  Vec scaledOf(const Node& n) const {
    return {n.currentAxis(1) * ratios_[0], n.currentAxis(2) * ratios_[1],
            n.currentAxis(3) * ratios_[2]};
  }
  // The point nearest to a scaled position, in counts.
  std::shared_ptr<Node> countsAt(Vec p, std::string name = {}) const {
    // Rounding to whole counts moves each axis by up to half a count, which is a full scaled unit
    // at ratio 2. That is why the random tests read their points back with scaledOf before
    // deriving a reference from them.
    return point({static_cast<int32_t>(std::lround(p.x / ratios_[0])),
                  static_cast<int32_t>(std::lround(p.y / ratios_[1])),
                  static_cast<int32_t>(std::lround(p.z / ratios_[2]))},
                 std::move(name));
  }

  // Moves the 1-based axis numbers to a 0-based array. Comparing the result with a short list such
  // as Axes{9000, 0, 0} also checks that axes 4 to 8 are zero, since the missing elements are
  // zero-filled.
  static Axes axesOf(const Node& n) {
    Axes a{};
    for (int16_t i = 1; i <= 8; ++i)
      a[i - 1] = n.currentAxis(i);
    return a;
  }
  // Nodes count from 1 and the vector from 0, so element k holds the axes of nodeAt(k + 1).
  static std::vector<Axes> axesOf(const NodePath& p) {
    std::vector<Axes> all;
    for (int32_t i = 1; i <= p.count(); ++i)
      all.push_back(axesOf(*p.nodeAt(i)));
    return all;
  }

  static std::shared_ptr<NodePath> arcPath(std::initializer_list<int32_t> center,
                                           std::initializer_list<int32_t> start,
                                           std::initializer_list<int32_t> end,
                                           std::initializer_list<int32_t> direction, int32_t pitch,
                                           int32_t rotations) {
    return arcPath(point(center), point(start), point(end), point(direction), pitch, rotations);
  }
  // Renames the points it is given, because the generation looks them up by name. Each role
  // therefore needs its own object: one point passed as both start and end would finish with the
  // name "end" only.
  static std::shared_ptr<NodePath> arcPath(std::shared_ptr<Node> center,
                                           std::shared_ptr<Node> start, std::shared_ptr<Node> end,
                                           std::shared_ptr<Node> direction, int32_t pitch,
                                           int32_t rotations) {
    center->setName("center");
    start->setName("start");
    end->setName("end");
    direction->setName("direction");
    // Pitch and rotations travel as points too, with their number on axis 1.
    auto p = path(
        {center, start, end, direction, point({pitch}, "pitch"), point({rotations}, "rotations")});
    p->setPathType(ARC_PATH);
    return p;
  }
};

// Compares only as many axes as the list has elements, at most eight. The index has already
// advanced when the message is built, so a failure reports the axis counted from 1.
void expectNear(const Axes& actual, std::initializer_list<double> expected, double tolerance) {
  int i = 0;
  for (double e : expected)
    EXPECT_NEAR(actual[i++], e, tolerance) << "axis " << i;
}

// --- Rounded corners ---------------------------------------------------------------------------

TEST_F(PathGeometryTest, ARightAngleCornerGetsFiftyArcPoints) {
  auto input =
      path({point({0, 0, 0}, "P1"), point({10000, 0, 0}, "P2"), point({10000, 10000, 0}, "P3")});
  input->setKey(12);
  auto result = korrin::generateConnectedPath(*input, 5, 1000);

  ASSERT_EQ(result->count(), 53);
  EXPECT_EQ(result->key(), 12);
  const auto points = axesOf(*result);
  EXPECT_EQ(points[0], (Axes{0, 0, 0}));
  EXPECT_EQ(result->nodeAt(1)->name(), "P1");
  EXPECT_EQ(points[1], (Axes{9000, 0, 0}));  // first tangent point
  EXPECT_EQ(points[51], (Axes{10000, 1000, 0}));
  EXPECT_EQ(points[52], (Axes{10000, 10000, 0}));
  EXPECT_EQ(result->nodeAt(53)->name(), "P3");
  // The arc from 270 to 360 degrees around (9000, 1000), within one count of the exact circle.
  for (int i = 1; i <= 50; ++i) {
    // Step 0 would be the tangent point (9000, 0), already checked above, so the arc points start
    // at i = 1, which is 271.8 degrees. Step 50 reaches 360 degrees, the point (10000, 1000).
    const double a = 1.5 * kPi + 0.5 * kPi * i / 50;
    expectNear(points[1 + i], {9000 + 1000 * std::cos(a), 1000 + 1000 * std::sin(a), 0}, 1.0);
  }
  EXPECT_EQ(textsAt(LogLevel::WARNING).size(), 0u);
  // Comparing rfind from position 0 with 0 is a test for the beginning of the text. One corner
  // must log its centre exactly once.
  int centres = 0;
  for (const auto& text : textsAt(LogLevel::DEVELOPER))
    centres += text.rfind("Center of circle = (9000", 0) == 0;
  EXPECT_EQ(centres, 1);
}

TEST_F(PathGeometryTest, SkippedCornersKeepACopyOfTheirPointWithTheirLines) {
  struct Case {
    std::vector<std::array<int32_t, 3>> points;
    double radius;
    std::vector<std::string> developerLines;
    std::vector<std::string> warnings;
  };
  // In turn: a zero radius; a right angle at radius 20000, whose tangent length of 20000 exceeds
  // the first segment of 10000; a tangent length of 1000 against a second segment of 500; and
  // three points on one line, which have no corner to round.
  const Case cases[] = {
      {{{0, 0, 0}, {10000, 0, 0}, {10000, 10000, 0}, {0, 10000, 0}},
       0,
       {"CornerRadius is zero. Skipping the arc at the vertex P2",
        "CornerRadius is zero. Skipping the arc at the vertex P3"},
       {}},
      {{{0, 0, 0}, {10000, 0, 0}, {10000, 10000, 0}},
       20000,
       {"lengthFromVertexToTangent is greater than lengthOfFromLine."},
       {"Skipping the arc (will not fit) at the vertex P2"}},
      {{{0, 0, 0}, {10000, 0, 0}, {10000, 500, 0}},
       1000,
       {"lengthFromVertexToTangent is greater lengthOfToLine. "},
       {"Skipping the arc (will not fit) at the vertex P2"}},
      {{{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}},
       500,
       {"The vertex is on a straight line. Skipping the arc at the vertex P2"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    // The warnings are compared as a whole list below, so lines left by the previous case would
    // fail this one.
    clearLines();
    auto input = korrin::NodePath::create();
    // The points are named P1, P2 and so on because the expected lines identify the vertex by its
    // name.
    for (size_t i = 0; i < c.points.size(); ++i) {
      const auto& p = c.points[i];
      input->addNode(point({p[0], p[1], p[2]}, "P" + std::to_string(i + 1)));
    }
    auto result = korrin::generateConnectedPath(*input, 5, c.radius);
    ASSERT_EQ(result->count(), input->count());
    for (int32_t i = 1; i <= input->count(); ++i) {
      EXPECT_NE(result->nodeAt(i), input->nodeAt(i));  // copies, not the same objects
      EXPECT_TRUE(result->nodeAt(i)->equals(*input->nodeAt(i)));
      EXPECT_EQ(result->nodeAt(i)->name(), input->nodeAt(i)->name());
    }
    for (const auto& line : c.developerLines)
      EXPECT_TRUE(logged(line, LogLevel::DEVELOPER)) << line;
    // Stricter than the developer lines, which only have to be present: any additional warning
    // fails here, and a case with an empty list must log none.
    EXPECT_EQ(textsAt(LogLevel::WARNING), c.warnings);
  }
}

TEST_F(PathGeometryTest, ACloseSecondCornerIsMeasuredFromTheFirstCornersTangentPoint) {
  auto input = path({point({0, 0, 0}, "P1"), point({10000, 0, 0}, "P2"),
                     point({10000, 1500, 0}, "P3"), point({0, 1500, 0}, "P4")});
  auto result = korrin::generateConnectedPath(*input, 5, 1000);
  // The first corner takes its arc and leaves 500 of the 1500 counts to the second, too few.
  ASSERT_EQ(result->count(), 1 + 51 + 1 + 1);
  EXPECT_EQ(textsAt(LogLevel::WARNING),
            std::vector<std::string>{"Skipping the arc (will not fit) at the vertex P3"});
  // Node 53 is the unrounded copy of P3: one start point and 51 points of the first corner come
  // before it.
  EXPECT_EQ(axesOf(*result->nodeAt(53)), (Axes{10000, 1500, 0}));

  // Alone, the second corner fits.
  clearLines();
  // Without a corner at (10000, 0, 0), the whole 1500 counts of the first segment are available to
  // a tangent length of 1000.
  auto alone = path({point({10000, 0, 0}), point({10000, 1500, 0}), point({0, 1500, 0})});
  EXPECT_EQ(korrin::generateConnectedPath(*alone, 5, 1000)->count(), 53);
  EXPECT_TRUE(textsAt(LogLevel::WARNING).empty());
}

TEST_F(PathGeometryTest, ACornerInTheXZPlaneStaysInIt) {
  auto input = path({point({0, 0, 0}), point({10000, 0, 0}), point({10000, 0, 10000})});
  auto result = korrin::generateConnectedPath(*input, 5, 1000);
  ASSERT_EQ(result->count(), 53);
  const auto points = axesOf(*result);
  EXPECT_EQ(points[1], (Axes{9000, 0, 0}));
  EXPECT_EQ(points[51], (Axes{10000, 0, 1000}));
  // Element 1 is the first tangent point, so elements 2 to 51 are the 50 arc points. Axis 2 must
  // be exactly 0, while axes 1 and 3 may deviate from the circle around (9000, 1000) by rounding.
  for (int i = 2; i <= 51; ++i) {
    EXPECT_EQ(points[i][1], 0) << i;
    EXPECT_NEAR(std::hypot(points[i][0] - 9000.0, points[i][2] - 1000.0), 1000, 1.0) << i;
  }
}

TEST_F(PathGeometryTest, TangentPointsCarryAxesFourToEightArcPointsZero) {
  auto input = path({point({0, 0, 0, 100, 0, 0, 0, -50}), point({10000, 0, 0, 200, 10, 0, 0, 50}),
                     point({10000, 10000, 0, 300, 20, 0, 0, 150})});
  auto result = korrin::generateConnectedPath(*input, 5, 1000);
  ASSERT_EQ(result->count(), 53);
  // The tangent point lies at 9000 of 10000 counts, so the other axes are interpolated at 0.9:
  // axis 4 gives 100 + 0.9 * 100 = 190, axis 5 gives 9 and axis 8 gives -50 + 0.9 * 100 = 40.
  EXPECT_EQ(axesOf(*result->nodeAt(2)), (Axes{9000, 0, 0, 190, 9, 0, 0, 40}));
  for (int32_t i = 3; i <= 52; ++i) {
    const Axes a = axesOf(*result->nodeAt(i));
    EXPECT_EQ((std::array<int32_t, 5>{a[3], a[4], a[5], a[6], a[7]}),
              (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
  }
  EXPECT_EQ(axesOf(*result->nodeAt(53)), (Axes{10000, 10000, 0, 300, 20, 0, 0, 150}));
}

TEST_F(PathGeometryTest, TheInputPathAndItsPointsStayUnchanged) {
  auto input = path({point({0, 0, 0}), point({10000, 0, 0}), point({10000, 10000, 0})});
  const auto before = axesOf(*input);
  // The angle and the length are derived values stored in the points themselves. Comparing axes
  // alone would not show that a generation had overwritten them.
  const double middleAngle = input->nodeAt(2)->angleAtNode();
  korrin::generateConnectedPath(*input, 5, 1000);
  EXPECT_EQ(axesOf(*input), before);
  EXPECT_EQ(input->count(), 3);
  EXPECT_EQ(input->nodeAt(2)->angleAtNode(), middleAngle);
  // The length accumulates along the path: two segments of 10000 counts each.
  EXPECT_EQ(input->nodeAt(3)->lengthToNode(), 20000);
}

TEST_F(PathGeometryTest, CornersInTheUserSystemUseItsValues) {
  useSystem(USER_SYSTEM);
  auto input = path({point({0, 0, 0}), point({10000, 0, 0}), point({10000, 10000, 0})});
  auto result = korrin::generateConnectedPath(*input, 5, 1000);
  ASSERT_EQ(result->count(), 53);
  EXPECT_EQ(axesOf(*result->nodeAt(52)), (Axes{10000, 1000, 0}));
  EXPECT_EQ(result->nodeAt(52)->axis(1), 0);  // world values untouched in new points
}

// Lengths and angles live in the points, which a stored path shares with the dataset and with
// script paths: each generation computes its own.
TEST_F(PathGeometryTest, SharedPointsDoNotChangeAnotherPathsCorners) {
  auto p1 = point({0, 0, 0}, "1"), p2 = point({10000, 0, 0}, "2"),
       p3 = point({10000, 10000, 0}, "3"), p4 = point({20000, 10000, 0}, "4");
  auto stored = korrin::NodePath::create();
  for (const auto& p : {p1, p2, p3, p4})
    stored->addNode(p, p->name());
  stored->setKey(5);
  const auto expected = axesOf(*korrin::generateConnectedPath(*stored, 5, 1000));
  // Two rounded corners: each replaces its vertex by a tangent point and 50 arc points, so 1 + 51
  // + 51 + 1 = 104.
  ASSERT_EQ(expected.size(), 4u + 2 * 50);

  // A script path appends the same point objects in another order, rewriting their lengths and
  // angles.
  auto script = path({p3, p1, p4, p2});
  // p2 is a corner of the stored path but the last point of the script path, which resets its
  // angle to 0; p1 is the reverse, a start that now has a corner's angle. A generation relying on
  // the values left in the points would produce different corners.
  ASSERT_EQ(p2->angleAtNode(), 0.0);
  ASSERT_GT(p1->angleAtNode(), 0.0);
  EXPECT_EQ(axesOf(*korrin::generateConnectedPath(*stored, 5, 1000)), expected);

  // A first point left with an angle above 0 by another path generates normally.
  p1->setAngleAtNode(1.0);
  EXPECT_EQ(axesOf(*korrin::generateConnectedPath(*stored, 5, 1000)), expected);
}

// --- Arcs, circles and helices -------------------------------------------------------------------

TEST_F(PathGeometryTest, AQuarterArcRunsTheWayTheDirectionPointShows) {
  auto arc = arcPath({0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {707, 707, 0}, 0, 1);
  arc->setKey(33);
  auto result = korrin::generateArcPath(*arc);
  ASSERT_EQ(result->count(), 51);
  EXPECT_EQ(result->key(), 33);
  EXPECT_EQ(result->nodeAt(1)->name(), "start");
  EXPECT_EQ(axesOf(*result->nodeAt(1)), (Axes{1000, 0, 0}));
  // The first step of 1.8 degrees: 1000 * cos = 999.5 and 1000 * sin = 31.4, rounded to (1000,
  // 31).
  EXPECT_EQ(axesOf(*result->nodeAt(2)), (Axes{1000, 31, 0}));
  EXPECT_EQ(axesOf(*result->nodeAt(51)), (Axes{0, 1000, 0}));
  for (int i = 1; i <= 50; ++i) {
    const double a = 0.5 * kPi * i / 50;
    expectNear(axesOf(*result->nodeAt(i + 1)), {1000 * std::cos(a), 1000 * std::sin(a), 0}, 1.0);
  }

  // The other way round: three quarters, clockwise.
  auto longWay = korrin::generateArcPath(
      *arcPath({0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {707, -707, 0}, 0, 1));
  ASSERT_EQ(longWay->count(), 51);
  for (int i = 1; i <= 50; ++i) {
    // The negative sign runs the angle clockwise, from 0 to -270 degrees, which ends at the same
    // point (0, 1000) as the quarter arc.
    const double a = -1.5 * kPi * i / 50;
    expectNear(axesOf(*longWay->nodeAt(i + 1)), {1000 * std::cos(a), 1000 * std::sin(a), 0}, 1.0);
  }
  EXPECT_EQ(axesOf(*longWay->nodeAt(51)), (Axes{0, 1000, 0}));
  EXPECT_EQ(arc->count(), 6);  // the arc path itself is unchanged
}

// An end equal to the start means full circles. Three turns of 50 points plus the start's copy
// make 151, and a pitch of 600 raises each point by 600 / 50 = 12 counts, so node 51 closes the
// first turn at height 600.
TEST_F(PathGeometryTest, AHelixRisesByItsPitchPerTurn) {
  auto helix = korrin::generateArcPath(
      *arcPath({0, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, 600, 3));
  ASSERT_EQ(helix->count(), 151);
  EXPECT_EQ(axesOf(*helix->nodeAt(51)), (Axes{1000, 0, 600}));
  EXPECT_EQ(axesOf(*helix->nodeAt(151)), (Axes{1000, 0, 1800}));
  for (int32_t k = 1; k <= 150; ++k) {
    const Axes a = axesOf(*helix->nodeAt(k + 1));
    EXPECT_NEAR(a[2], 12.0 * k, 0.5) << k;
    EXPECT_NEAR(std::hypot(a[0], a[1]), 1000, 1.0) << k;
  }

  // Clockwise, the helix still rises.
  auto clockwise = korrin::generateArcPath(
      *arcPath({0, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {0, -1000, 0}, 600, 3));
  ASSERT_EQ(clockwise->count(), 151);
  // The first generated point shows the sense of rotation: the direction point at -1000 on axis 2
  // must send the path to the negative side.
  EXPECT_LT(clockwise->nodeAt(2)->currentAxis(2), 0);
  EXPECT_EQ(axesOf(*clockwise->nodeAt(151)), (Axes{1000, 0, 1800}));
}

// The exits differ in what they leave behind: without a plane the result is empty, while unusable
// angles are noticed after the start's copy was added and leave that one point.
TEST_F(PathGeometryTest, ArcExitsAndSpecialCases) {
  // The rotations count only for full circles.
  EXPECT_EQ(
      korrin::generateArcPath(*arcPath({0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {707, 707, 0}, 0, 5))
          ->count(),
      51);

  // Everything on one line: no plane, no points.
  clearLines();
  auto flat =
      korrin::generateArcPath(*arcPath({0, 0, 0}, {1000, 0, 0}, {-1000, 0, 0}, {2000, 0, 0}, 0, 1));
  EXPECT_EQ(flat->count(), 0);
  EXPECT_EQ(textsAt(LogLevel::Error),
            std::vector<std::string>{
                "The plane containing three points can't be defined. Please check the data."});

  // No direction: the direction point on start.
  clearLines();
  auto undirected =
      korrin::generateArcPath(*arcPath({0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {1000, 0, 0}, 0, 1));
  EXPECT_EQ(undirected->count(), 1);
  EXPECT_EQ(textsAt(LogLevel::WARNING),
            std::vector<std::string>{"Invalid data for drawing an arc. Please check the data."});

  // An end at the centre gives no end angle.
  clearLines();
  auto noEnd =
      korrin::generateArcPath(*arcPath({0, 0, 0}, {1000, 0, 0}, {0, 0, 0}, {0, 1000, 0}, 0, 1));
  EXPECT_EQ(noEnd->count(), 1);
  EXPECT_EQ(textsAt(LogLevel::WARNING), std::vector<std::string>{"Invalid data for arc"});

  // Only the end's angle counts.
  const auto onCircle = axesOf(*korrin::generateArcPath(
      *arcPath({0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {707, 707, 0}, 0, 1)));
  // An end at twice the radius gives the same points: the radius comes from the start, and the end
  // contributes only its direction from the centre.
  const auto twiceOut = axesOf(*korrin::generateArcPath(
      *arcPath({0, 0, 0}, {1000, 0, 0}, {0, 2000, 0}, {707, 707, 0}, 0, 1)));
  EXPECT_EQ(twiceOut, onCircle);
}

TEST_F(PathGeometryTest, ArcPointsHaveZeroOnAxesFourToEight) {
  auto arc = korrin::generateArcPath(
      *arcPath(point({0, 0, 0, 5, 5, 5, 5, 5}), point({1000, 0, 0, 7, 7, 7, 7, 7}),
               point({0, 1000, 0, 9, 9, 9, 9, 9}), point({707, 707, 0, 3, 3, 3, 3, 3}), 0, 1));
  ASSERT_EQ(arc->count(), 51);
  EXPECT_EQ(axesOf(*arc->nodeAt(1)), (Axes{1000, 0, 0, 7, 7, 7, 7, 7}));  // the start's copy
  for (int32_t i = 2; i <= 51; ++i) {
    const Axes a = axesOf(*arc->nodeAt(i));
    EXPECT_EQ((std::array<int32_t, 5>{a[3], a[4], a[5], a[6], a[7]}),
              (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
  }
}

TEST_F(PathGeometryTest, AMissingNamedPointFailsTheGeneration) {
  for (const char* name : {"center", "start", "end", "direction", "pitch", "rotations"}) {
    // Built anew for every name, because the renaming changes the points; a reused path would lack
    // the names removed in earlier rounds as well.
    auto arc = arcPath({0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, {707, 707, 0}, 0, 1);
    arc->getNodeByName(name)->setName("renamed");
    EXPECT_EQ(errorOf([&] { korrin::generateArcPath(*arc); }), 91) << name;
  }
  // 40000 is above 32767, the largest signed 16-bit value, so the generation ends with error 6
  // instead of a truncated number of turns.
  auto arc = arcPath({0, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, 0, 40000);
  EXPECT_EQ(errorOf([&] { korrin::generateArcPath(*arc); }), 6);  // rotations beyond 16 bits
}

// With ratio 2 on axis 2, a circle in scaled units looks like an ellipse in counts. The checks
// multiply axis 2 by 2 before measuring a radius.
TEST_F(PathGeometryTest, PitchRatiosMeasureEveryAxisInOneUnit) {
  useRatios(2, 1);
  // Start (0, 500) is 1000 scaled counts from the centre; axis 2 never exceeds 500 counts.
  auto quarter = korrin::generateArcPath(
      *arcPath({0, 0, 0}, {0, 500, 0}, {-1000, 0, 0}, {-707, 354, 0}, 0, 1));
  ASSERT_EQ(quarter->count(), 51);
  for (int32_t i = 1; i <= 51; ++i) {
    const Axes a = axesOf(*quarter->nodeAt(i));
    EXPECT_LE(std::abs(a[1]), 500);
    // Half a count of rounding on axis 2 is one scaled unit, and axis 1 adds up to 0.5, so a point
    // can be off by about 1.12. The tolerance is therefore 1.5 here and not 1.0.
    EXPECT_NEAR(std::hypot(a[0], 2.0 * a[1]), 1000, 1.5) << i;
  }
  EXPECT_EQ(axesOf(*quarter->nodeAt(51)), (Axes{-1000, 0, 0}));

  // An arc in the XZ plane is not touched by the ratio of motor 2.
  auto upright =
      korrin::generateArcPath(*arcPath({0, 0, 0}, {1000, 0, 0}, {0, 0, 1000}, {707, 0, 707}, 0, 1));
  ASSERT_EQ(upright->count(), 51);
  EXPECT_EQ(axesOf(*upright->nodeAt(51)), (Axes{0, 0, 1000}));
  for (int32_t i = 2; i <= 51; ++i) {
    const Axes a = axesOf(*upright->nodeAt(i));
    EXPECT_EQ(a[1], 0);
    EXPECT_NEAR(std::hypot(a[0], a[2]), 1000, 1.0) << i;
  }

  // A corner whose second segment runs along axis 2: 5000 counts there are 10000 scaled.
  auto corner = korrin::generateConnectedPath(
      *path({point({0, 0, 0}), point({10000, 0, 0}), point({10000, 5000, 0})}), 5, 1000);
  ASSERT_EQ(corner->count(), 53);
  EXPECT_EQ(axesOf(*corner->nodeAt(2)), (Axes{9000, 0, 0}));
  // The tangent length of 1000 scaled units is 500 counts on axis 2.
  EXPECT_EQ(axesOf(*corner->nodeAt(52)), (Axes{10000, 500, 0}));
  for (int32_t i = 3; i <= 52; ++i) {
    const Axes a = axesOf(*corner->nodeAt(i));
    EXPECT_NEAR(std::hypot(a[0] - 9000.0, 2.0 * a[1] - 1000.0), 1000, 1.5) << i;
  }
}

// A half circle taught a few counts off its line keeps the plane of its direction point.
TEST_F(PathGeometryTest, ANearlyStraightHalfCircleStaysInItsPlane) {
  // The plane through centre, start and end would have the normal (0, -3000, 1000), tilted more
  // than 70 degrees from the XY plane by an end only 1 and 3 counts off the line. The direction
  // point gives the normal along axis 3.
  auto half =
      korrin::generateArcPath(*arcPath({0, 0, 0}, {1000, 0, 0}, {-1000, 1, 3}, {0, 1000, 0}, 0, 1));
  ASSERT_EQ(half->count(), 51);
  int32_t highest = 0;
  for (int32_t i = 1; i <= 51; ++i) {
    const Axes a = axesOf(*half->nodeAt(i));
    EXPECT_EQ(a[2], 0) << i;
    EXPECT_NEAR(std::hypot(a[0], a[1]), 1000, 1.0) << i;
    highest = std::max(highest, a[1]);
  }
  // The arc must pass over the side of the direction point; the other half circle would stay at or
  // near 0 on this axis.
  EXPECT_EQ(highest, 1000);
  // The end is projected into the plane: its 1 on axis 2 remains and its 3 on axis 3 disappears.
  EXPECT_EQ(axesOf(*half->nodeAt(51)), (Axes{-1000, 1, 0}));
}

// --- Any plane, any ratios: properties against the reference -------------------------------------

// A random plane through a random centre: the unit normal and two unit vectors in it.
struct RandomPlane {
  // u, v and normal are perpendicular unit vectors with u x v = normal, so angles from u towards v
  // turn counterclockwise when seen from the tip of the normal.
  Vec center, u, v, normal;
};

RandomPlane randomPlane(std::mt19937& random) {
  std::uniform_real_distribution<double> coordinate(-40000, 40000), component(-1, 1);
  Vec n;
  // Redraws very short vectors, whose normalisation would be inaccurate or, at length zero, a
  // division by zero.
  do {
    n = {component(random), component(random), component(random)};
  } while (norm(n) < 0.2);
  n = unitOf(n);
  // A helper nearly parallel to the normal would make the cross product almost vanish. If the
  // normal is close to the X axis, the Y axis takes over.
  const Vec helper = std::fabs(n.x) < 0.9 ? Vec{1, 0, 0} : Vec{0, 1, 0};
  const Vec u = unitOf(cross(n, helper));
  return {{coordinate(random), coordinate(random), coordinate(random)}, u, cross(n, u), n};
}

Vec inPlane(const RandomPlane& plane, double radius, double angle) {
  return plane.center + plane.u * (radius * std::cos(angle)) + plane.v * (radius * std::sin(angle));
}

TEST_F(PathGeometryTest, ArcsAndHelicesInRandomPlanesStayOnTheirCircle) {
  // The fixed seed makes a failing trial repeatable. The distributions are not specified bit for
  // bit by the standard, so another standard library may draw other values.
  std::mt19937 random(20240526);
  std::uniform_real_distribution<double> radiusOf(300, 20000), angleOf(0, 2 * kPi),
      pitchOf(-3000, 3000);
  const double ratioChoices[] = {0.5, 1, 2};
  int arcs = 0;
  for (int trial = 0; trial < 300; ++trial) {
    // The two indices run through all nine ratio pairs every nine trials; trial 5, for example,
    // sets axis 2 to 2 and axis 3 to 1.
    useRatios(ratioChoices[trial % 3], ratioChoices[(trial / 3) % 3]);
    const RandomPlane plane = randomPlane(random);
    const double radius = radiusOf(random);
    const double a1 = angleOf(random);
    const bool full = trial % 4 == 0;
    const double a2 = full ? a1 : angleOf(random);
    const double aD = angleOf(random);
    auto c = countsAt(plane.center), s = countsAt(inPlane(plane, radius, a1)),
         e = countsAt(inPlane(plane, radius, a2)), d = countsAt(inPlane(plane, radius, aD));
    // A full circle needs the start's exact position in a separate object, because arcPath gives
    // the two points different names.
    if (full) e = s->clone(true);
    // The reference: the plane and circle of the points as taught, in whole counts.
    const Vec C = scaledOf(*c), S = scaledOf(*s), E = scaledOf(*e), D = scaledOf(*d);
    const Vec byEnd = cross(S - C, E - C), byDirection = cross(S - C, D - C);
    // |a x b| / (|a| |b|) is the sine of the angle between both directions. Near zero the points
    // are almost on one line and rounding to counts could tilt the reference plane noticeably, so
    // such trials are skipped below.
    const double sineEnd = norm(byEnd) / (norm(S - C) * norm(E - C));
    const double sineDirection = norm(byDirection) / (norm(S - C) * norm(D - C));
    // Both orders of the defining points: normals on both sides of the XY plane.
    if (sineDirection < 0.2 || (!full && (sineEnd < 0.1 || std::fabs(std::sin(aD - a1)) < 0.2 ||
                                          std::fabs(std::sin(a2 - aD)) < 0.2)))
      continue;
    // With the end on the start, their cross product is zero, so for full circles only the
    // direction point can define the plane.
    Vec n = unitOf(full ? byDirection : byEnd);
    // Points the normal to the upper side whatever the order of the points. The expected rise
    // below is measured along it, so a positive pitch must climb towards positive axis 3 for
    // either sense of rotation.
    if (n.z < 0) n = n * -1.0;
    const double R = norm(S - C);
    const double pitch = full ? pitchOf(random) : 0;
    const int32_t turns = full ? 1 + trial % 3 : 1;
    SCOPED_TRACE(testing::Message() << "trial " << trial << " normal " << n.x << "," << n.y << ","
                                    << n.z << " ratios " << ratios_[1] << "," << ratios_[2]);
    auto result = korrin::generateArcPath(
        *arcPath(c, s, e, d, static_cast<int32_t>(std::lround(pitch)), turns));
    ASSERT_EQ(result->count(), 1 + 50 * turns);
    ++arcs;
    // Which way: the side of the chord the direction point is on.
    const double side = dot(cross(D - S, E - S), n);
    for (int32_t k = 1; k <= 50 * turns; ++k) {
      const Vec p = scaledOf(*result->nodeAt(k + 1));
      // Splits the point into its height along the circle's axis and the remainder across it. The
      // height must grow evenly, a pitch of 600 giving 300 at k = 25, and the remainder must keep
      // the radius.
      const double height = dot(p - C, n);
      const double rise = std::lround(pitch) * k / 50.0;
      EXPECT_NEAR(height, rise, 3) << k;
      const Vec radial = p - C - n * height;
      EXPECT_NEAR(norm(radial), R, 3) << k;
      // A full circle has no chord to take sides of, and close to the chord's ends rounding alone
      // could put a point on the wrong side.
      if (!full && k < 50 && norm(p - S) > 10 && norm(p - E) > 10) {
        EXPECT_GT(dot(cross(p - S, E - S), n) * side, 0) << k;
      }
    }
    const Vec last = scaledOf(*result->nodeAt(result->count()));
    // After full turns the start is expected again, raised by pitch times turns. For an arc, the
    // taught end is first flattened into the plane and then moved to the start's radius, since
    // rounding leaves it slightly off both.
    const Vec target =
        full ? S + n * (std::lround(pitch) * turns) : C + unitOf(E - C - n * dot(E - C, n)) * R;
    EXPECT_LE(norm(last - target), 3);
  }
  // Guards against a filter that discards so many trials that the test passes without having
  // checked much.
  EXPECT_GT(arcs, 150);
}

TEST_F(PathGeometryTest, CornersInRandomPlanesAreTangentArcsOfTheRadius) {
  std::mt19937 random(4110);
  // The turn is the change of direction at the vertex, so the corner's angle is pi minus it. The
  // limits 0.15 and 2.9 keep away from a straight line and from a complete reversal.
  std::uniform_real_distribution<double> lengthOf(2000, 30000), turnOf(0.15, 2.9), share(0.1, 0.9);
  const double ratioChoices[] = {0.5, 1, 2};
  int corners = 0;
  for (int trial = 0; trial < 300; ++trial) {
    useRatios(ratioChoices[trial % 3], ratioChoices[(trial / 3) % 3]);
    const RandomPlane plane = randomPlane(random);
    const double a = std::uniform_real_distribution<double>(0, 2 * kPi)(random);
    const double turn = (trial % 2 ? 1 : -1) * turnOf(random);
    auto p = countsAt(plane.center), v = countsAt(inPlane(plane, lengthOf(random), a));
    const Vec V0 = scaledOf(*v);
    const Vec outward = plane.u * std::cos(a + turn) + plane.v * std::sin(a + turn);
    auto nx = countsAt(V0 + outward * lengthOf(random));
    const Vec P = scaledOf(*p), V = scaledOf(*v), N = scaledOf(*nx);
    // The reference corner: the angle at V, the tangent length and the tangent circle.
    const Vec in = unitOf(P - V), out = unitOf(N - V);
    // Rounding can push the product of two unit vectors just beyond 1 or -1, where acos returns
    // NaN.
    const double angle = std::acos(std::clamp(dot(in, out), -1.0, 1.0));
    const double room = std::min(norm(P - V), norm(N - V));
    // Works backwards from a tangent length that fits, at most 0.9 of the shorter segment, to the
    // radius that causes it. At a right angle h = 1000 gives the radius 1000, since tan(45°) = 1.
    const double h = share(random) * room;
    const double radius = h * std::tan(angle / 2);
    if (h < 10 || radius < 1) continue;
    const Vec t1 = V + in * h, t2 = V + out * h;
    const Vec planeNormal = unitOf(cross(P - V, N - V));
    // The centre lies at the radius from t1, across segment 1 towards N.
    Vec across = cross(planeNormal, in);
    if (dot(across, N - V) < 0) across = across * -1.0;
    const Vec center = t1 + across * radius;
    SCOPED_TRACE(testing::Message() << "trial " << trial << " radius " << radius);

    auto result = korrin::generateConnectedPath(*path({p, v, nx}), 5, radius);
    ASSERT_EQ(result->count(), 53);
    ++corners;
    // Node 2 is the tangent point on the incoming segment and node 52 the last arc point, which
    // must meet the outgoing one.
    EXPECT_LE(norm(scaledOf(*result->nodeAt(2)) - t1), 2);
    EXPECT_LE(norm(scaledOf(*result->nodeAt(52)) - t2), 2);
    for (int32_t i = 2; i <= 52; ++i) {
      const Vec q = scaledOf(*result->nodeAt(i));
      EXPECT_NEAR(norm(q - center), radius, 3) << i;
      EXPECT_NEAR(dot(q - V, planeNormal), 0, 3) << i;
    }
  }
  EXPECT_GT(corners, 200);
}

TEST_F(PathGeometryTest, NearlyStraightHalfCirclesInRandomPlanesKeepTheirPlane) {
  std::mt19937 random(31);
  const double ratioChoices[] = {0.5, 1, 2};
  for (int trial = 0; trial < 60; ++trial) {
    useRatios(ratioChoices[trial % 3], ratioChoices[(trial / 3) % 3]);
    const RandomPlane plane = randomPlane(random);
    const double a = std::uniform_real_distribution<double>(0, 2 * kPi)(random);
    const double radius = std::uniform_real_distribution<double>(1000, 20000)(random);
    auto c = countsAt(plane.center), s = countsAt(inPlane(plane, radius, a));
    // The end a few counts off the line through centre and start, also off the plane.
    const Vec offLine = plane.normal * (trial % 2 ? 4.0 : -4.0) + plane.v * 3.0;
    auto e = countsAt(inPlane(plane, radius, a + kPi) + offLine);
    auto d = countsAt(inPlane(plane, radius, a + kPi / 2));
    const Vec C = scaledOf(*c), S = scaledOf(*s), D = scaledOf(*d);
    // Start and direction point are a quarter turn apart, so this normal barely reacts to
    // rounding, unlike one taken from the end.
    const Vec n = unitOf(cross(S - C, D - C));
    auto result = korrin::generateArcPath(*arcPath(c, s, e, d, 0, 1));
    ASSERT_EQ(result->count(), 51);
    for (int32_t k = 2; k <= 51; ++k) {
      const Vec q = scaledOf(*result->nodeAt(k));
      EXPECT_NEAR(dot(q - C, n), 0, 3) << trial << " " << k;
      EXPECT_NEAR(norm(q - C), norm(S - C), 3) << trial << " " << k;
    }
  }
}

// Covers a corner and a helix, so both generators run. The lines are cleared after the login,
// which leaves only what the generations themselves write, at any level.
TEST_F(PathGeometryTest, NothingIsBuiltForTheLogWithTheGateClosed) {
  loginAsOperator();
  clearLines();
  korrin::generateConnectedPath(
      *path({point({0, 0, 0}), point({10000, 0, 0}), point({10000, 10000, 0})}), 5, 1000);
  korrin::generateArcPath(*arcPath({0, 0, 0}, {1000, 0, 0}, {1000, 0, 0}, {0, 1000, 0}, 600, 3));
  EXPECT_TRUE(lines().empty());
}

}  // namespace
