// Distance to point along a path: the segment searched outwards from the last one found, then by
// bisection between the bounds found.
#include "library/model/path_positions.h"

#include <algorithm>

#include "library/model/coordinate_system.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "platform/automation_error.h"

namespace korrin {

namespace {

GeometryPoints pointsOf(const NodePath& path) {
  GeometryPoints points(currentCoordinateSystem(), slidesPitchRatios());
  const int32_t n = path.count();
  for (int32_t i = 1; i <= n; ++i)
    points.add(path.nodeAt(i));
  return points;
}

}  // namespace

PathPositions::PathPositions(const NodePath& path) : points_(pointsOf(path)) {}

PathPositions::PathPositions(GeometryPoints points) : points_(std::move(points)) {}

size_t PathPositions::segmentEnd(double reach) const {
  const size_t n = points_.size();
  // True while the segment of the distance ends further on.
  auto further = [&](size_t index) { return reach > points_.lengthAt(index); };
  if (!points_.lengthsInOrder()) return points_.firstReaching(1, n, reach);

  // Bounds [low, high]: the answer is not below low (low is 1 or `further` holds before it) and
  // not above high (high is n or `further` fails at it). They widen in doubling steps from the
  // last answer.
  size_t low = std::min(lastEnd_, n);
  size_t high = low;
  size_t step = 1;
  if (low > 1 && !further(low - 1)) {
    high = low - 1;
    low = high;
    while (low > 1 && !further(low - 1)) {
      high = low - 1;
      low = high > step ? high - step : 1;
      step *= 2;
    }
  } else {
    while (high < n && further(high)) {
      low = high + 1;
      high = std::min(n, high + step);
      step *= 2;
    }
  }
  lastEnd_ = points_.firstReaching(low, high, reach);
  return lastEnd_;
}

std::shared_ptr<Node> PathPositions::pointAt(double distance) const {
  if (points_.empty()) throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  size_t to = segmentEnd(distance - 1e-8);
  size_t from = to - 1;
  if (to == points_.size()) from = to = points_.size() - 1;
  GeometryPoints::Axes axes;
  if (!geometry::pointOnSegment(points_.axesAt(from), points_.axesAt(to),
                                distance - points_.lengthAt(from), points_.ratios(), axes))
    return points_.copyOf(from);
  auto node = Node::create();
  if (Node::Axes* into = node->systemAxes(points_.system())) *into = axes;
  return node;
}

}  // namespace korrin
