// Points of a path at distances along it, through the cumulative lengths of its points. The
// segment of a distance ends at the first point after the path's first point whose cumulative
// length is not below the distance less 1e-8 (so a distance equal to a point's length falls on
// the segment that ends there), or at the last point when there is none. Since cumulative lengths
// never decrease, it is searched from the segment of the distance before: a profile's distances
// mostly move on by a few points, so each costs the same however long the path is.
#pragma once

#include <memory>

#include "library/model/geometry_points.h"

namespace korrin {

class Node;
class NodePath;

class PathPositions {
 public:
  // Takes the path's points and their lengths in the current coordinate system, once.
  explicit PathPositions(const NodePath& path);
  // Takes a geometry built as plain points.
  explicit PathPositions(GeometryPoints points);

  // The point at that distance on its segment, all eight axes interpolated and rounded to whole
  // counts; a copy of the segment's start when the segment has no length (also beyond the end).
  // Distances below 0 lie on the extension of the first segment. A path without points:
  // subscript out of range (9). Remembers where it looked: one object serves one thread.
  std::shared_ptr<Node> pointAt(double distance) const;

 private:
  // The index of the first point after the first whose length is not below `reach`, or the
  // point count.
  size_t segmentEnd(double reach) const;

  GeometryPoints points_;
  mutable size_t lastEnd_ = 1;
};

}  // namespace korrin
