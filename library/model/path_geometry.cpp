// Path geometry: rounded corners of linear paths and the arcs, circles and helices of arc paths.
// Points are read in counts and scaled by the pitch ratios into one length unit; the plane of an
// arc or a corner is turned onto the XY plane about a pivot on a private Coordinates object, the
// arc is generated there in doubles, turned back and only then divided by the ratios and rounded.
#include "library/model/path_geometry.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "library/model/coordinate_system.h"
#include "library/model/coordinates.h"
#include "library/model/motion_log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/point_geometry.h"
#include "library/model/run_time_math.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

using geometry::vectorCrossProduct;
using geometry::vectorDotProduct;
using geometry::vectorLength;
using tavlo::doubleToText;

// Two directions whose angle has a smaller sine lie on one line: what is left is the rounding of
// the doubles, not geometry.
constexpr double kSameLineSine = 1e-12;
// Centre, start and end of an arc whose angle at the centre has a smaller sine define their plane
// too poorly: a half circle taught a few counts off its line would tilt far out of its plane.
constexpr double kNearlyOnOneLineSine = 0.01;
// Two direction angles closer than this (radians, across the full turn too) are one angle.
constexpr double kSameAngle = 1e-9;

std::shared_ptr<Node> namedNode(const NodePath& path, std::string_view name) {
  auto node = path.getNodeByName(name);
  if (!node) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return node;
}

// Axes 1..3 of the current system in the common length unit.
Vector3 scaled(const Node& node, const AxisPitchRatios& r, int16_t system) {
  return {node.currentAxis(1, system) * r.x, node.currentAxis(2, system) * r.y,
          node.currentAxis(3, system) * r.z};
}

// A new point whose current-system axes 1..3 are those of a scaled position, each divided by its
// ratio and rounded half to even; its other axes are 0. A ratio of 0 divides by zero (11, or 6).
std::shared_ptr<Node> countsNode(const Vector3& p, const AxisPitchRatios& r, int16_t system) {
  auto node = Node::create();
  node->setCurrentAxis(1, tavlo::toInt32(checkedDivide(p.x, r.x)), system);
  node->setCurrentAxis(2, tavlo::toInt32(checkedDivide(p.y, r.y)), system);
  node->setCurrentAxis(3, tavlo::toInt32(checkedDivide(p.z, r.z)), system);
  return node;
}

// Sine of the angle between a and b, given their cross product; 0 when either has no length.
double sineOf(const Vector3& cross, const Vector3& a, const Vector3& b) {
  const double lengths = vectorLength(a) * vectorLength(b);
  return lengths > 0 ? vectorLength(cross) / lengths : 0.0;
}

Vector3 unit(const Vector3& v) {
  return v * (1.0 / vectorLength(v));
}

// The helix rises towards +Z: a normal below the XY plane is turned round. The arc itself does not
// depend on the side the normal points to.
Vector3 upward(const Vector3& normal) {
  return normal.z < 0 ? Vector3{} - normal : normal;
}

// Direction angle of p around center in the XY plane, 0 up to a full turn.
double directionAngle(const Vector3& center, const Vector3& p) {
  const double angle = std::atan2(p.y - center.y, p.x - center.x);
  return angle < 0 ? angle + kTwoPi : angle;
}

bool sameAngle(double a, double b) {
  const double d = std::fabs(a - b);
  return d < kSameAngle || d > kTwoPi - kSameAngle;
}

// Signed area of the XY triangle a, b, c, positive counter-clockwise; 0 when the three lie on one
// line up to rounding.
double turnOf(const Vector3& a, const Vector3& b, const Vector3& c) {
  const double area = ((b.y - c.y) * (a.x - c.x) - (a.y - c.y) * (b.x - c.x)) * 0.5;
  const double sides = std::hypot(b.x - a.x, b.y - a.y) * std::hypot(c.x - a.x, c.y - a.y);
  return std::fabs(2 * area) <= kSameLineSine * sides ? 0.0 : area;
}

// The move of a plane through a pivot onto the XY plane and back, in scaled counts, with the
// rotations of a private Coordinates object whose system follows the shared one. Points are
// turned as offsets from the pivot, so that far-away coordinates lose no precision.
class PlaneFrame {
 public:
  PlaneFrame(const Vector3& pivot, const Vector3& normal, int16_t system)
      : pivot_(pivot), normal_(normal) {
    turner_.setSystem(system);
    turner_.preTransformation(pivot, normal);
    onto_ = turner_.transformation();
  }

  Vector3 toPlane(const Vector3& p) const { return turned(onto_, p - pivot_); }

  // Sets up the way back, once the points in the plane are made.
  void prepareWayBack() {
    turner_.postTransformation(pivot_, normal_);
    back_ = turner_.transformation();
  }
  Vector3 fromPlane(const Vector3& q) const { return pivot_ + turned(back_, q); }

 private:
  // The rotation part of a row-vector transformation applied to an offset.
  static Vector3 turned(const AffineMatrix& m, const Vector3& v) {
    return {(v.x * m(1, 1) + v.y * m(2, 1)) + v.z * m(3, 1),
            (v.x * m(1, 2) + v.y * m(2, 2)) + v.z * m(3, 2),
            (v.x * m(1, 3) + v.y * m(2, 3)) + v.z * m(3, 3)};
  }

  Vector3 pivot_;
  Vector3 normal_;
  Coordinates turner_;
  AffineMatrix onto_;
  AffineMatrix back_;
};

// The normal of an arc's plane: from centre, start and end, unless these lie (nearly) on one line,
// as for a full or a half circle; then from the direction point when it defines the plane better.
// None when neither defines a plane.
std::optional<Vector3> arcPlaneNormal(const Vector3& center, const Vector3& start,
                                      const Vector3& end, const Vector3& direction) {
  const Vector3 toStart = start - center;
  const Vector3 byEnd = vectorCrossProduct(toStart, end - center);
  const Vector3 byDirection = vectorCrossProduct(toStart, direction - center);
  const double sineEnd = sineOf(byEnd, toStart, end - center);
  const double sineDirection = sineOf(byDirection, toStart, direction - center);
  if (sineEnd >= kNearlyOnOneLineSine) return byEnd;
  if (sineDirection > sineEnd && sineDirection > kSameLineSine) return byDirection;
  if (sineEnd > kSameLineSine) return byEnd;
  return std::nullopt;
}

// A point of a polyline: axes 1..3 in scaled counts, axes 4..8 in counts, cumulative length.
struct PolylinePoint {
  Vector3 at;
  std::array<double, Node::kAxisCount - 3> more{};
  double length = 0;
};

PolylinePoint polylinePoint(const Node& node, const AxisPitchRatios& r, int16_t system) {
  PolylinePoint p{scaled(node, r, system), {}, node.lengthToNode(system)};
  for (size_t j = 0; j < p.more.size(); ++j)
    p.more[j] = node.currentAxis(static_cast<int16_t>(j + 4), system);
  return p;
}

// Axes 4..8 a fraction of the way from a to b.
std::array<double, Node::kAxisCount - 3> moreBetween(const PolylinePoint& a, const PolylinePoint& b,
                                                     double fraction) {
  std::array<double, Node::kAxisCount - 3> more{};
  for (size_t j = 0; j < more.size(); ++j)
    more[j] = fraction * (b.more[j] - a.more[j]) + a.more[j];
  return more;
}

std::shared_ptr<Node> polylineNode(const PolylinePoint& p, const AxisPitchRatios& r,
                                   int16_t system) {
  auto node = countsNode(p.at, r, system);
  for (size_t j = 0; j < p.more.size(); ++j)
    node->setCurrentAxis(static_cast<int16_t>(j + 4), tavlo::toInt32(p.more[j]), system);
  return node;
}

void logSkippedCorner(const Node& vertex, const char* reason) {
  if (!motion_log::developerEnabled()) return;
  motion_log::developer(std::string(reason) + "Skipping the arc at the vertex " + vertex.name());
}

void logCornerDoesNotFit(const Node& vertex, const char* reason) {
  motion_log::developer(reason);
  motion_log::warning("Skipping the arc (will not fit) at the vertex " + vertex.name());
}

}  // namespace

void generateArcSegment(std::vector<Vector3>& points, const Vector3& center, const Vector3& start,
                        const Vector3& end, const Vector3& direction, double pitch,
                        int16_t& rotations) {
  const double radius = vectorLength(start - center);
  const double endRadius = vectorLength(end - center);
  const double theta1 = directionAngle(center, start);
  const double theta2 = directionAngle(center, end);

  // The way round: the turn from start through the direction point to end, or else to the centre.
  double turn = turnOf(start, direction, end);
  if (turn == 0) turn = turnOf(start, direction, center);
  if (turn == 0) {
    motion_log::warning("Invalid data for drawing an arc. Please check the data.");
    return;
  }
  const int dir = turn < 0 ? -1 : 1;
  const bool logging = motion_log::developerEnabled();
  if (logging) {
    motion_log::developer("theta1 = " + doubleToText(geometry::radToDegree(theta1)) +
                          ", theta2 = " + doubleToText(geometry::radToDegree(theta2)) +
                          ", direction = " + std::to_string(dir));
  }

  double sweep = kTwoPi;
  if (!(radius > 0 && endRadius > 0 && sameAngle(theta1, theta2))) {
    rotations = 1;
    if (!(radius > 0) || !(endRadius > 0)) {
      motion_log::warning("Invalid data for arc");
      return;
    }
    if (theta1 < theta2) {
      sweep = theta2 - theta1;
      if (dir == -1) sweep = kTwoPi - sweep;
    } else {
      sweep = theta1 - theta2;
      if (dir == 1) sweep = kTwoPi - sweep;
    }
  }
  if (logging)
    motion_log::developer("adjusted theta = " + doubleToText(geometry::radToDegree(sweep)));

  if (rotations > 0) points.reserve(points.size() + size_t(rotations) * kArcPointsPerTurn);
  int64_t k = 0;
  for (int turnIndex = 1; turnIndex <= rotations; ++turnIndex) {
    for (int i = 1; i <= kArcPointsPerTurn; ++i) {
      ++k;
      const double theta = sweep / kArcPointsPerTurn * (i * dir) + theta1;
      const double z = pitch / kArcPointsPerTurn * static_cast<double>(k) + start.z;
      const Vector3 p{center.x + std::cos(theta) * radius, center.y + std::sin(theta) * radius, z};
      if (logging)
        motion_log::developer("Distance from center is " + doubleToText(vectorLength(p - center)));
      points.push_back(p);
    }
  }
}

std::shared_ptr<NodePath> generateArcPath(const NodePath& arcPath) {
  return generateArcPath(arcPath, currentCoordinateSystem());
}

std::shared_ptr<NodePath> generateArcPath(const NodePath& arcPath, int16_t system) {
  const AxisPitchRatios ratios = slidesPitchRatios();
  const auto centerNode = namedNode(arcPath, "center");
  const auto startNode = namedNode(arcPath, "start");
  const auto endNode = namedNode(arcPath, "end");
  const auto directionNode = namedNode(arcPath, "direction");
  const double pitch = namedNode(arcPath, "pitch")->axis(1);
  int16_t rotations = tavlo::toInt16(namedNode(arcPath, "rotations")->axis(1));

  auto result = NodePath::create();
  const Vector3 center = scaled(*centerNode, ratios, system);
  const Vector3 start = scaled(*startNode, ratios, system);
  const Vector3 end = scaled(*endNode, ratios, system);
  const Vector3 direction = scaled(*directionNode, ratios, system);
  const std::optional<Vector3> normal = arcPlaneNormal(center, start, end, direction);
  if (!normal) {
    motion_log::error("The plane containing three points can't be defined. Please check the data.");
  } else {
    PlaneFrame frame(center, upward(*normal), system);
    std::vector<Vector3> arc;
    generateArcSegment(arc, frame.toPlane(center), frame.toPlane(start), frame.toPlane(end),
                       frame.toPlane(direction), pitch, rotations);
    frame.prepareWayBack();
    result->addNode(startNode->clone(false));
    for (const Vector3& q : arc)
      result->addNode(countsNode(frame.fromPlane(q), ratios, system));
    if (motion_log::developerEnabled())
      motion_log::developer("Generated connected path = " + result->toString());
  }
  // Keyed last: building the result must not drop the arc path's own cached samples.
  result->setKey(arcPath.key());
  return result;
}

std::shared_ptr<NodePath> generateConnectedPath(const NodePath& linearPath, double maxSpeed,
                                                double cornerRadius) {
  const int16_t system = currentCoordinateSystem();
  if (motion_log::developerEnabled()) {
    motion_log::developer("Current coordinate axis = " + std::to_string(system));
    motion_log::developer("generateConnectedPath : pathLength = " +
                          doubleToText(linearPath.effectiveLength()));
    motion_log::developer("generateConnectedPath : maxSpeed = " + doubleToText(maxSpeed));
    motion_log::developer("Generating connected path for = " + linearPath.toString());
  }
  // The path's points may be shared with other paths, and carry the lengths and angles of
  // whichever path computed them last: this generation computes its own on a copy.
  const std::shared_ptr<NodePath> input = linearPath.clone();
  const AxisPitchRatios ratios = slidesPitchRatios();
  auto result = NodePath::create();

  // The second tangent point of the previous corner, where the next incoming segment starts.
  std::optional<PolylinePoint> carried;
  const int32_t n = input->count();
  for (int32_t i = 1; i <= n; ++i) {
    const auto vertex = input->nodeAt(i);
    if (!(vertex->angleAtNode(system) > 0)) {
      result->addNode(vertex->clone(false));
      continue;
    }
    const auto before = input->nodeAt(i - 1);
    const PolylinePoint from = carried ? *carried : polylinePoint(*before, ratios, system);
    const PolylinePoint corner = polylinePoint(*vertex, ratios, system);
    const PolylinePoint to = polylinePoint(*input->nodeAt(i + 1), ratios, system);
    carried.reset();

    const Vector3 in = scaled(*before, ratios, system) - corner.at;
    const Vector3 out = to.at - corner.at;
    const Vector3 normal = vectorCrossProduct(in, out);
    // The angle at the corner from the segments themselves: the stored one carries the guard of
    // the inverse cosine, which would bend the radius of nearly straight corners.
    const double angle = std::atan2(vectorLength(normal), vectorDotProduct(in, out));
    const double tangentLength = cornerRadius / std::tan(angle / 2);
    const double freeIn = corner.length - from.length;
    const double freeOut = to.length - corner.length;

    if (cornerRadius == 0) {
      logSkippedCorner(*vertex, "CornerRadius is zero. ");
      result->addNode(vertex->clone(false));
      continue;
    }
    if (tangentLength > freeIn) {
      logCornerDoesNotFit(*vertex, "lengthFromVertexToTangent is greater than lengthOfFromLine.");
      result->addNode(vertex->clone(false));
      continue;
    }
    if (tangentLength > freeOut) {
      logCornerDoesNotFit(*vertex, "lengthFromVertexToTangent is greater lengthOfToLine. ");
      result->addNode(vertex->clone(false));
      continue;
    }
    if (sineOf(normal, in, out) <= kSameLineSine) {
      logSkippedCorner(*vertex, "The vertex is on a straight line. ");
      result->addNode(vertex->clone(false));
      continue;
    }

    // Tangent points h before and after the corner, and the centre on the bisector, at the
    // radius from both segments.
    const Vector3 inDirection = unit(in);
    const Vector3 outDirection = unit(out);
    PolylinePoint first{corner.at + inDirection * tangentLength, {}, 0};
    const double fromLength = vectorLength(corner.at - from.at);
    first.more = moreBetween(from, corner, (freeIn - tangentLength) / fromLength);
    PolylinePoint second{corner.at + outDirection * tangentLength, {}, 0};
    second.more = moreBetween(corner, to, tangentLength / vectorLength(out));
    second.length = corner.length + tangentLength;
    const Vector3 center =
        corner.at + unit(inDirection + outDirection) * (cornerRadius / std::sin(angle / 2));
    carried = second;

    PlaneFrame frame(scaled(*before, ratios, system), upward(normal), system);
    const Vector3 planeCenter = frame.toPlane(center);
    if (motion_log::developerEnabled()) {
      motion_log::developer("Center of circle = (" + doubleToText(planeCenter.x) + "," +
                            doubleToText(planeCenter.y) + ")");
    }
    std::vector<Vector3> arc;
    int16_t rotations = 1;
    generateArcSegment(arc, planeCenter, frame.toPlane(first.at), frame.toPlane(second.at),
                       frame.toPlane(corner.at), 0.0, rotations);
    frame.prepareWayBack();
    result->addNode(polylineNode(first, ratios, system));
    for (const Vector3& q : arc)
      result->addNode(countsNode(frame.fromPlane(q), ratios, system));
  }

  if (motion_log::developerEnabled())
    motion_log::developer("Generated connected path = " + result->toString());
  // Keyed last: building the result must not drop the path's own cached samples.
  result->setKey(linearPath.key());
  return result;
}

}  // namespace korrin
