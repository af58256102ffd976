// Distance to point along a path by binary search over the cumulative lengths.
#include "library/model/path_positions.h"

#include <algorithm>

#include "library/model/coordinate_system.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "platform/automation_error.h"

namespace korrin {

PathPositions::PathPositions(const NodePath& path) : ratios_(slidesPitchRatios()) {
  const int16_t system = currentCoordinateSystem();
  const int32_t n = path.count();
  points_.reserve(static_cast<size_t>(n));
  lengths_.reserve(static_cast<size_t>(n));
  for (int32_t i = 1; i <= n; ++i) {
    points_.push_back(path.nodeAt(i));
    lengths_.push_back(points_.back()->lengthToNode(system));
  }
}

std::shared_ptr<Node> PathPositions::pointAt(double distance) const {
  if (points_.empty()) throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  // Beyond the first point, the first whose length is not below the distance less 1e-8.
  const auto end = std::partition_point(lengths_.begin() + 1, lengths_.end(),
                                        [&](double length) { return distance - 1e-8 > length; });
  size_t to = static_cast<size_t>(end - lengths_.begin());
  size_t from = to - 1;
  if (to == lengths_.size()) from = to = lengths_.size() - 1;
  return geometry::getNodeOnPath(*points_[from], *points_[to], distance - lengths_[from], ratios_);
}

}  // namespace korrin
