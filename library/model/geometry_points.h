// GeometryPoints: the points of a path's geometry as plain values, for sampling: the axes of one
// coordinate system and the cumulative scaled length of each point, summed as a NodePath sums
// the lengths of the points appended to it, so that both give the same lengths to the last bit.
// Only the few points copied from existing points keep those points, for their names and world
// axes; every other point is 24 bytes.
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
      length = total_ + geometry::distanceBetweenAxes(empty() ? axes : lastAxes(), axes, ratios_);
    } catch (const std::exception& fault) {
      appendAfterFault(axes, 0, fault);
      return;
    }
    total_ = length;
    push(axes, length);
  }
  // Appends `count` new points with axes 1..3 from x, y and z and the others 0, as append does
  // one by one, their distances computed side by side.
  void appendRun(const int32_t* x, const int32_t* y, const int32_t* z, size_t count);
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
  Axes axesAt(size_t index) const {
    const Point& p = points_[index];
    Axes axes{p.xyz[0], p.xyz[1], p.xyz[2]};
    if (p.more != 0) std::copy(more_[p.more - 1].begin(), more_[p.more - 1].end(), &axes[3]);
    return axes;
  }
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
  // A new point like the clone (onlyAxisValue false) that a NodePath of these points would give of
  // its point at index: name and world axes of the source, the axes, length and angle.
  std::shared_ptr<Node> copyOf(size_t index) const;

 private:
  // Axes 4..8 are 0 but for a few points (tangent points and copies): they are kept apart, and
  // a point takes 24 bytes (the geometry of a long path is tens of megabytes as it is).
  using MoreAxes = std::array<int32_t, 5>;
  struct Point {
    // Left unset: a run of new points is made room for, then written (see appendRun).
    Point() {}
    Point(const std::array<int32_t, 3>& xyz, uint32_t more, double length)
        : xyz(xyz), more(more), length(length) {}
    std::array<int32_t, 3> xyz;
    uint32_t more;  // 1 + the index of axes 4..8 in more_, or 0 when they are all 0
    double length;  // cumulative
  };
  struct Source {
    size_t index;
    std::shared_ptr<const Node> point;
    bool whole;  // the point itself, with its own length and angle
  };

  [[gnu::always_inline]] void push(const Axes& axes, double length) {
    if (!points_.empty() && length < points_.back().length) inOrder_ = false;
    uint32_t more = 0;
    if (std::any_of(&axes[3], axes.data() + axes.size(), [](int32_t a) { return a != 0; })) {
      more_.push_back({axes[3], axes[4], axes[5], axes[6], axes[7]});
      more = static_cast<uint32_t>(more_.size());
    }
    points_.emplace_back(std::array<int32_t, 3>{axes[0], axes[1], axes[2]}, more, length);
  }
  void appendAfterFault(const Axes& axes, double faultLength, const std::exception& fault);
  const Source* sourceOf(size_t index) const;
  // The angle NodePath computes at an inner point from its neighbours; 0 at the ends and where
  // it cannot be computed.
  double angleAt(size_t index) const;

  int16_t system_;
  AxisPitchRatios ratios_;
  Axes lastAxes() const { return axesAt(size() - 1); }

  std::vector<Point> points_;
  std::vector<MoreAxes> more_;
  std::vector<Source> sources_;  // in index order
  double total_ = 0;
  bool inOrder_ = true;
};

}  // namespace korrin
