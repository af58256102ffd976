// Node: axis arrays per coordinate system, the text form, copies and comparison.
#include "library/model/node.h"

#include "library/model/coordinate_system.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace korrin {

// Holds the axis values of one point per coordinate system and gives access to them by a 1-based
// index and a system value. Indexed access goes through slot, which turns 1..8 into 0..7 and
// throws before an array is touched. The system value then picks the world or user array, and for
// another value reads give 0 and writes do nothing. Members without a system argument use the
// current coordinate system, so their answer can change when that system is switched.
size_t Node::slot(int16_t index) {
  if (index < 1 || index > kAxisCount)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  return static_cast<size_t>(index - 1);
}

int16_t Node::currentSystem() {
  return currentCoordinateSystem();
}

Node::Axes* Node::systemAxes(int16_t system) {
  if (system == WORLD_SYSTEM) return &world_;
  if (system == USER_SYSTEM) return &user_;
  return nullptr;
}

// The cast lets both overloads share one selection; the pointer goes back to const on return, so a
// const node's axes stay read-only for the caller.
const Node::Axes* Node::systemAxes(int16_t system) const {
  return const_cast<Node*>(this)->systemAxes(system);
}

int32_t Node::currentAxis(int16_t index, int16_t system) const {
  // The index is checked before the system, so index 9 fails even for a system value that has no
  // array.
  const size_t i = slot(index);
  const Axes* axes = systemAxes(system);
  return axes ? (*axes)[i] : 0;
}

void Node::setCurrentAxis(int16_t index, int32_t value, int16_t system) {
  const size_t i = slot(index);
  if (Axes* axes = systemAxes(system)) (*axes)[i] = value;
}

double Node::lengthToNode(int16_t system) const {
  // The system value is also the index into a two-element array, so this test is the bounds check
  // too; it needs the two constants to be 0 and 1.
  return system == WORLD_SYSTEM || system == USER_SYSTEM ? length_[system] : 0.0;
}

void Node::setLengthToNode(double value, int16_t system) {
  if (system == WORLD_SYSTEM || system == USER_SYSTEM) length_[system] = value;
}

double Node::angleAtNode(int16_t system) const {
  return system == WORLD_SYSTEM || system == USER_SYSTEM ? angle_[system] : 0.0;
}

void Node::setAngleAtNode(double value, int16_t system) {
  if (system == WORLD_SYSTEM || system == USER_SYSTEM) angle_[system] = value;
}

namespace {

void appendAxes(std::string& text, const std::array<int32_t, Node::kAxisCount>& axes) {
  for (size_t i = 0; i < axes.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(axes[i]);
  }
}

}  // namespace

std::string Node::toString() const {
  std::string text = name_;
  text += " world(";
  appendAxes(text, world_);
  text += "),user(";
  appendAxes(text, user_);
  text += "),tmp(";
  appendAxes(text, tmp_);
  text += ')';
  return text;
}

std::shared_ptr<Node> Node::clone(bool onlyAxisValue) const {
  auto copy = create();
  // Read once, so that axes, angle and length are copied for the same system. If it is neither
  // world nor user, the copy gets the world axes alone.
  const int16_t system = currentSystem();
  // World values first, then the current system's: with the user system current the copy gets
  // both arrays, with the world system current the second step writes the world values again.
  for (int16_t i = 1; i <= kAxisCount; ++i) {
    copy->setAxis(i, axis(i));
    copy->setCurrentAxis(i, currentAxis(i, system), system);
  }
  if (!onlyAxisValue) {
    copy->setAngleAtNode(angleAtNode(system), system);
    copy->setLengthToNode(lengthToNode(system), system);
    copy->setName(name_);
  }
  return copy;
}

// Name, user axes, lengths and attributes play no part, so two differently named points at the
// same world position are equal.
bool Node::equals(const Node& other) const {
  return world_ == other.world_;
}

std::shared_ptr<Node> Node::scriptClone(bool& onlyAxisValue) const {
  return clone(onlyAxisValue);
}

bool Node::scriptEquals(std::shared_ptr<Node>& anotherNode) const {
  // The reference passed on below needs an object, so a null argument fails here with error 91.
  if (!anotherNode) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return equals(*anotherNode);
}

const tavlo::ClassInfo& Node::classInfo() const {
  using tavlo::optionalParam;
  // Scripts reach clone and equals through the script forms, which take their arguments by
  // reference; a script that omits onlyAxisValue gets the full copy.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Node>("Node")
          .property("key", &Node::key, &Node::setKey)
          .property("orderNumber", &Node::orderNumber, &Node::setOrderNumber)
          .let("name", &Node::setName)
          .get("name", &Node::name)
          .property("speed", &Node::speed, &Node::setSpeed)
          .property("acceleration", &Node::acceleration, &Node::setAcceleration)
          .property("mode", &Node::mode, &Node::setMode)
          .let("axis", &Node::setAxis, {{"Index"}, {"value"}})
          .get("axis", &Node::axis, {{"Index"}})
          .method("toString", &Node::toString)
          .method("clone", &Node::scriptClone, {optionalParam("onlyAxisValue", false)})
          .method("equals", &Node::scriptEquals, {{"anotherNode"}})
          .build();
  return info;
}

}  // namespace korrin
