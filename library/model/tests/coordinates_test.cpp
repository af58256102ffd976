// Coordinates: the current system, the setup of the world-to-user transformation, its
// application to the arrays of a point, path reversal, and world-user round trips.
#include "library/model/coordinates.h"

#include <gtest/gtest.h>

#include <cmath>

#include "library/foundation/log.h"
#include "library/model/point_geometry.h"
#include "library/model/tests/motion_fixture.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace {

using korrin::AffineMatrix;
using korrin::Coordinates;
using korrin::Node;
using korrin::USER_SYSTEM;
using korrin::WORLD_SYSTEM;
using tavlo::Variant;

// Checks the matrix that the setup calls build, and what applying it does to the arrays of a point
// or to the order of a path's points. A test first sets up its steps, the first unchained and
// later ones chained, then applies them and reads the axes back. The fixture supplies the points,
// the log lines and a shared coordinates() object. useSystem picks the array that currentAxis
// reads and writes, so a test that needs both arrays switches systems between filling them. Local
// Coordinates objects keep matrix and flag state apart from the shared one.
class CoordinatesTest : public tavlo::testing::MotionTest {};

// Gives the number of the automation error that body raises, or 0 when it returns normally.
// Exceptions of other types pass through and fail the test.
int errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const tavlo::AutomationError& e) {
    return e.number();
  }
  return 0;
}

// Cells are addressed from 1 to 4 in both directions, as the matrix's call operator expects.
void expectNearIdentity(const AffineMatrix& m, double tolerance) {
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= 4; ++c)
      EXPECT_NEAR(m(r, c), r == c ? 1.0 : 0.0, tolerance) << r << "," << c;
  }
}

// The log is cleared halfway, so the last check covers both a system number without a name and
// init: neither may write a line, while the two named systems each do.
TEST_F(CoordinatesTest, SystemSwitchesAreLoggedAndInitReturnsSilently) {
  Coordinates c;
  EXPECT_EQ(c.system(), WORLD_SYSTEM);
  c.setSystem(USER_SYSTEM);
  EXPECT_TRUE(logged("Coordinate system is set to USER", korrin::LogLevel::DEVELOPER));
  c.setSystem(WORLD_SYSTEM);
  EXPECT_TRUE(logged("Coordinate system is set to WORLD", korrin::LogLevel::DEVELOPER));
  clearLines();
  // The value 7 is stored as given; it is neither rejected nor replaced by a known system.
  c.setSystem(7);
  EXPECT_EQ(c.system(), 7);
  c.init();
  EXPECT_EQ(c.system(), WORLD_SYSTEM);
  EXPECT_TRUE(lines().empty());
}

// Only X, Y and Z are computed, here 100 + 10, 200 + 20 and 300 + 30. Axis 4 keeps the 77 already
// in the user array instead of taking the world's 400, and axis 5 stays 0 although the world holds
// 500.
TEST_F(CoordinatesTest, WorldToUserKeepsTheOtherAxesOfTheTarget) {
  auto node = point({100, 200, 300, 400, 500});
  useSystem(USER_SYSTEM);
  // Must follow useSystem: the value has to land in the user array, not in the world array.
  node->setCurrentAxis(4, 77);
  coordinates().setupTranslation(10, 20, 30, false);
  coordinates().ApplyTransformationToNode(*node, korrin::TRANSFORM_FROM_WORLD_TO_EFFECTIVE);
  const int32_t expected[] = {110, 220, 330, 77, 0, 0, 0, 0};
  for (int16_t i = 1; i <= 8; ++i)
    EXPECT_EQ(node->currentAxis(i), expected[i - 1]) << i;
  // The source array is left as it was.
  EXPECT_EQ(node->axis(1), 100);
}

// Runs the same two steps in both orders. Shift then quarter turn takes the origin to (100, 0, 0)
// and on to (0, 100, 0); turn then shift leaves the origin in place first and ends at (100, 0, 0).
TEST_F(CoordinatesTest, ChainedStepsActAfterTheStepsBefore) {
  Coordinates c;
  c.setupTranslation(100, 0, 0, false);
  c.setupRotate(1.570796326794895, 3, true);
  auto origin = point({0, 0, 0});
  c.ApplyTransformationToNode(*origin, korrin::TRANSFORM_FROM_WORLD_TO_WORLD);
  EXPECT_EQ(origin->axis(1), 0);
  EXPECT_EQ(origin->axis(2), 100);

  // The false argument starts a new transformation, so nothing of the first pair of steps remains
  // in the second result.
  c.setupRotate(1.570796326794895, 3, false);
  c.setupTranslation(100, 0, 0, true);
  auto origin2 = point({0, 0, 0});
  c.ApplyTransformationToNode(*origin2, korrin::TRANSFORM_FROM_WORLD_TO_WORLD);
  EXPECT_EQ(origin2->axis(1), 100);
  EXPECT_EQ(origin2->axis(2), 0);

  // The setup lines: the step, then the whole transformation.
  EXPECT_TRUE(logged("Rotate matrix is ", korrin::LogLevel::DEVELOPER));
  EXPECT_TRUE(logged("Translation matrix is ", korrin::LogLevel::DEVELOPER));
  EXPECT_TRUE(logged("Transformation matrix is ", korrin::LogLevel::DEVELOPER));
  // The shift stands in row 4, not in column 4, so points are multiplied from the left as row
  // vectors.
  EXPECT_TRUE(logged("Row=4 -> 100 , 0 , 0 , 1 , ", korrin::LogLevel::DEVELOPER));
}

// Angles are in radians. A quarter turn about axis 3 takes X to Y, about axis 1 takes Y to Z and
// about axis 2 takes Z to X. Each axis is tried with two points, which fixes the sign of both sine
// cells.
TEST_F(CoordinatesTest, RotationsTurnCounterClockwiseAboutEachAxis) {
  struct Case {
    int16_t axis;
    std::initializer_list<int32_t> from;
    int32_t x, y, z;
  };
  const Case cases[] = {
      {3, {1000, 0, 0}, 0, 1000, 0}, {3, {0, 1000, 0}, -1000, 0, 0},
      {1, {0, 1000, 0}, 0, 0, 1000}, {1, {0, 0, 1000}, 0, -1000, 0},
      {2, {0, 0, 1000}, 1000, 0, 0}, {2, {1000, 0, 0}, 0, 0, -1000},
      {4, {1, 2, 3}, 1, 2, 3},  // another axis value: identity
  };
  for (const Case& c : cases) {
    Coordinates coords;
    coords.setupRotate(korrin::kPi / 2, c.axis, false);
    auto node = point(c.from);
    coords.ApplyTransformationToNode(*node, korrin::TRANSFORM_FROM_WORLD_TO_WORLD);
    EXPECT_EQ(node->axis(1), c.x) << c.axis;
    EXPECT_EQ(node->axis(2), c.y) << c.axis;
    EXPECT_EQ(node->axis(3), c.z) << c.axis;
  }
}

// The sums are 2.5, 3.5 and -2.5, which become 2, 4 and -2. Rounding halves away from zero would
// give 3, 4 and -3.
TEST_F(CoordinatesTest, ComputedHalvesRoundToEven) {
  Coordinates c;
  c.setupTranslation(0.5, 0.5, -0.5, false);
  auto node = point({2, 3, -2});
  c.ApplyTransformationToNode(*node, korrin::TRANSFORM_FROM_WORLD_TO_WORLD);
  EXPECT_EQ(node->axis(1), 2);
  EXPECT_EQ(node->axis(2), 4);
  EXPECT_EQ(node->axis(3), -2);
}

// Each code names a source and a target array: the target receives the source plus 1000 on X, and
// the other arrays stay unchanged. Code 4, for example, reads user (10, 20, 30) and writes (1010,
// 20, 30) to tmp. Codes 6 and -1 lie outside the known range and move nothing.
TEST_F(CoordinatesTest, EachCodeReadsAndWritesItsArrays) {
  struct Case {
    int16_t code;
    std::array<int32_t, 3> world, user, tmp;
  };
  // World (1,2,3), user (10,20,30), tmp (100,200,300); translation +1000 on X; user current.
  const Case cases[] = {
      {0, {1, 2, 3}, {1001, 2, 3}, {100, 200, 300}},
      {1, {1, 2, 3}, {1010, 20, 30}, {100, 200, 300}},
      {2, {1001, 2, 3}, {10, 20, 30}, {100, 200, 300}},
      {3, {1010, 20, 30}, {10, 20, 30}, {100, 200, 300}},
      {4, {1, 2, 3}, {10, 20, 30}, {1010, 20, 30}},
      {5, {1, 2, 3}, {1100, 200, 300}, {100, 200, 300}},
      {6, {1, 2, 3}, {10, 20, 30}, {100, 200, 300}},
      {-1, {1, 2, 3}, {10, 20, 30}, {100, 200, 300}},
  };
  coordinates().setupTranslation(1000, 0, 0, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // The point is made under the world system and its user values are set after the switch, so
    // the three arrays start with different numbers and a wrong source or target shows.
    useSystem(WORLD_SYSTEM);
    auto node = point({1, 2, 3});
    useSystem(USER_SYSTEM);
    for (int16_t k = 1; k <= 3; ++k) {
      node->setCurrentAxis(k, 10 * k);
      node->setTmpAxis(k, 100 * k);
    }
    // Drops whatever the preparation logged, so that exactly two lines can be expected below.
    clearLines();
    coordinates().ApplyTransformationToNode(*node, c.code);
    for (int16_t k = 1; k <= 3; ++k) {
      EXPECT_EQ(node->axis(k), c.world[k - 1]);
      EXPECT_EQ(node->currentAxis(k), c.user[k - 1]);
      EXPECT_EQ(node->tmpAxis(k), c.tmp[k - 1]);
    }
    // Every code, known or not, writes the two lines.
    const auto texts = textsAt(korrin::LogLevel::DEVELOPER);
    ASSERT_EQ(texts.size(), 2u);
    // A search limited to position 0 that returns 0 means the text starts with this prefix.
    EXPECT_EQ(texts[0].rfind("Processing node  world(1,2,3,", 0), 0u);
    EXPECT_EQ(texts[1].rfind("Node processed to ", 0), 0u);
  }
}

// The Z result, 7 + 3e9, is beyond 2147483647 and raises overflow (6).
TEST_F(CoordinatesTest, AnOverflowingValueChangesNoAxis) {
  Coordinates c;
  c.setupTranslation(0, 0, 3e9, false);
  auto node = point({5, 6, 7});
  EXPECT_EQ(
      errorOf([&] { c.ApplyTransformationToNode(*node, korrin::TRANSFORM_FROM_WORLD_TO_WORLD); }),
      6);
  EXPECT_EQ(node->axis(1), 5);
  EXPECT_EQ(node->axis(2), 6);
  EXPECT_EQ(node->axis(3), 7);
}

// The three arguments of setupReverse choose X, Y and Z. A chosen axis takes its values from the
// opposite end of the path, while the others stay: with X and Z chosen, point 1 of five becomes
// (5, 10, 500) and point 3, the middle one, keeps its values.
TEST_F(CoordinatesTest, ReversalOfLinearAndArcPaths) {
  auto linear = korrin::NodePath::create();
  for (int32_t i = 1; i <= 5; ++i)
    linear->addNode(point({i, 10 * i, 100 * i}));
  coordinates().setupReverse(true, Variant(false), true);
  coordinates().ApplyTransformationToPath(*linear);
  const int32_t xs[] = {5, 4, 3, 2, 1};
  for (int32_t i = 1; i <= 5; ++i) {
    EXPECT_EQ(linear->nodeAt(i)->currentAxis(1), xs[i - 1]);
    EXPECT_EQ(linear->nodeAt(i)->currentAxis(2), 10 * i);
    EXPECT_EQ(linear->nodeAt(i)->currentAxis(3), 100 * xs[i - 1]);
  }

  auto arc = korrin::NodePath::create();
  arc->setPathType(korrin::ARC_PATH);
  arc->addNode(point({0, 0, 0}, "center"));
  arc->addNode(point({1, 2, 3}, "start"));
  arc->addNode(point({4, 5, 6}, "end"));
  // On an arc only the points named start and end trade values, here Y 2 and 5; the center takes
  // no part.
  coordinates().setupReverse(false, Variant(int16_t{-1}), false);  // the value True
  coordinates().ApplyTransformationToPath(*arc);
  EXPECT_EQ(arc->getNodeByName("start")->currentAxis(2), 5);
  EXPECT_EQ(arc->getNodeByName("end")->currentAxis(2), 2);
  EXPECT_EQ(arc->getNodeByName("start")->currentAxis(1), 1);

  // An arc path without its end point is left alone.
  auto partial = korrin::NodePath::create();
  partial->setPathType(korrin::ARC_PATH);
  partial->addNode(point({1, 2, 3}, "start"));
  coordinates().ApplyTransformationToPath(*partial);
  EXPECT_EQ(partial->nodeAt(1)->currentAxis(2), 2);
}

// Follows the flag through its changes. An unchained setup step clears it, a chained one keeps it,
// and init clears it but keeps the reverse matrix. The same two-point path, with X 1 and 2, shows
// that nothing was swapped while the flag was down.
TEST_F(CoordinatesTest, ReverseFlagLifecycle) {
  Coordinates c;
  auto makePath = [&] {
    auto p = korrin::NodePath::create();
    p->addNode(point({1}));
    p->addNode(point({2}));
    return p;
  };
  // Before any setupReverse, and with a Y argument that is not the value True.
  auto p = makePath();
  c.ApplyTransformationToPath(*p);
  EXPECT_EQ(p->nodeAt(1)->currentAxis(1), 1);
  // The script value True is -1, so 1 does not choose Y. The flag still goes up, but cell (2, 2)
  // stays 0 and no axis is reversed.
  c.setupReverse(false, Variant(int16_t{1}), false);
  EXPECT_TRUE(c.reverseFlag());
  EXPECT_EQ((*c.reverseMatrix())(2, 2), 0.0);

  c.setupReverse(true, Variant(false), false);
  c.setupScale(1, 1, 1, true);
  EXPECT_TRUE(c.reverseFlag());
  c.setupScale(1, 1, 1, false);
  EXPECT_FALSE(c.reverseFlag());
  c.ApplyTransformationToPath(*p);
  EXPECT_EQ(p->nodeAt(1)->currentAxis(1), 1);

  c.setupReverse(true, Variant(false), false);
  // Axis 4 turns nothing and leaves an identity matrix, yet as an unchained step it still clears
  // the flag.
  c.setupRotate(1.0, 4, false);
  EXPECT_FALSE(c.reverseFlag());
  EXPECT_EQ(c.transformation(), korrin::geometry::getIdentityMatrix());
  c.setupReverse(true, Variant(false), false);
  c.init();
  EXPECT_FALSE(c.reverseFlag());
  EXPECT_TRUE(c.reverseMatrix().has_value());
}

// Backward steps undo the forward ones last to first, with shifts and angles negated and scale
// factors inverted; a factor of -1 is its own inverse.
TEST_F(CoordinatesTest, WorldUserRoundTrips) {
  struct Step {
    enum Kind { Shift, Rotate, Scale } kind;
    double a, b, c;
    int16_t axis;
  };
  struct Case {
    const char* name;
    std::vector<Step> forward;
    std::vector<Step> backward;  // the inverse steps, in reverse order
  };
  const Case cases[] = {
      {"shift", {{Step::Shift, 1500, -250, 42, 0}}, {{Step::Shift, -1500, 250, -42, 0}}},
      {"rotate", {{Step::Rotate, 0.7, 0, 0, 3}}, {{Step::Rotate, -0.7, 0, 0, 3}}},
      {"scale", {{Step::Scale, 2, 0.5, 4, 0}}, {{Step::Scale, 0.5, 2, 0.25, 0}}},
      {"reflect", {{Step::Scale, -1, 1, 1, 0}}, {{Step::Scale, -1, 1, 1, 0}}},
      {"all",
       {{Step::Shift, 1000, 2000, 3000, 0},
        {Step::Rotate, 0.3, 0, 0, 1},
        {Step::Rotate, -1.1, 0, 0, 2},
        {Step::Scale, 2, -1, 0.5, 0}},
       {{Step::Scale, 0.5, -1, 2, 0},
        {Step::Rotate, 1.1, 0, 0, 2},
        {Step::Rotate, -0.3, 0, 0, 1},
        {Step::Shift, -1000, -2000, -3000, 0}}},
  };
  auto apply = [](Coordinates& c, const std::vector<Step>& steps) {
    // The first step replaces the matrix and the later ones are appended to it.
    bool chained = false;
    for (const Step& s : steps) {
      if (s.kind == Step::Shift) c.setupTranslation(s.a, s.b, s.c, chained);
      if (s.kind == Step::Rotate) c.setupRotate(s.a, s.axis, chained);
      if (s.kind == Step::Scale) c.setupScale(s.a, s.b, s.c, chained);
      chained = true;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coordinates forward, backward;
    apply(forward, c.forward);
    apply(backward, c.backward);
    expectNearIdentity(
        korrin::geometry::multiplyMatrices(forward.transformation(), backward.transformation()),
        1e-9);

    // A point goes to the user system and comes back within the rounding to whole counts.
    useSystem(WORLD_SYSTEM);
    auto node = point({123456, -654321, 98765});
    useSystem(USER_SYSTEM);
    forward.ApplyTransformationToNode(*node, korrin::TRANSFORM_FROM_WORLD_TO_EFFECTIVE);
    backward.ApplyTransformationToNode(*node, korrin::TRANSFORM_FROM_EFFECTIVE_TO_WORLD);
    // Rounding in the user system can grow on the way back. With Y scaled by 0.5, -654321 becomes
    // -327160.5, rounds to -327160 and returns as -654320, one count off; a rotation also spreads
    // such errors over the axes.
    EXPECT_NEAR(node->axis(1), 123456, 2);
    EXPECT_NEAR(node->axis(2), -654321, 2);
    EXPECT_NEAR(node->axis(3), 98765, 2);
  }
}

// Member lookup by name must reach the same code as direct calls: the Z shift of 30 arrives in row
// 4, column 3.
TEST_F(CoordinatesTest, ScriptsReachTheMembersByName) {
  auto c = Coordinates::create();
  std::vector<Variant> args{Variant(10.0), Variant(20.0), Variant(30.0), Variant(false)};
  tavlo::invokeMember(*c, "SetupTranslation", tavlo::MemberKind::Method, args);
  EXPECT_EQ(c->transformation()(4, 3), 30.0);
  tavlo::assignMember(*c, "system", Variant(int16_t{1}));
  EXPECT_EQ(tavlo::getMember(*c, "system").toInteger(), 1);
  // Nothing in place of the node raises object variable not set (91).
  std::vector<Variant> nothing{Variant::nothing(), Variant(int16_t{0})};
  EXPECT_EQ(errorOf([&] {
              tavlo::invokeMember(*c, "ApplyTransformationToNode", tavlo::MemberKind::Method,
                                  nothing);
            }),
            91);
}

}  // namespace
