// GeometryPoints: lengths summed point by point, copies made on demand.
#include "library/model/geometry_points.h"

#include <algorithm>
#include <array>
#include <exception>

#include "library/model/geometry_batch.h"
#include "library/model/node.h"
#include "library/model/node_path.h"

namespace korrin {

// Copies the ratios, so all lengths of one geometry are measured on the same scale whatever the
// caller later does with its own.
GeometryPoints::GeometryPoints(int16_t system, const AxisPitchRatios& ratios)
    : system_(system), ratios_(ratios) {}

void GeometryPoints::appendAfterFault(const Axes& axes, double faultLength,
                                      const std::exception& fault) {
  // The geometry paths are unnamed.
  logLengthFault("", fault);
  // total_ is left alone, so the next point runs on from the last good sum. After a length of 10,
  // a faulty point pushed with 0 clears inOrder_, and a following distance of 2 gives 12.
  push(axes, faultLength);
}

// Works in blocks that fit the local buffer: 150 points go as 64, 64 and 22.
void GeometryPoints::appendRun(const int32_t* x, const int32_t* y, const int32_t* z, size_t count) {
  constexpr size_t kRun = 64;
  std::array<double, kRun> distance;
  reserveMore(count);
  while (count > 0) {
    const size_t n = std::min(count, kRun);
    // The very first point is measured against itself, which gives it distance 0.
    const std::array<int32_t, 3> last =
        empty() ? std::array<int32_t, 3>{x[0], y[0], z[0]} : points_.back().xyz;
    const bool measurable =
        geometry_batch::consecutiveDistances(last.data(), x, y, z, n, ratios_, distance.data());
    // A single bad distance sends the whole block through append, which measures each point again;
    // total_ has not been touched yet, so nothing is counted twice.
    if (measurable) {
      // Lengths only grow here: the points go straight in, with axes 4..8 at 0.
      const size_t first = points_.size();
      points_.resize(first + n);
      Point* out = points_.data() + first;
      for (size_t i = 0; i < n; ++i) {
        // Added one at a time, in the order append uses, so the sums agree to the last bit.
        total_ += distance[i];
        out[i] = Point({x[i], y[i], z[i]}, 0, total_);
      }
    } else {
      // One by one, each distance that cannot be computed logged where it is.
      for (size_t i = 0; i < n; ++i)
        append(Axes{x[i], y[i], z[i]});
    }
    x += n;
    y += n;
    z += n;
    count -= n;
  }
}

void GeometryPoints::append(const Axes& axes, std::shared_ptr<const Node> source,
                            double faultLength) {
  // Recorded before the push, while size() is still the index the point will get.
  sources_.push_back({points_.size(), std::move(source), false});
  try {
    const double length =
        total_ + geometry::distanceBetweenAxes(empty() ? axes : lastAxes(), axes, ratios_);
    total_ = length;
    push(axes, length);
  } catch (const std::exception& fault) {
    appendAfterFault(axes, faultLength, fault);
  }
}

// The point must not be null. If it has no axes in this system, zeros are stored.
void GeometryPoints::add(std::shared_ptr<const Node> point) {
  static constexpr Axes kNone{};
  const Axes* axes = point->systemAxes(system_);
  sources_.push_back({points_.size(), point, true});
  push(axes ? *axes : kNone, point->lengthToNode(system_));
  // Later appends run on from the length the point holds, not from the sum so far.
  total_ = points_.back().length;
}

const GeometryPoints::Source* GeometryPoints::sourceOf(size_t index) const {
  const auto found = std::lower_bound(sources_.begin(), sources_.end(), index,
                                      [](const Source& s, size_t i) { return s.index < i; });
  // The search may stop at a later entry: with sources at 0 and 9, index 4 finds 9 and gives
  // nullptr.
  return found != sources_.end() && found->index == index ? &*found : nullptr;
}

double GeometryPoints::angleAt(size_t index) const {
  if (index == 0 || index + 1 >= size()) return 0.0;
  try {
    // The two adjacent sides come from the cumulative lengths: 10, 13 and 17 give 3 and 4. Only
    // the side opposite the point is measured.
    return geometry::interiorAngle(
        lengthAt(index) - lengthAt(index - 1), lengthAt(index + 1) - lengthAt(index),
        geometry::distanceBetweenAxes(axesAt(index - 1), axesAt(index + 1), ratios_));
  } catch (const std::exception&) {
    // NodePath leaves such a point at the 0 it was appended with.
    return 0.0;
  }
}

std::shared_ptr<Node> GeometryPoints::copyOf(size_t index) const {
  const Source* source = sourceOf(index);
  if (source && source->whole) return source->point->clone(false);
  auto copy = Node::create();
  if (source) {
    for (int16_t i = 1; i <= Node::kAxisCount; ++i)
      copy->setAxis(i, source->point->axis(i));
    copy->setName(source->point->name());
  }
  // Written after the source's axes, so the stored values win where both set the same ones.
  if (Node::Axes* into = copy->systemAxes(system_)) *into = axesAt(index);
  copy->setAngleAtNode(angleAt(index), system_);
  copy->setLengthToNode(lengthAt(index), system_);
  return copy;
}

}  // namespace korrin
