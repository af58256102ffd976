// Path generation: argument checks, path lengths and arc geometry, profile planning and the
// sampling of every point straight into the result array.
#include "engine/path_generator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <numbers>

#include "engine/dri_exception.h"

namespace dri {

namespace {

// Lengths and radii at or below this count as nothing.
constexpr double kTiny = 1e-10;

[[noreturn]] void invalidData() {
  throw CDRIException(EngineCode::InvalidData);
}

void requireNonNegative(double value) {
  if (!(value >= 0)) invalidData();  // also refuses a value that is not a number
}

// The coordinates (0-based) of an arc's plane and of its helix axis.
struct ArcAxes {
  int x;
  int y;
  int z;
};

ArcAxes arcAxesOf(int32_t plane) {
  switch (plane) {
    case 1:
      return {0, 2, 1};
    case 2:
      return {1, 2, 0};
    default:
      return {0, 1, 2};
  }
}

}  // namespace

void PathGenerator::setStartSpeed(double speed) {
  requireNonNegative(speed);
  startSpeed_ = speed;
}

void PathGenerator::setEndSpeed(double speed) {
  requireNonNegative(speed);
  endSpeed_ = speed;
}

void PathGenerator::setAcceleration(double acceleration) {
  requireNonNegative(acceleration);
  acceleration_ = acceleration;
}

double PathGenerator::startPoint(int32_t axis) const {
  if (axis < 1 || axis > kMaxAxes) invalidData();
  return startPoint_[axis - 1];
}

void PathGenerator::setStartPoint(int32_t axis, double value) {
  if (axis < 1 || axis > kMaxAxes) invalidData();
  startPoint_[axis - 1] = value;
}

void PathGenerator::setTimeDelta(int32_t step) {
  if (step < 0) invalidData();
  timeDelta_ = step;
}

void PathGenerator::setupTimeDelta(int32_t aveTimeDelta, int32_t, int32_t, int32_t) {
  if (aveTimeDelta < 0) invalidData();
  timeDelta_ = aveTimeDelta;
}

void PathGenerator::setPlane(int32_t plane) {
  if (plane < 0 || plane > 2) invalidData();
  plane_ = plane;
}

DataPairs PathGenerator::createPath(double maxSpeed, double totalLength) {
  return distancePath(maxSpeed, totalLength, FirstPoint::Include);
}

DataPairs PathGenerator::generatePath(double maxSpeed, double totalLength) {
  return distancePath(maxSpeed, totalLength, FirstPoint::Omit);
}

DataPairs PathGenerator::createLinePath(double maxSpeed, std::span<const double> endpoint) {
  return linePath(maxSpeed, endpoint, FirstPoint::Include);
}

DataPairs PathGenerator::generateLinePath(double maxSpeed, std::span<const double> endpoint) {
  return linePath(maxSpeed, endpoint, FirstPoint::Omit);
}

DataPairs PathGenerator::createArcPath(double maxSpeed, std::span<const double> endpoint,
                                       std::span<const double> center,
                                       enum_arcdirection direction) {
  return arcPath(maxSpeed, endpoint, center, direction, FirstPoint::Include);
}

DataPairs PathGenerator::generateArcPath(double maxSpeed, std::span<const double> endpoint,
                                         std::span<const double> center,
                                         enum_arcdirection direction) {
  return arcPath(maxSpeed, endpoint, center, direction, FirstPoint::Omit);
}

DataPairs PathGenerator::distancePath(double maxSpeed, double totalLength, FirstPoint first) {
  requireNonNegative(maxSpeed);
  requireNonNegative(totalLength);
  maxSpeed_ = maxSpeed;
  length_ = totalLength;
  axisCount_ = 1;
  kind_ = PathKind::Distance;
  return samplePoints(planProfile(), first);
}

DataPairs PathGenerator::linePath(double maxSpeed, std::span<const double> endpoint,
                                  FirstPoint first) {
  maxSpeed_ = maxSpeed;
  if (endpoint.size() > static_cast<size_t>(kMaxAxes)) invalidData();
  takeEndpoint(endpoint);
  kind_ = PathKind::Line;
  computeLineLength();
  return samplePoints(planProfile(), first);
}

DataPairs PathGenerator::arcPath(double maxSpeed, std::span<const double> endpoint,
                                 std::span<const double> center, enum_arcdirection direction,
                                 FirstPoint first) {
  maxSpeed_ = maxSpeed;
  if (endpoint.size() > static_cast<size_t>(kMaxArcAxes)) invalidData();
  if (center.size() != endpoint.size()) invalidData();
  takeEndpoint(endpoint);
  std::copy(center.begin(), center.end(), center_.begin());
  kind_ = direction == dri_clockwise ? PathKind::ArcClockwise : PathKind::ArcCounterclockwise;
  // Both coordinates of the arc's plane must be given: plane 0 needs two elements, the planes
  // that contain axis 3 need all three. Otherwise the arc would run on coordinates left over
  // from an earlier call.
  const ArcAxes axes = arcAxesOf(plane_);
  if (axisCount_ <= std::max(axes.x, axes.y)) invalidData();
  computeArcGeometry();
  return samplePoints(planProfile(), first);
}

void PathGenerator::takeEndpoint(std::span<const double> endpoint) {
  // Coordinates the call does not give stay where the path starts.
  endPoint_ = startPoint_;
  std::copy(endpoint.begin(), endpoint.end(), endPoint_.begin());
  axisCount_ = static_cast<int32_t>(endpoint.size());
}

void PathGenerator::computeLineLength() {
  double sum = 0;
  for (int32_t k = 0; k < axisCount_; ++k) {
    const double difference = startPoint_[k] - endPoint_[k];
    sum += difference * difference;
  }
  length_ = std::sqrt(sum);
}

void PathGenerator::computeArcGeometry() {
  const ArcAxes axes = arcAxesOf(plane_);
  const double startX = startPoint_[axes.x] - center_[axes.x];
  const double startY = startPoint_[axes.y] - center_[axes.y];
  const double endX = endPoint_[axes.x] - center_[axes.x];
  const double endY = endPoint_[axes.y] - center_[axes.y];
  const double theta0 = std::atan2(startY, startX);
  const double theta1 = std::atan2(endY, endX);
  startAngle_ = theta0;
  double sweep = kind_ == PathKind::ArcClockwise ? theta0 - theta1 : theta1 - theta0;
  // An end point at the start angle makes a full circle.
  if (sweep <= kTiny) sweep += 2 * std::numbers::pi;
  radius_ = std::sqrt(startX * startX + startY * startY);
  if (!(radius_ > kTiny)) invalidData();
  rise_ = endPoint_[axes.z] - startPoint_[axes.z];
  const double around = radius_ * sweep;
  length_ = std::sqrt(rise_ * rise_ + around * around);
  if (!(length_ > kTiny)) invalidData();
}

void PathGenerator::checkProfileInputs() const {
  if (timeDelta_ <= 0) invalidData();
  if (acceleration_ == 0) {
    // Without acceleration the speed cannot change.
    if (slowToEndSpeed_ && endSpeed_ != startSpeed_) invalidData();
    if (maxSpeed_ != startSpeed_) invalidData();
  }
  requireNonNegative(startSpeed_);
  requireNonNegative(endSpeed_);
  requireNonNegative(maxSpeed_);
  requireNonNegative(acceleration_);
  if (startClock_ < 0) invalidData();
}

int32_t PathGenerator::planProfile() {
  checkProfileInputs();
  if (!std::isfinite(length_)) invalidData();
  // A path that has length but may not move has no end.
  if (maxSpeed_ == 0 && length_ >= kTiny) invalidData();

  const SpeedProfile p = buildProfile({.length = length_,
                                       .startSpeed = startSpeed_,
                                       .maxSpeed = maxSpeed_,
                                       .acceleration = acceleration_,
                                       .endSpeed = endSpeed_,
                                       .slowToEndSpeed = slowToEndSpeed_,
                                       .timeDelta = timeDelta_});
  for (double value : {p.t1, p.t2, p.total, p.a1, p.a2, p.a3})
    if (!std::isfinite(value)) invalidData();
  // The point count must stay within what one path may hold, and every clock must fit the
  // clock's 32 bits, the one after the last point included.
  const double count = std::floor(p.total / timeDelta_) + 1;
  if (!(count >= 1 && count <= static_cast<double>(kMaxPoints))) invalidData();
  const auto points = static_cast<int32_t>(count);
  const int64_t nextClock = int64_t{startClock_} + int64_t{points} * timeDelta_;
  if (nextClock > std::numeric_limits<int32_t>::max()) invalidData();
  profile_ = p;
  return points;
}

template <class Place>
double PathGenerator::sampleInto(DataPairs& out, int32_t pointCount, FirstPoint first,
                                 Place place) const {
  // Each step integrates a constant acceleration exactly; point i lies at time i * dt. The
  // profile runs forward, so the distance placed is held between the previous one and the
  // length only against rounding, and the last point lies at the length exactly.
  const SpeedProfile& p = profile_;
  const double step = timeDelta_;
  const double length = length_;
  const int32_t rows = out.rows();
  double* target = out.mutableValues().data();
  int64_t clock = startClock_;
  double s = 0;
  double placed = 0;
  double v = startSpeed_;
  double t = 0;
  for (int32_t i = 0;; ++i) {
    if (i > 0) placed = i + 1 == pointCount ? length : std::clamp(s, placed, length);
    if (i > 0 || first == FirstPoint::Include) {
      place(placed, target);
      target[rows - 1] = static_cast<double>(clock);
      target += rows;
    }
    if (i + 1 == pointCount) break;
    t += step;
    clock += timeDelta_;
    const double acceleration = t > p.t2 ? p.a3 : t > p.t1 ? p.a2 : p.a1;
    const double next = v + acceleration * step;
    s += (v + next) * step / 2;
    v = next;
  }
  return v;  // the speed at the last point
}

DataPairs PathGenerator::samplePoints(int32_t pointCount, FirstPoint first) {
  const int32_t columns = first == FirstPoint::Include ? pointCount : pointCount - 1;
  DataPairs out;
  try {
    out = DataPairs::forOverwrite(axisCount_, columns);
  } catch (const std::bad_alloc&) {
    throw CDRIException(EngineCode::OutOfMemory);
  }

  double lastSpeed = 0;
  const double L = length_;
  if (kind_ == PathKind::Distance) {
    lastSpeed = sampleInto(out, pointCount, first, [](double s, double* point) { point[0] = s; });
  } else if (kind_ == PathKind::Line) {
    const Coordinates start = startPoint_;
    Coordinates delta{};
    for (int32_t k = 0; k < axisCount_; ++k)
      delta[k] = endPoint_[k] - start[k];
    const int32_t n = axisCount_;
    if (L <= kTiny) {
      lastSpeed = sampleInto(out, pointCount, first,
                             [&](double, double* point) { std::copy_n(start.begin(), n, point); });
    } else {
      lastSpeed = sampleInto(out, pointCount, first, [&](double s, double* point) {
        for (int32_t k = 0; k < n; ++k)
          point[k] = start[k] + delta[k] * s / L;
      });
    }
  } else {
    const ArcAxes axes = arcAxesOf(plane_);
    const double centerX = center_[axes.x];
    const double centerY = center_[axes.y];
    const double startZ = startPoint_[axes.z];
    const double r = radius_;
    const double theta0 = startAngle_;
    const double H = rise_;
    // The share of the path's length that runs around the circle.
    const double around = std::sqrt(1 - H * H / (L * L));
    const bool clockwise = kind_ == PathKind::ArcClockwise;
    const int32_t n = axisCount_;
    lastSpeed = sampleInto(out, pointCount, first, [&](double s, double* point) {
      const double d = s * around;
      const double theta = clockwise ? theta0 - d / r : theta0 + d / r;
      double xyz[kMaxArcAxes];
      xyz[axes.x] = centerX + r * std::cos(theta);
      xyz[axes.y] = centerY + r * std::sin(theta);
      xyz[axes.z] = startZ + H * s / L;
      std::copy_n(xyz, n, point);
    });
  }

  // Move on to the end of this path so that the next one continues from there.
  startSpeed_ = lastSpeed < kTiny ? 0 : lastSpeed;
  startClock_ = static_cast<int32_t>(int64_t{startClock_} + int64_t{pointCount} * timeDelta_);
  if (kind_ != PathKind::Distance) startPoint_ = endPoint_;
  return out;
}

}  // namespace dri
