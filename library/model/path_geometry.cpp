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
#include "library/model/geometry_batch.h"
#include "library/model/geometry_points.h"
#include "library/model/motion_log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/plane_turn.h"
#include "library/model/point_geometry.h"
#include "library/model/run_time_math.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"
#include "platform/whole_number.h"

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

// A scaled value in counts. Dividing by a ratio of 1 is exact, and the commonest: skipped (a value
// that is not finite still fails, with the same overflow, when it is rounded).
inline double unscaled(double value, double ratio) {
  return ratio == 1.0 ? value : checkedDivide(value, ratio);
}

// The axes of a new point at a scaled position: axes 1..3 each divided by its ratio and rounded
// half to even, the others 0. A ratio of 0 divides by zero (11, or 6).
[[gnu::always_inline]] inline Node::Axes countsAxes(const Vector3& p, const AxisPitchRatios& r) {
  Node::Axes axes{};
  axes[0] = tavlo::roundToInt32(unscaled(p.x, r.x));
  axes[1] = tavlo::roundToInt32(unscaled(p.y, r.y));
  axes[2] = tavlo::roundToInt32(unscaled(p.z, r.z));
  return axes;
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

// The move of a plane through a pivot onto the XY plane and back, in scaled counts. Points are
// turned as offsets from the pivot, so that far-away coordinates lose no precision. The rotations
// are those of a private Coordinates object whose system follows the shared one while developer
// lines are logged (they list its steps), and the same values from plain 3x3 products otherwise.
class PlaneFrame {
 public:
  PlaneFrame(const Vector3& pivot, const Vector3& normal, int16_t system)
      : pivot_(pivot), normal_(normal) {
    if (motion_log::developerEnabled()) {
      turner_.emplace();
      turner_->setSystem(system);
      turner_->preTransformation(pivot, normal);
      onto_ = PlaneRotation(turner_->transformation());
    } else {
      const PlaneTurn turn = planeTurn(normal);
      onto_ = turn.onto;
      back_ = turn.back;
    }
  }

  Vector3 toPlane(const Vector3& p) const { return onto_.turned(p - pivot_); }

  // Sets up the way back, once the points in the plane are made.
  void prepareWayBack() {
    if (!turner_) return;
    turner_->postTransformation(pivot_, normal_);
    back_ = PlaneRotation(turner_->transformation());
  }
  [[gnu::always_inline]] Vector3 fromPlane(const Vector3& q) const {
    return pivot_ + back_.turned(q);
  }
  const Vector3& pivot() const { return pivot_; }
  const PlaneRotation& back() const { return back_; }

 private:
  Vector3 pivot_;
  Vector3 normal_;
  std::optional<Coordinates> turner_;
  PlaneRotation onto_;
  PlaneRotation back_;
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

// A point of a linear path with the cumulative length and the angle that a copy of the path
// computes for it.
struct MeasuredPoint {
  std::shared_ptr<Node> node;
  Node::Axes axes{};  // of the coordinate system
  double length = 0;
  double angle = 0;
};

// The points of a linear path measured as NodePath measures the points appended to a copy of the
// path, without making the copy. Should a distance or an angle fail, the copy is made after all,
// for its Error lines and the values it leaves.
std::vector<MeasuredPoint> measuredPoints(const NodePath& path, int16_t system,
                                          const AxisPitchRatios& r) {
  const int32_t n = path.count();
  std::vector<MeasuredPoint> points(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    MeasuredPoint& point = points[static_cast<size_t>(i - 1)];
    point.node = path.nodeAt(i);
    if (const Node::Axes* axes = point.node->systemAxes(system)) point.axes = *axes;
  }
  if (system != WORLD_SYSTEM && system != USER_SYSTEM) return points;
  auto distance = [&](size_t a, size_t b) {
    return geometry::distanceBetweenAxes(points[a].axes, points[b].axes, r);
  };
  try {
    double total = 0;
    for (size_t i = 0; i < points.size(); ++i) {
      total += distance(i == 0 ? 0 : i - 1, i);
      points[i].length = total;
      if (i >= 2) {
        points[i - 1].angle =
            geometry::interiorAngle(points[i - 1].length - points[i - 2].length,
                                    points[i].length - points[i - 1].length, distance(i - 2, i));
      }
    }
    return points;
  } catch (const std::exception&) {
  }
  const std::shared_ptr<NodePath> copy = path.clone();
  for (int32_t i = 1; i <= n; ++i) {
    MeasuredPoint& point = points[static_cast<size_t>(i - 1)];
    point.node = copy->nodeAt(i);
    point.length = point.node->lengthToNode(system);
    point.angle = point.node->angleAtNode(system);
  }
  return points;
}

// A point of a polyline: axes 1..3 in scaled counts, axes 4..8 in counts, cumulative length.
struct PolylinePoint {
  Vector3 at;
  std::array<double, Node::kAxisCount - 3> more{};
  double length = 0;
};

Vector3 scaled(const MeasuredPoint& point, const AxisPitchRatios& r) {
  return {point.axes[0] * r.x, point.axes[1] * r.y, point.axes[2] * r.z};
}

PolylinePoint polylinePoint(const MeasuredPoint& point, const AxisPitchRatios& r) {
  PolylinePoint p{scaled(point, r), {}, point.length};
  for (size_t j = 0; j < p.more.size(); ++j)
    p.more[j] = point.axes[j + 3];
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

Node::Axes polylineAxes(const PolylinePoint& p, const AxisPitchRatios& r) {
  Node::Axes axes = countsAxes(p.at, r);
  for (size_t j = 0; j < p.more.size(); ++j)
    axes[j + 3] = tavlo::roundToInt32(p.more[j]);
  return axes;
}

// Where the geometry goes: the points of a NodePath, for callers that read them as points, with
// the lengths and angles that NodePath computes.
class NodePathSink {
 public:
  explicit NodePathSink(int16_t system) : system_(system) {}

  // Makes the path (whose developer line comes where the geometry's lines expect it).
  void start() { path_ = NodePath::create(); }

  // A point kept from a path: its clone.
  void copy(const std::shared_ptr<Node>& point) { path_->addNode(point->clone(false)); }
  // A corner kept from the linear path: the clone of its point in the path's copy.
  void copy(const MeasuredPoint& vertex) {
    auto clone = vertex.node->clone(false);
    clone->setAngleAtNode(vertex.angle, system_);
    clone->setLengthToNode(vertex.length, system_);
    path_->addNode(std::move(clone));
  }
  void add(const Node::Axes& axes) {
    auto node = Node::create();
    if (Node::Axes* into = node->systemAxes(system_)) *into = axes;
    path_->addNode(std::move(node));
  }

  void addRun(const int32_t* x, const int32_t* y, const int32_t* z, size_t count) {
    for (size_t i = 0; i < count; ++i)
      add(Node::Axes{x[i], y[i], z[i]});
  }

  void reserve(size_t) {}

  const std::shared_ptr<NodePath>& path() const { return path_; }

 private:
  int16_t system_;
  std::shared_ptr<NodePath> path_;
};

// ... or plain points for the sampling, with the same lengths.
class PlainSink {
 public:
  explicit PlainSink(GeometryPoints& points) : points_(points) {}

  void start() {}

  void copy(const std::shared_ptr<Node>& point) {
    points_.append(*point->systemAxes(points_.system()), point,
                   point->lengthToNode(points_.system()));
  }
  void copy(const MeasuredPoint& vertex) {
    points_.append(vertex.axes, vertex.node, vertex.length);
  }
  [[gnu::always_inline]] void add(const Node::Axes& axes) { points_.append(axes); }
  void addRun(const int32_t* x, const int32_t* y, const int32_t* z, size_t count) {
    points_.appendRun(x, y, z, count);
  }
  void reserve(size_t more) { points_.reserveMore(more); }

 private:
  GeometryPoints& points_;
};

void logSkippedCorner(const Node& vertex, const char* reason) {
  if (!motion_log::developerEnabled()) return;
  motion_log::developer(std::string(reason) + "Skipping the arc at the vertex " + vertex.name());
}

void logCornerDoesNotFit(const Node& vertex, const char* reason) {
  motion_log::developer(reason);
  motion_log::warning("Skipping the arc (will not fit) at the vertex " + vertex.name());
}

}  // namespace

namespace {

// The points of an arc, once its way round and its directions are known: the directions of a
// turn's points from the centre are one step apart, and every turn of a helix goes through the
// same directions, rising by the pitch per turn.
class ArcPoints {
 public:
  ArcPoints(const Vector3& center, double radius, double theta1, double step, double startZ,
            double pitch, int16_t rotations)
      : center_(center), startZ_(startZ), pitch_(pitch), rotations_(rotations) {
    // Each step's cosine and sine come from the last by one rotation by the step, whose own
    // cosine and sine are computed once: as exact as computing them anew for the fifty steps of
    // a turn, at a fraction of the cost (a long path has thousands of rounded corners).
    const double stepCos = std::cos(step);
    const double stepSin = std::sin(step);
    double c = std::cos(theta1);
    double s = std::sin(theta1);
    for (size_t i = 0; i < offsetX_.size(); ++i) {
      const double nextCos = c * stepCos - s * stepSin;
      s = s * stepCos + c * stepSin;
      c = nextCos;
      offsetX_[i] = c * radius;
      offsetY_[i] = s * radius;
    }
  }

  size_t count() const { return rotations_ > 0 ? size_t(rotations_) * kArcPointsPerTurn : 0; }

  // Calls emit(point) for each point, in the plane frame.
  template <class Emit>
  void forEach(Emit&& emit) const {
    int64_t step = 0;
    for (int turn = 1; turn <= rotations_; ++turn) {
      for (size_t i = 0; i < offsetX_.size(); ++i)
        emit(point(i, ++step));
    }
  }

  // The points turned back from the plane frame into the axes of new points, as
  // countsAxes(frame.fromPlane(point)) makes each, a turn at a time: emit(x, y, z, count) with
  // axes 1..3 of the turn's points. A point that cannot be rounded (or a ratio of 0) sends the
  // turn through countsAxes point by point, which fails at that point as it always did.
  template <class Emit>
  void forEachTurnAxes(const PlaneFrame& frame, const AxisPitchRatios& r, Emit&& emit) const {
    geometry_batch::TurnSource source{
        offsetX_.data(), offsetY_.data(),      center_,      pitch_ / kArcPointsPerTurn, 0,
        startZ_,         frame.back().cells(), frame.pivot()};
    const bool dividable = r.x != 0.0 && r.y != 0.0 && r.z != 0.0;
    std::array<int32_t, kArcPointsPerTurn> x, y, z;
    for (int turn = 1; turn <= rotations_; ++turn, source.firstStep += kArcPointsPerTurn) {
      if (dividable &&
          geometry_batch::turnCounts(source, x.size(), r, x.data(), y.data(), z.data())) {
        emit(x.data(), y.data(), z.data(), x.size());
        continue;
      }
      for (size_t i = 0; i < x.size(); ++i) {
        const Node::Axes axes = countsAxes(
            frame.fromPlane(point(i, source.firstStep + static_cast<int64_t>(i) + 1)), r);
        emit(&axes[0], &axes[1], &axes[2], 1);
      }
    }
  }

 private:
  // Point i of a turn, the step-th of the arc (from 1): its direction's offset from the centre,
  // risen by the pitch's share of each step.
  Vector3 point(size_t i, int64_t step) const {
    return {center_.x + offsetX_[i], center_.y + offsetY_[i],
            pitch_ / kArcPointsPerTurn * static_cast<double>(step) + startZ_};
  }

  Vector3 center_;
  double startZ_;
  double pitch_;
  int16_t rotations_;
  std::array<double, kArcPointsPerTurn> offsetX_;
  std::array<double, kArcPointsPerTurn> offsetY_;
};

// The arc of generateArcSegment with its log lines, before any point is made; none after a warning.
std::optional<ArcPoints> planArc(const Vector3& center, const Vector3& start, const Vector3& end,
                                 const Vector3& direction, double pitch, int16_t& rotations) {
  const double radius = vectorLength(start - center);
  const double endRadius = vectorLength(end - center);
  const double theta1 = directionAngle(center, start);
  const double theta2 = directionAngle(center, end);

  // The way round: the turn from start through the direction point to end, or else to the centre.
  double turn = turnOf(start, direction, end);
  if (turn == 0) turn = turnOf(start, direction, center);
  if (turn == 0) {
    motion_log::warning("Invalid data for drawing an arc. Please check the data.");
    return std::nullopt;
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
      return std::nullopt;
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
  return ArcPoints(center, radius, theta1, sweep / kArcPointsPerTurn * dir, start.z, pitch,
                   rotations);
}

}  // namespace

void generateArcSegment(std::vector<Vector3>& points, const Vector3& center, const Vector3& start,
                        const Vector3& end, const Vector3& direction, double pitch,
                        int16_t& rotations) {
  const std::optional<ArcPoints> arc = planArc(center, start, end, direction, pitch, rotations);
  if (!arc) return;
  points.reserve(points.size() + arc->count());
  const bool logging = motion_log::developerEnabled();
  arc->forEach([&](const Vector3& p) {
    if (logging)
      motion_log::developer("Distance from center is " + doubleToText(vectorLength(p - center)));
    points.push_back(p);
  });
}

namespace {

// Adds an arc's points (given in the plane frame) turned back from the frame, after the point
// that `before` adds: the arc and its lines first, then the way back, then the points. With the
// developer lines on, every arc point is listed before the way back is set up, as it is made;
// otherwise each point goes to the sink as it is made.
template <class Sink, class Before>
void addArcPoints(Sink& sink, PlaneFrame& frame, const Vector3& center, const Vector3& start,
                  const Vector3& end, const Vector3& direction, double pitch, int16_t& rotations,
                  const AxisPitchRatios& ratios, Before&& before) {
  if (motion_log::developerEnabled()) {
    std::vector<Vector3> arc;
    generateArcSegment(arc, center, start, end, direction, pitch, rotations);
    frame.prepareWayBack();
    before();
    for (const Vector3& q : arc)
      sink.add(countsAxes(frame.fromPlane(q), ratios));
    return;
  }
  const std::optional<ArcPoints> arc = planArc(center, start, end, direction, pitch, rotations);
  frame.prepareWayBack();
  before();
  if (!arc) return;
  sink.reserve(arc->count());
  arc->forEachTurnAxes(frame, ratios,
                       [&](const int32_t* x, const int32_t* y, const int32_t* z, size_t count) {
                         sink.addRun(x, y, z, count);
                       });
}

template <class Sink>
void arcGeometry(const NodePath& arcPath, int16_t system, Sink& sink) {
  const AxisPitchRatios ratios = slidesPitchRatios();
  const auto centerNode = namedNode(arcPath, "center");
  const auto startNode = namedNode(arcPath, "start");
  const auto endNode = namedNode(arcPath, "end");
  const auto directionNode = namedNode(arcPath, "direction");
  const double pitch = namedNode(arcPath, "pitch")->axis(1);
  int16_t rotations = tavlo::toInt16(namedNode(arcPath, "rotations")->axis(1));
  sink.start();

  const Vector3 center = scaled(*centerNode, ratios, system);
  const Vector3 start = scaled(*startNode, ratios, system);
  const Vector3 end = scaled(*endNode, ratios, system);
  const Vector3 direction = scaled(*directionNode, ratios, system);
  const std::optional<Vector3> normal = arcPlaneNormal(center, start, end, direction);
  if (!normal) {
    motion_log::error("The plane containing three points can't be defined. Please check the data.");
    return;
  }
  PlaneFrame frame(center, upward(*normal), system);
  addArcPoints(sink, frame, frame.toPlane(center), frame.toPlane(start), frame.toPlane(end),
               frame.toPlane(direction), pitch, rotations, ratios, [&] { sink.copy(startNode); });
}

template <class Sink>
void connectedGeometry(const NodePath& linearPath, double maxSpeed, double cornerRadius,
                       Sink& sink) {
  const int16_t system = currentCoordinateSystem();
  if (motion_log::developerEnabled()) {
    motion_log::developer("Current coordinate axis = " + std::to_string(system));
    motion_log::developer("generateConnectedPath : pathLength = " +
                          doubleToText(linearPath.effectiveLength()));
    motion_log::developer("generateConnectedPath : maxSpeed = " + doubleToText(maxSpeed));
    motion_log::developer("Generating connected path for = " + linearPath.toString());
  }
  const AxisPitchRatios ratios = slidesPitchRatios();
  // The path's points may be shared with other paths, and carry the lengths and angles of
  // whichever path computed them last: this generation measures them itself.
  const std::vector<MeasuredPoint> input = measuredPoints(linearPath, system, ratios);
  sink.start();

  // At most a tangent point and an arc for every corner.
  size_t corners = 0;
  for (const MeasuredPoint& point : input)
    corners += point.angle > 0 ? 1 : 0;
  sink.reserve(input.size() + corners * kArcPointsPerTurn);

  // The second tangent point of the previous corner, where the next incoming segment starts.
  std::optional<PolylinePoint> carried;
  for (size_t i = 0; i < input.size(); ++i) {
    const MeasuredPoint& vertex = input[i];
    if (!(vertex.angle > 0)) {
      sink.copy(vertex);
      continue;
    }
    // Only a point between two others has an angle, unless its copy kept an old one.
    if (i == 0 || i + 1 == input.size())
      throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
    const MeasuredPoint& before = input[i - 1];
    const PolylinePoint from = carried ? *carried : polylinePoint(before, ratios);
    const PolylinePoint corner = polylinePoint(vertex, ratios);
    const PolylinePoint to = polylinePoint(input[i + 1], ratios);
    carried.reset();

    const Vector3 in = scaled(before, ratios) - corner.at;
    const Vector3 out = to.at - corner.at;
    const Vector3 normal = vectorCrossProduct(in, out);
    // The angle at the corner from the segments themselves: the measured one carries the guard of
    // the inverse cosine, which would bend the radius of nearly straight corners.
    const double angle = std::atan2(vectorLength(normal), vectorDotProduct(in, out));
    const double tangentLength = cornerRadius / std::tan(angle / 2);
    const double freeIn = corner.length - from.length;
    const double freeOut = to.length - corner.length;

    if (cornerRadius == 0) {
      logSkippedCorner(*vertex.node, "CornerRadius is zero. ");
      sink.copy(vertex);
      continue;
    }
    if (tangentLength > freeIn) {
      logCornerDoesNotFit(*vertex.node,
                          "lengthFromVertexToTangent is greater than lengthOfFromLine.");
      sink.copy(vertex);
      continue;
    }
    if (tangentLength > freeOut) {
      logCornerDoesNotFit(*vertex.node, "lengthFromVertexToTangent is greater lengthOfToLine. ");
      sink.copy(vertex);
      continue;
    }
    if (sineOf(normal, in, out) <= kSameLineSine) {
      logSkippedCorner(*vertex.node, "The vertex is on a straight line. ");
      sink.copy(vertex);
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

    PlaneFrame frame(scaled(before, ratios), upward(normal), system);
    const Vector3 planeCenter = frame.toPlane(center);
    if (motion_log::developerEnabled()) {
      motion_log::developer("Center of circle = (" + doubleToText(planeCenter.x) + "," +
                            doubleToText(planeCenter.y) + ")");
    }
    int16_t rotations = 1;
    addArcPoints(sink, frame, planeCenter, frame.toPlane(first.at), frame.toPlane(second.at),
                 frame.toPlane(corner.at), 0.0, rotations, ratios,
                 [&] { sink.add(polylineAxes(first, ratios)); });
  }
}

}  // namespace

std::shared_ptr<NodePath> generateArcPath(const NodePath& arcPath) {
  return generateArcPath(arcPath, currentCoordinateSystem());
}

std::shared_ptr<NodePath> generateArcPath(const NodePath& arcPath, int16_t system) {
  NodePathSink sink(system);
  arcGeometry(arcPath, system, sink);
  const std::shared_ptr<NodePath>& result = sink.path();
  if (result->count() > 0 && motion_log::developerEnabled())
    motion_log::developer("Generated connected path = " + result->toString());
  // Keyed last: building the result must not drop the arc path's own cached samples.
  result->setKey(arcPath.key());
  return result;
}

std::shared_ptr<NodePath> generateConnectedPath(const NodePath& linearPath, double maxSpeed,
                                                double cornerRadius) {
  NodePathSink sink(currentCoordinateSystem());
  connectedGeometry(linearPath, maxSpeed, cornerRadius, sink);
  const std::shared_ptr<NodePath>& result = sink.path();
  if (motion_log::developerEnabled())
    motion_log::developer("Generated connected path = " + result->toString());
  // Keyed last: building the result must not drop the path's own cached samples.
  result->setKey(linearPath.key());
  return result;
}

void appendArcGeometry(GeometryPoints& points, const NodePath& arcPath) {
  PlainSink sink(points);
  arcGeometry(arcPath, points.system(), sink);
}

void appendConnectedGeometry(GeometryPoints& points, const NodePath& linearPath, double maxSpeed,
                             double cornerRadius) {
  PlainSink sink(points);
  connectedGeometry(linearPath, maxSpeed, cornerRadius, sink);
}

}  // namespace korrin
