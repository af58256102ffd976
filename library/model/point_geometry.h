// Geometry on points: distances with pitch ratios, points along a segment, the centre of the
// circle through three points, slopes, angles and quadrants, triangle areas, and the guarded
// inverse sine and cosine that the path geometry and the plane rotation use.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include "library/model/run_time_math.h"

namespace korrin {

class Node;

// The library's pi and 2 pi: every angle formula of the path geometry uses these decimals.
inline constexpr double kPi = 3.14159265358979;
inline constexpr double kTwoPi = 6.28318530717958;

// Pitch ratios of the motors of axes 1, 2 and 3, as the slides object keeps them; each scales
// that axis's counts into the length unit of axis 1.
struct AxisPitchRatios {
  double x = 1.0;
  double y = 1.0;
  double z = 1.0;
  friend bool operator==(const AxisPitchRatios&, const AxisPitchRatios&) = default;
};

// The ratios of motors 1..3 of the library's slides object.
AxisPitchRatios slidesPitchRatios();

namespace geometry {

// Euclidean distance over axes 1..3 of the current system, each difference scaled by its ratio.
double distanceBetweenNodes(const Node& from, const Node& to, double xPitchRatio,
                            double yPitchRatio, double zPitchRatio);
// The same over the first three values of two axis arrays (the distance of every point that the
// path geometry makes, hence inline): each difference is a checked 32-bit difference (overflow 6),
// and a sum that is not finite is an overflow too.
[[gnu::always_inline]] inline double distanceBetweenAxes(const std::array<int32_t, 8>& from,
                                                         const std::array<int32_t, 8>& to,
                                                         const AxisPitchRatios& r) {
  const int64_t w1 = static_cast<int64_t>(from[0]) - to[0];
  const int64_t w2 = static_cast<int64_t>(from[1]) - to[1];
  const int64_t w3 = static_cast<int64_t>(from[2]) - to[2];
  // One test for the three: a difference beyond 32 bits is an overflow (6), as checkedDifference
  // has it.
  constexpr int64_t kHalfRange = INT64_C(1) << 31;
  if (((static_cast<uint64_t>(w1 + kHalfRange) | static_cast<uint64_t>(w2 + kHalfRange) |
        static_cast<uint64_t>(w3 + kHalfRange)) >>
       32) != 0)
    tavlo::throwAutomationError(tavlo::ErrorNumber::Overflow);
  const double d1 = static_cast<double>(w1);
  const double d2 = static_cast<double>(w2);
  const double d3 = static_cast<double>(w3);
  const double sum = ((d1 * d1) * r.x * r.x + (d2 * d2) * r.y * r.y) + (d3 * d3) * r.z * r.z;
  return std::sqrt(checkedFinite(sum));
}

// The interior angle at b between the segments a-b and b-c from their lengths l1 and l2 and the
// distance l3 from a to c, by the law of cosines over the guarded inverse cosine: pi for a
// straight continuation, 0 when any of the three is not positive.
double interiorAngle(double l1, double l2, double l3);

// The point at atDistance (scaled counts, not limited to the segment) from `from` towards `to`:
// all eight current-system axes are interpolated and rounded to whole counts. Two points closer
// than 1e-8 give a copy of `from` and a developer log line.
std::shared_ptr<Node> getNodeOnPath(const Node& from, const Node& to, double atDistance);
std::shared_ptr<Node> getNodeOnPath(const Node& from, const Node& to, double atDistance,
                                    const AxisPitchRatios& ratios);
// The same on axis arrays: writes the interpolated axes into `into` and returns true, or, for two
// points closer than 1e-8, logs the developer line and returns false (the caller copies `from`).
bool pointOnSegment(const std::array<int32_t, 8>& from, const std::array<int32_t, 8>& to,
                    double atDistance, const AxisPitchRatios& ratios, std::array<int32_t, 8>& into);

// The centre of the circle through three points in the XY projection of their world values (Z
// of the second point), or null with a warning when the points lie on one line in that
// projection or the centre is beyond the 32-bit range.
std::shared_ptr<Node> getCenterOfThreePointCircle(const Node& p1, const Node& p2, const Node& p3);
std::shared_ptr<Node> getCenterOfThreePointCircle(const Node& p1, const Node& p2, const Node& p3,
                                                  const AxisPitchRatios& ratios);

// Slope dy/dx with ratios; 100000000 for a vertical line (and for two equal points).
double slopeOfLine(const Node& from, const Node& to, double xPitchRatio, double yPitchRatio);

// Inverse cosine and sine that never fail at the ends: exactly 1 and -1 are answered at once;
// any other ratio is first moved 1e-8 (towards positive at 0 and below, towards zero above) and
// the moved value is written back into the caller's variable.
double acos(double& ratio);
double asin(double& ratio);

// The direction angle in 0..2 pi from a slope and its quadrant (1..4).
double atan(double slope, int16_t quadrant);

double radToDegree(double radians);
double degreeToRadian(double degrees);

// Quadrant 1..4 of tmpNode around center; points on an axis go to the next quadrant
// counter-clockwise except on the positive X axis (4).
int16_t whichQuadrant(const Node& center, const Node& tmpNode);

// Signed area of the XY triangle, positive counter-clockwise (unscaled counts).
double vectorTriangleAreaTwoDimension(const Node& node1, const Node& node2, const Node& node3);
// Area of the triangle over axes 1..3 with the ratios; never negative.
double scalarTriangleAreaThreeDimension(const Node& node1, const Node& node2, const Node& node3,
                                        double xPitchRatio, double yPitchRatio, double zPitchRatio);

}  // namespace geometry
}  // namespace korrin
