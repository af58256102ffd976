// GeometryPoints: the points of a path's geometry as plain values, for sampling: the axes of one
// coordinate system and the cumulative scaled length of each point, summed as a NodePath sums
// the lengths of the points appended to it, so that both give the same lengths to the last bit.
// Only the few points copied from existing points keep those points, for their names and world
// axes; every other point is 40 bytes.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "library/model/point_geometry.h"

namespace korrin {

class Node;

class GeometryPoints {
 public:
  using Axes = std::array<int32_t, 8>;

  // An empty geometry in a coordinate system (world or user) with the pitch ratios of axes 1..3.
  GeometryPoints(int16_t system, const AxisPitchRatios& ratios);

  int16_t system() const { return system_; }
  const AxisPitchRatios& ratios() const { return ratios_; }

  // Appends a point whose length runs on from the last point's by the scaled distance between
  // the two (the first point's is its distance to itself), as NodePath::addNode computes it. A
  // distance that cannot be computed (overflow) gives NodePath's Error line; the point then keeps
  // faultLength and the total stays. Inline: every point of a geometry comes this way.
  [[gnu::always_inline]] void append(const Axes& axes) {
    double length = 0;
    try {
      length = total_ + geometry::distanceBetweenAxes(points_.empty() ? axes : points_.back().axes,
                                                      axes, ratios_);
    } catch (const std::exception& fault) {
      appendAfterFault(axes, 0, fault);
      return;
    }
    total_ = length;
    push(axes, length);
  }
  // The same for a point that copies `source` (with faultLength, the length of the copy): the
  // source's name and world axes go into the copies that the sampling makes of this point.
  void append(const Axes& axes, std::shared_ptr<const Node> source, double faultLength);
  // Adds a point of an existing path with the length it holds; copies of it are its clones.
  void add(std::shared_ptr<const Node> point);

  // Room for `more` points after these; grows at least twofold, so that a chain of many paths,
  // each reserving its own points, still appends in linear time.
  void reserveMore(size_t more) {
    const size_t needed = size() + more;
    if (needed > points_.capacity()) points_.reserve(std::max(needed, 2 * points_.capacity()));
  }
  size_t size() const { return points_.size(); }
  bool empty() const { return points_.empty(); }
  // The sum of the appended distances (NodePath's effective length).
  double totalLength() const { return total_; }
  // False once a point's length is below the length of the point before it (after a fault).
  bool lengthsInOrder() const { return inOrder_; }
  const Axes& axesAt(size_t index) const { return points_[index].axes; }
  double lengthAt(size_t index) const { return points_[index].length; }
  // The index of the first point in [from, to) whose length is not below `reach`, or `to`; the
  // lengths in that range must be in order.
  size_t firstReaching(size_t from, size_t to, double reach) const {
    const auto begin = points_.begin();
    return static_cast<size_t>(
        std::partition_point(begin + static_cast<std::ptrdiff_t>(from),
                             begin + static_cast<std::ptrdiff_t>(to),
                             [reach](const Point& p) { return reach > p.length; }) -
        begin);
  }
  // Asks the processor to fetch the points [from, to) that are about to be read, line by line;
  // nothing beyond the end.
  void prefetch(size_t from, size_t to) const {
    if (to > size()) to = size();
    if (from >= to) return;
    const char* end = reinterpret_cast<const char*>(points_.data() + to);
    for (const char* line = reinterpret_cast<const char*>(points_.data() + from); line < end;
         line += 64)
      __builtin_prefetch(line);
  }

  // A new point like the clone (onlyAxisValue false) that a NodePath of these points would give of
  // its point at index: name and world axes of the source, the axes, length and angle.
  std::shared_ptr<Node> copyOf(size_t index) const;

 private:
  struct Point {
    Axes axes;
    double length;  // cumulative
  };
  struct Source {
    size_t index;
    std::shared_ptr<const Node> point;
    bool whole;  // the point itself, with its own length and angle
  };

  void push(const Axes& axes, double length) {
    if (!points_.empty() && length < points_.back().length) inOrder_ = false;
    points_.push_back({axes, length});
  }
  void appendAfterFault(const Axes& axes, double faultLength, const std::exception& fault);
  const Source* sourceOf(size_t index) const;
  // The angle NodePath computes at an inner point from its neighbours; 0 at the ends and where
  // it cannot be computed.
  double angleAt(size_t index) const;

  int16_t system_;
  AxisPitchRatios ratios_;
  std::vector<Point> points_;
  std::vector<Source> sources_;  // in index order
  double total_ = 0;
  bool inOrder_ = true;
};

}  // namespace korrin
