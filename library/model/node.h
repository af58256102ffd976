// Node: one position of the slides with up to eight axis values in encoder counts per coordinate
// system (world, user and a scratch array for the transformations) and the attributes of a
// stored point; the record of stored points, path points, geometry points and timed samples.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

class Node final : public tavlo::Dispatch {
 public:
  static constexpr int kAxisCount = 8;
  using Axes = std::array<int32_t, kAxisCount>;

  static std::shared_ptr<Node> create() { return std::make_shared<Node>(); }

  // Stored attributes; none of them is validated.
  int32_t key() const { return key_; }
  void setKey(int32_t value) { key_ = value; }
  int16_t orderNumber() const { return orderNumber_; }
  void setOrderNumber(int16_t value) { orderNumber_ = value; }
  const std::string& name() const { return name_; }
  void setName(std::string value) { name_ = std::move(value); }
  int16_t speed() const { return speed_; }
  void setSpeed(int16_t value) { speed_ = value; }
  int16_t acceleration() const { return acceleration_; }
  void setAcceleration(int16_t value) { acceleration_ = value; }
  int16_t mode() const { return mode_; }
  void setMode(int16_t value) { mode_ = value; }

  // World axis 1..8 (the motors' encoder counts); any other index fails with subscript out of
  // range (9) and leaves the node unchanged.
  int32_t axis(int16_t index) const { return world_[slot(index)]; }
  void setAxis(int16_t index, int32_t value) { world_[slot(index)] = value; }

  // Axis of the current coordinate system: world or user; 0 (and nothing stored) for another
  // system value.
  int32_t currentAxis(int16_t index) const { return currentAxis(index, currentSystem()); }
  void setCurrentAxis(int16_t index, int32_t value) {
    setCurrentAxis(index, value, currentSystem());
  }
  // The same with the system given: for loops that read the current system once.
  int32_t currentAxis(int16_t index, int16_t system) const;
  void setCurrentAxis(int16_t index, int32_t value, int16_t system);

  // All eight axes of a coordinate system at once, for loops over every axis: the world or user
  // array, null for another system value.
  const Axes* systemAxes(int16_t system) const;
  Axes* systemAxes(int16_t system);

  // The scratch array of the coordinate transformations.
  int32_t tmpAxis(int16_t index) const { return tmp_[slot(index)]; }
  void setTmpAxis(int16_t index, int32_t value) { tmp_[slot(index)] = value; }

  // Cumulative path length up to this point and the angle between the two segments meeting
  // here, each kept per coordinate system; 0 (and nothing stored) for another system value.
  double lengthToNode() const { return lengthToNode(currentSystem()); }
  void setLengthToNode(double value) { setLengthToNode(value, currentSystem()); }
  double angleAtNode() const { return angleAtNode(currentSystem()); }
  void setAngleAtNode(double value) { setAngleAtNode(value, currentSystem()); }
  double lengthToNode(int16_t system) const;
  void setLengthToNode(double value, int16_t system);
  double angleAtNode(int16_t system) const;
  void setAngleAtNode(double value, int16_t system);

  // "name world(a1,...,a8),user(...),tmp(...)".
  std::string toString() const;
  // A new node with this node's world and current-system axes; unless onlyAxisValue, also the
  // current system's angle and length and the name. Everything else keeps a new node's defaults.
  std::shared_ptr<Node> clone(bool onlyAxisValue = false) const;
  // True when the world axes 1..8 agree.
  bool equals(const Node& other) const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  static size_t slot(int16_t index);
  static int16_t currentSystem();

  // Script forms of the members that take a node.
  std::shared_ptr<Node> scriptClone(bool& onlyAxisValue) const;
  bool scriptEquals(std::shared_ptr<Node>& anotherNode) const;

  int32_t key_ = 0;
  int16_t orderNumber_ = -1;
  std::string name_;
  int16_t speed_ = 10;
  int16_t acceleration_ = 10;
  int16_t mode_ = 0;
  Axes world_{};
  Axes user_{};
  Axes tmp_{};
  std::array<double, 2> length_{};  // world, user
  std::array<double, 2> angle_{};   // world, user
};

}  // namespace korrin
