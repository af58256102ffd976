// Plane rotation: the move of a plane through a point onto the XY plane and back, for planes in
// every orientation, with normals above and below the XY plane.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "library/foundation/log.h"
#include "library/model/coordinates.h"
#include "library/model/plane_turn.h"
#include "library/model/point_geometry.h"
#include "library/model/tests/motion_fixture.h"
#include "library/model/vector_math.h"
#include "platform/number_text.h"

namespace {

using korrin::AffineMatrix;
using korrin::Coordinates;
using korrin::Vector3;
namespace geometry = korrin::geometry;

class PlaneRotationTest : public tavlo::testing::MotionTest {};

// The point transformed by a matrix, without rounding.
Vector3 transformed(const AffineMatrix& m, const Vector3& p) {
  return Vector3{((p.x * m(1, 1) + p.y * m(2, 1)) + p.z * m(3, 1)) + m(4, 1),
                 ((p.x * m(1, 2) + p.y * m(2, 2)) + p.z * m(3, 2)) + m(4, 2),
                 ((p.x * m(1, 3) + p.y * m(2, 3)) + p.z * m(3, 3)) + m(4, 3)};
}

// The direction transformed by the linear part only.
Vector3 turned(const AffineMatrix& m, const Vector3& v) {
  AffineMatrix linear = m;
  linear(4, 1) = linear(4, 2) = linear(4, 3) = 0;
  return transformed(linear, v);
}

// Two unit vectors spanning the plane of the normal.
std::pair<Vector3, Vector3> inPlane(const Vector3& n) {
  const Vector3 helper =
      std::fabs(n.x) < 0.9 * geometry::vectorLength(n) ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
  Vector3 u = geometry::vectorCrossProduct(n, helper);
  Vector3 w = geometry::vectorCrossProduct(n, u);
  const double lu = geometry::vectorLength(u), lw = geometry::vectorLength(w);
  return {{u.x / lu, u.y / lu, u.z / lu}, {w.x / lw, w.y / lw, w.z / lw}};
}

TEST_F(PlaneRotationTest, EveryPlaneTurnsOntoXYAndBack) {
  const Vector3 normals[] = {
      {0, 0, 5},  {0, 0, -5},                              // XY, normal up and down
      {0, 1, 0},  {0, -3, 0},                              // XZ
      {1, 0, 0},  {-2, 0, 0},                              // YZ
      {0, 3, 4},  {3, 0, 4},  {1, 2, 3},  {-4, 1, 0.5},    // tilted, above XY
      {0, 1, -1}, {1, 0, -1}, {1, 2, -3}, {-4, -1, -0.5},  // tilted, below XY
  };
  auto center = point({12000, -3400, 560});
  const Vector3 p{12000, -3400, 560};
  for (const Vector3& n : normals) {
    SCOPED_TRACE(testing::Message() << n.x << "," << n.y << "," << n.z);
    Coordinates pre, post;
    pre.preTransformation(*center, n);
    post.postTransformation(*center, n);

    // The normal lands on +Z and the plane's points on z = 0, the centre on the origin.
    const double length = geometry::vectorLength(n);
    const Vector3 up = turned(pre.transformation(), n);
    EXPECT_NEAR(up.x, 0, 1e-6 * length);
    EXPECT_NEAR(up.y, 0, 1e-6 * length);
    EXPECT_NEAR(up.z, length, 1e-6 * length);
    const Vector3 origin = transformed(pre.transformation(), p);
    EXPECT_NEAR(geometry::vectorLength(origin), 0, 1e-9);
    const auto [u, w] = inPlane(n);
    for (double s : {-5000.0, 7000.0}) {
      const Vector3 q{p.x + s * u.x + 0.5 * s * w.x, p.y + s * u.y + 0.5 * s * w.y,
                      p.z + s * u.z + 0.5 * s * w.z};
      EXPECT_NEAR(transformed(pre.transformation(), q).z, 0, 1e-4);
    }

    // The post-transformation undoes the pre-transformation.
    const AffineMatrix roundTrip =
        geometry::multiplyMatrices(pre.transformation(), post.transformation());
    for (int r = 1; r <= 4; ++r) {
      for (int c = 1; c <= 4; ++c)
        EXPECT_NEAR(roundTrip(r, c), r == c ? 1.0 : 0.0, 1e-9) << r << "," << c;
    }
  }
}

TEST_F(PlaneRotationTest, ArcPointsInATiltedPlaneBelowXYComeBackToTheirPlaces) {
  // Three points of a plane whose normal (from the cross product) points below the XY plane.
  auto a = point({1000, 0, 0});
  auto b = point({0, 1000, 0});
  auto c = point({0, 0, 1000});
  const Vector3 n = geometry::vectorCrossProduct(geometry::vectorFromTwoNodes(*a, *c, 1, 1, 1),
                                                 geometry::vectorFromTwoNodes(*a, *b, 1, 1, 1));
  ASSERT_LT(n.z, 0);
  Coordinates coords;
  coords.preTransformation(*a, n);
  std::vector<std::shared_ptr<korrin::Node>> nodes{a->clone(), b->clone(), c->clone()};
  for (auto& node : nodes)
    coords.ApplyTransformationToNode(*node, korrin::TRANSFORM_FROM_EFFECTIVE_TO_EFFECTIVE);
  for (auto& node : nodes)
    EXPECT_LE(std::abs(node->currentAxis(3)), 1);
  // Flattened, the triangle keeps its side lengths.
  EXPECT_NEAR(geometry::distanceBetweenNodes(*nodes[0], *nodes[1], 1, 1, 1), std::sqrt(2e6), 2);
  coords.postTransformation(*a, n);
  for (auto& node : nodes)
    coords.ApplyTransformationToNode(*node, korrin::TRANSFORM_FROM_EFFECTIVE_TO_EFFECTIVE);
  const std::shared_ptr<korrin::Node> originals[] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    for (int16_t k = 1; k <= 3; ++k)
      EXPECT_NEAR(nodes[i]->currentAxis(k), originals[i]->currentAxis(k), 1) << i << "," << k;
  }
}

TEST_F(PlaneRotationTest, AnglesOfKnownNormals) {
  struct Case {
    Vector3 n;
    double xDegrees, yDegrees;
  };
  const double a36 = std::asin(0.6) * 180 / std::acos(-1.0);
  const Case cases[] = {
      {{0, 0, 5}, 0, 0},    {{0, 0, 0}, 0, 0},    {{0, 3, 4}, a36, 0},
      {{3, 0, 4}, 0, -a36}, {{1, 0, 0}, 0, -90},  {{-1, 0, -1}, 180, 45},
      {{0, 1, 0}, 90, 0},   {{0, 1, -1}, 135, 0}, {{0, 0, -5}, 180, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n.x << "," << c.n.y << "," << c.n.z);
    clearLines();
    Coordinates coords;
    coords.preTransformation(*point({1, 2, 3}), c.n);
    const std::string xLine = "PreTransformation : X rotate angle is = ";
    const std::string yLine = "PreTransformation : Y rotate angle is = ";
    double x = 999, y = 999;
    for (const auto& text : textsAt(korrin::LogLevel::DEVELOPER)) {
      if (text.rfind(xLine, 0) == 0) x = tavlo::parseDecimal(text.substr(xLine.size())).value();
      if (text.rfind(yLine, 0) == 0) y = tavlo::parseDecimal(text.substr(yLine.size())).value();
    }
    EXPECT_NEAR(x, c.xDegrees, 1e-9);
    EXPECT_NEAR(y, c.yDegrees, 1e-9);
    EXPECT_TRUE(logged("PreTransform matrix is ", korrin::LogLevel::DEVELOPER));
  }
  // With the normal straight up, the move is the translation alone.
  Coordinates coords;
  coords.preTransformation(*point({1, 2, 3}), {0, 0, 5});
  AffineMatrix expected;
  expected(4, 1) = -1, expected(4, 2) = -2, expected(4, 3) = -3;
  EXPECT_EQ(coords.transformation(), expected);
  EXPECT_FALSE(coords.reverseFlag());
}

// The path geometry turns every corner's plane without a Coordinates object: its plain rotations
// must be the transformations' rotation parts to the last bit, or the points of a run would differ
// from those listed with the developer lines on.
TEST_F(PlaneRotationTest, PlainTurnsAreTheTransformationsRotationsExactly) {
  std::vector<Vector3> normals = {{0, 0, 5}, {0, 0, -5},   {0, 1, 0},      {0, -3, 0},
                                  {1, 0, 0}, {-2, 0, 0},   {0, 3, 4},      {1, 2, -3},
                                  {0, 0, 0}, {-0.0, 0, 1}, {1e-300, 0, 1}, {0, 1e-12, -1}};
  std::mt19937 random(51);
  std::uniform_real_distribution<double> component(-1e7, 1e7);
  for (int i = 0; i < 300; ++i)
    normals.push_back({component(random), component(random), component(random)});
  const Vector3 pivot{1234.5, -987.25, 42};
  for (const Vector3& n : normals) {
    SCOPED_TRACE(testing::Message() << n.x << "," << n.y << "," << n.z);
    Coordinates pre, post;
    pre.preTransformation(pivot, n);
    post.postTransformation(pivot, n);
    const korrin::PlaneTurn turn = korrin::planeTurn(n);
    for (int r = 1; r <= 3; ++r) {
      for (int c = 1; c <= 3; ++c) {
        const size_t cell = static_cast<size_t>((r - 1) * 3 + c - 1);
        EXPECT_EQ(std::bit_cast<uint64_t>(turn.onto.cells()[cell]),
                  std::bit_cast<uint64_t>(pre.transformation()(r, c)))
            << "onto " << r << "," << c;
        EXPECT_EQ(std::bit_cast<uint64_t>(turn.back.cells()[cell]),
                  std::bit_cast<uint64_t>(post.transformation()(r, c)))
            << "back " << r << "," << c;
      }
    }
  }
}

}  // namespace
