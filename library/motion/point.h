// Point: the position type of multi-motor scripts. It shows eight axes in the configured
// display unit; a free point owns its name and values, a bound point is a read-only view of one
// stored Node whose values are converted from encoder counts at every read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

class Node;

class Point final : public tavlo::Dispatch {
 public:
  static constexpr int16_t kAxisCount = 8;

  static std::shared_ptr<Point> create() { return std::make_shared<Point>(); }

  // A free point stores a written value unchanged. Every write to a bound point fails with
  // INVALID_ARGUMENTS ("Can't modify the point <node name> from program."), also of an equal
  // value, and changes nothing.
  std::string name() const;
  void setName(const std::string& value);
  // Axis 1..8 (x, y, z, x4..x8): the stored value of a free point; for a bound point the node's
  // world axis converted from counts to the display unit with that axis's motor slide. Another
  // index fails with subscript out of range (9).
  double axisValue(int16_t axis) const;
  void setAxisValue(int16_t axis, double value);

  double x() const { return axisValue(1); }
  void setX(double value) { setAxisValue(1, value); }
  double y() const { return axisValue(2); }
  void setY(double value) { setAxisValue(2, value); }
  double z() const { return axisValue(3); }
  void setZ(double value) { setAxisValue(3, value); }

  // Library-internal. Binds the point to that very node (a later call replaces the binding);
  // the point keeps the node alive.
  void setNode(std::shared_ptr<Node> node) { node_ = std::move(node); }
  bool isBound() const { return node_ != nullptr; }
  // A bound point's node itself; for a free point a new node on every call: each axis converted
  // from the display unit of this moment to counts with its motor's slide and rounded half to
  // even (overflow 6 outside 32 bits), named after the point. Failures change nothing.
  std::shared_ptr<Node> toNode() const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  [[noreturn]] void refuseWrite() const;

  std::shared_ptr<Node> node_;
  std::array<double, kAxisCount> values_{};
  std::string name_;
};

}  // namespace korrin
