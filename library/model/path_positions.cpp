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
  const std::vector<double>& lengths = points_.lengths();
  const size_t n = lengths.size();
  // True while the segment of the distance ends further on.
  auto further = [&](double length) { return reach > length; };
  auto firstEnd = [&](size_t from, size_t to) {
    return static_cast<size_t>(
        std::partition_point(lengths.begin() + static_cast<std::ptrdiff_t>(from),
                             lengths.begin() + static_cast<std::ptrdiff_t>(to), further) -
        lengths.begin());
  };
  if (!points_.lengthsInOrder()) return firstEnd(1, n);

  // Bounds [low, high]: the answer is not below low (low is 1 or `further` holds before it) and
  // not above high (high is n or `further` fails at it). They widen in doubling steps from the
  // last answer.
  size_t low = std::min(lastEnd_, n);
  size_t high = low;
  size_t step = 1;
  if (low > 1 && !further(lengths[low - 1])) {
    high = low - 1;
    low = high;
    while (low > 1 && !further(lengths[low - 1])) {
      high = low - 1;
      low = high > step ? high - step : 1;
      step *= 2;
    }
  } else {
    while (high < n && further(lengths[high])) {
      low = high + 1;
      high = std::min(n, high + step);
      step *= 2;
    }
  }
  lastEnd_ = firstEnd(low, high);
  return lastEnd_;
}

std::shared_ptr<Node> PathPositions::pointAt(double distance) const {
  if (points_.empty()) throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  size_t to = segmentEnd(distance - 1e-8);
  // The next distances lie a few points on: their points are fetched while this one is made (a
  // long geometry is far out of the cache by the time it is sampled).
  for (; prefetched_ < to + kPrefetchAhead; prefetched_ += 2)
    points_.prefetch(prefetched_);
  size_t from = to - 1;
  if (to == points_.size()) from = to = points_.size() - 1;
  GeometryPoints::Axes axes;
  if (!geometry::pointOnSegment(points_.axesAt(from), points_.axesAt(to),
                                distance - points_.lengths()[from], points_.ratios(), axes))
    return points_.copyOf(from);
  auto node = Node::create();
  if (Node::Axes* into = node->systemAxes(points_.system())) *into = axes;
  return node;
}

}  // namespace korrin
