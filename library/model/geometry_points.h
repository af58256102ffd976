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
      length = total_ +
               geometry::distanceBetweenAxes(axes_.empty() ? axes : axes_.back(), axes, ratios_);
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
    if (needed <= lengths_.capacity()) return;
    const size_t room = std::max(needed, 2 * lengths_.capacity());
    axes_.reserve(room);
    lengths_.reserve(room);
  }
  size_t size() const { return lengths_.size(); }
  bool empty() const { return lengths_.empty(); }
  // The sum of the appended distances (NodePath's effective length).
  double totalLength() const { return total_; }
  const std::vector<double>& lengths() const { return lengths_; }
  // False once a point's length is below the length of the point before it (after a fault).
  bool lengthsInOrder() const { return inOrder_; }
  const Axes& axesAt(size_t index) const { return axes_[index]; }
  // Asks the processor to fetch a point that is about to be read; nothing beyond the end.
  void prefetch(size_t index) const {
    if (index < size()) {
      __builtin_prefetch(&axes_[index]);
      __builtin_prefetch(&lengths_[index]);
    }
  }

  // A new point like the clone (onlyAxisValue false) that a NodePath of these points would give of
  // its point at index: name and world axes of the source, the axes, length and angle.
  std::shared_ptr<Node> copyOf(size_t index) const;

 private:
  struct Source {
    size_t index;
    std::shared_ptr<const Node> point;
    bool whole;  // the point itself, with its own length and angle
  };

  void push(const Axes& axes, double length) {
    if (!lengths_.empty() && length < lengths_.back()) inOrder_ = false;
    axes_.push_back(axes);
    lengths_.push_back(length);
  }
  void appendAfterFault(const Axes& axes, double faultLength, const std::exception& fault);
  const Source* sourceOf(size_t index) const;
  // The angle NodePath computes at an inner point from its neighbours; 0 at the ends and where
  // it cannot be computed.
  double angleAt(size_t index) const;

  int16_t system_;
  AxisPitchRatios ratios_;
  std::vector<Axes> axes_;
  std::vector<double> lengths_;
  std::vector<Source> sources_;  // in index order
  double total_ = 0;
  bool inOrder_ = true;
};

}  // namespace korrin
