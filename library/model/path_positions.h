// Points of a path at distances along it, through the cumulative lengths stored in its points.
// The segment of a distance ends at the first point after the path's first point whose
// cumulative length is not below the distance less 1e-8 (so a distance equal to a point's
// length falls on the segment that ends there), or at the last point when there is none; it is
// found by binary search, since cumulative lengths never decrease.
#pragma once

#include <memory>
#include <vector>

#include "library/model/point_geometry.h"

namespace korrin {

class Node;
class NodePath;

class PathPositions {
 public:
  // Takes the path's points and their lengths in the current coordinate system, once.
  explicit PathPositions(const NodePath& path);

  // The point at that distance on its segment, all eight axes interpolated and rounded to whole
  // counts; a copy of the segment's start when the segment has no length (also beyond the end).
  // Distances below 0 lie on the extension of the first segment. A path without points:
  // subscript out of range (9).
  std::shared_ptr<Node> pointAt(double distance) const;

 private:
  std::vector<std::shared_ptr<Node>> points_;
  std::vector<double> lengths_;
  AxisPitchRatios ratios_;
};

}  // namespace korrin
