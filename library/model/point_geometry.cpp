// Geometry on points: every axis difference is a checked 32-bit difference converted to double,
// and every whole-count result rounds halves to even.
#include "library/model/point_geometry.h"

#include <cmath>

#include "library/model/coordinate_system.h"
#include "library/model/motion_log.h"
#include "library/model/node.h"
#include "library/model/run_time_math.h"
#include "library/model/vector_math.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"
#include "platform/whole_number.h"

namespace korrin::geometry {

namespace {

double difference(int32_t a, int32_t b) {
  return static_cast<double>(checkedDifference(a, b));
}

}  // namespace

double distanceBetweenNodes(const Node& from, const Node& to, double xPitchRatio,
                            double yPitchRatio, double zPitchRatio) {
  const int16_t system = currentCoordinateSystem();
  // Axis n goes to index n - 1. The five remaining cells stay zero, which does no harm because
  // distanceBetweenAxes reads only the first three.
  const std::array<int32_t, 8> a{from.currentAxis(1, system), from.currentAxis(2, system),
                                 from.currentAxis(3, system)};
  const std::array<int32_t, 8> b{to.currentAxis(1, system), to.currentAxis(2, system),
                                 to.currentAxis(3, system)};
  return distanceBetweenAxes(a, b, {xPitchRatio, yPitchRatio, zPitchRatio});
}

double interiorAngle(double l1, double l2, double l3) {
  // Written as a negated test so that a NaN length also ends here. Both sides are then above zero,
  // which keeps the divisor of the next line from being zero for ordinary lengths.
  if (!(l1 > 0 && l2 > 0 && l3 > 0)) return 0.0;
  // Sides 3 and 4 with 5 across give (16 + 9 - 25) / 24 = 0, a right angle. Sides 1 and 1 with 2
  // across give -1, which acos answers with exactly kPi.
  double ratio = (l2 * l2 + l1 * l1 - l3 * l3) / (2 * l1 * l2);
  // Rounding can leave the ratio a hair outside -1..1. The 1e-8 move in acos brings it back in; a
  // larger excess raises error 5.
  return geometry::acos(ratio);
}

std::shared_ptr<Node> getNodeOnPath(const Node& from, const Node& to, double atDistance) {
  return getNodeOnPath(from, to, atDistance, slidesPitchRatios());
}

bool pointOnSegment(const std::array<int32_t, 8>& from, const std::array<int32_t, 8>& to,
                    double atDistance, const AxisPitchRatios& ratios,
                    std::array<int32_t, 8>& into) {
  const double length = distanceBetweenAxes(from, to, ratios);
  // The length covers axes 1..3 only, so a segment that moves just axes 4..8 counts as having no
  // length. `into` is left unwritten in that case.
  if (!(length >= 1e-8)) {
    motion_log::developer(
        "From and To points are identical. Can't find a point on the path of zero length");
    return false;
  }
  for (size_t i = 0; i < from.size(); ++i) {
    // An axis that does not change along the segment keeps its value: no rounding needed.
    if (to[i] == from[i]) {
      into[i] = from[i];
      continue;
    }
    const double delta = difference(to[i], from[i]);
    // The quotient is not clamped, so a negative distance or one past the end extrapolates. From
    // (0, 0) to (30, 40) with ratios of 1 the length is 50, and distance 25 gives (15, 20).
    into[i] = tavlo::roundToInt32((atDistance / length) * delta + from[i]);
  }
  return true;
}

std::shared_ptr<Node> getNodeOnPath(const Node& from, const Node& to, double atDistance,
                                    const AxisPitchRatios& ratios) {
  // A system other than world or user reads 0 (a segment without length) and stores nothing.
  static constexpr Node::Axes kNone{};
  const int16_t system = currentCoordinateSystem();
  const Node::Axes* start = from.systemAxes(system);
  const Node::Axes* end = to.systemAxes(system);
  Node::Axes axes;
  if (!pointOnSegment(start ? *start : kNone, end ? *end : kNone, atDistance, ratios, axes))
    return from.clone(false);
  // Only the axes of the current system are filled in here; nothing else is taken over from either
  // end point.
  auto node = Node::create();
  if (Node::Axes* into = node->systemAxes(system)) *into = axes;
  return node;
}

std::shared_ptr<Node> getCenterOfThreePointCircle(const Node& p1, const Node& p2, const Node& p3) {
  return getCenterOfThreePointCircle(p1, p2, p3, slidesPitchRatios());
}

std::shared_ptr<Node> getCenterOfThreePointCircle(const Node& p1, const Node& p2, const Node& p3,
                                                  const AxisPitchRatios& ratios) {
  // One handler covers the differences, the divisions and the conversions back to counts, so a
  // failure in any of them becomes a warning and a null result.
  try {
    // Work relative to the first point, in scaled units, so that the squares stay well inside
    // the precision of a double for any 32-bit coordinates.
    const double bx = difference(p2.axis(1), p1.axis(1)) * ratios.x;
    const double by = difference(p2.axis(2), p1.axis(2)) * ratios.y;
    const double cx = difference(p3.axis(1), p1.axis(1)) * ratios.x;
    const double cy = difference(p3.axis(2), p1.axis(2)) * ratios.y;
    const double denominator = 2.0 * (bx * cy - by * cx);
    // A zero denominator: the three points lie on one line in the XY projection.
    const double bSquare = bx * bx + by * by;
    const double cSquare = cx * cx + cy * cy;
    // Offsets (2, 0) and (0, 2) give a denominator of 8 and squares of 4 and 4, hence ux = 8 / 8 =
    // 1 and uy = 1: the centre relative to the first point.
    const double ux = checkedDivide(cy * bSquare - by * cSquare, denominator);
    const double uy = checkedDivide(bx * cSquare - cx * bSquare, denominator);
    // Dividing by the ratio turns the scaled offset back into counts before the first point's own
    // position is added.
    const int32_t x = tavlo::toInt32(p1.axis(1) + checkedDivide(ux, ratios.x));
    const int32_t y = tavlo::toInt32(p1.axis(2) + checkedDivide(uy, ratios.y));
    auto center = Node::create();
    center->setAxis(1, x);
    center->setAxis(2, y);
    center->setAxis(3, p2.axis(3));
    return center;
  } catch (const tavlo::AutomationError&) {
    motion_log::warning("Can't decide the center from three points");
    return nullptr;
  }
}

double slopeOfLine(const Node& from, const Node& to, double xPitchRatio, double yPitchRatio) {
  const int16_t system = currentCoordinateSystem();
  const double dx = difference(to.currentAxis(1, system), from.currentAxis(1, system));
  // Returned before dy is read, and positive whether the line runs up or down. The slope alone
  // never tells the direction, so atan also needs the quadrant.
  if (dx == 0.0) return 1.0 / 1e-8;
  const double dy = difference(to.currentAxis(2, system), from.currentAxis(2, system));
  return checkedDivide(dy * yPitchRatio, dx * xPitchRatio);
}

namespace {

// Moves a ratio 1e-8 off the ends and returns arctangent(r / sqrt(1 - r r)), the arcsine of the
// moved ratio. A ratio still outside -1..1 is an invalid procedure call (5); one that lands on
// exactly 1 or -1 divides by zero (11).
double guardedArcsine(double& ratio) {
  ratio = ratio <= 0.0 ? ratio + 1e-8 : ratio - 1e-8;
  const double radicand = 1.0 - ratio * ratio;
  // A NaN compares false with everything, so it needs its own test to be rejected.
  if (radicand < 0.0 || std::isnan(radicand))
    throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall);
  return std::atan(checkedDivide(ratio, std::sqrt(radicand)));
}

}  // namespace

double acos(double& ratio) {
  // The exact ends must be answered before the move: acos of 1 - 1e-8 would already be about
  // 0.00014 radians instead of 0. The caller's variable stays unchanged here.
  if (ratio == 1.0) return 0.0;
  if (ratio == -1.0) return kPi;
  return kPi / 2 - guardedArcsine(ratio);
}

// Each call that gets past the two exact ends shifts the caller's variable again, so pass a copy
// when the original ratio is still needed.
double asin(double& ratio) {
  if (ratio == 1.0) return kPi / 2;
  if (ratio == -1.0) return -kPi / 2;
  return guardedArcsine(ratio);
}

// The arctangent covers only half a turn, and the quadrant selects the other half. Slope -1 gives
// -pi/4, which becomes 3 pi/4 in quadrant 2 and 7 pi/4 in quadrant 4.
double atan(double slope, int16_t quadrant) {
  const double a = std::atan(slope);
  switch (quadrant) {
    case 2:
      // whichQuadrant also puts the positive Y axis here. slopeOfLine then gives 100000000, whose
      // arctangent is already close to pi/2 and must not be turned by pi.
      return a < 0 ? a + kPi : a;
    case 3:
      return a + kPi;
    case 4:
      return a < 0 ? a + kTwoPi : a;
    default:
      return a;
  }
}

double radToDegree(double radians) {
  return (180.0 / kPi) * radians;
}

double degreeToRadian(double degrees) {
  return (kPi / 180.0) * degrees;
}

int16_t whichQuadrant(const Node& center, const Node& tmpNode) {
  const int16_t system = currentCoordinateSystem();
  const int32_t dx =
      checkedDifference(tmpNode.currentAxis(1, system), center.currentAxis(1, system));
  const int32_t dy =
      checkedDifference(tmpNode.currentAxis(2, system), center.currentAxis(2, system));
  // Only the signs matter, so positive pitch ratios would not change the answer and none are
  // taken. A point equal to the center falls into quadrant 3.
  if (dy > 0) return dx > 0 ? 1 : 2;
  return dx > 0 ? 4 : 3;
}

double vectorTriangleAreaTwoDimension(const Node& node1, const Node& node2, const Node& node3) {
  const int16_t system = currentCoordinateSystem();
  auto x = [&](const Node& n) { return n.currentAxis(1, system); };
  auto y = [&](const Node& n) { return n.currentAxis(2, system); };
  // Half the cross product of the offsets from node3. For (0, 0), (4, 0), (0, 2) it is ((-2) * 0 -
  // (-2) * 4) * 0.5 = 4; swapping two points flips the sign.
  return (difference(y(node2), y(node3)) * difference(x(node1), x(node3)) -
          difference(y(node1), y(node3)) * difference(x(node2), x(node3))) *
         0.5;
}

double scalarTriangleAreaThreeDimension(const Node& node1, const Node& node2, const Node& node3,
                                        double xPitchRatio, double yPitchRatio,
                                        double zPitchRatio) {
  const Vector3 a = vectorFromTwoNodes(node1, node2, xPitchRatio, yPitchRatio, zPitchRatio);
  const Vector3 b = vectorFromTwoNodes(node1, node3, xPitchRatio, yPitchRatio, zPitchRatio);
  // The cross product's length is the area of the parallelogram spanned by the two sides that
  // share node1, and the triangle is half of it.
  return 0.5 * vectorLength(vectorCrossProduct(a, b));
}

}  // namespace korrin::geometry
