// Coordinates: setup of the world-to-user transformation, its application to points and paths,
// and the plane rotation of the arc and corner geometry.
#include "library/model/coordinates.h"

#include <cmath>
#include <string>

#include "library/model/motion_log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/plane_turn.h"
#include "library/model/point_geometry.h"
#include "library/model/run_time_math.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

void logMatrix(const std::string& label, const AffineMatrix& m) {
  motion_log::developer(label);
  geometry::matrixToString(m);
}

// Takes radians and logs degrees. The developer check comes first so that no text is built while
// that log is off, which lets callers call this without a check of their own.
void logAngle(const char* label, double radians) {
  if (!motion_log::developerEnabled()) return;
  motion_log::developer(label + tavlo::doubleToText(geometry::radToDegree(radians)));
}

// Only the value True counts: a Boolean true or a number equal to True (-1).
bool equalsTrue(const tavlo::Variant& value) {
  if (value.type() == tavlo::VarType::Boolean) return value.toBool();
  // An argument that was left out counts as not true and raises no error.
  if (value.isEmpty() || value.isMissing()) return false;
  if (value.isNumeric()) return value.toDouble() == -1.0;
  if (value.isString()) {
    // Text that reads as a number follows the number rule, so "-1" counts and "1" does not. Other
    // text goes through the Boolean conversion.
    double number = 0;
    if (tavlo::parseNumber(value.stringRef(), number)) return number == -1.0;
    return value.toBool();
  }
  throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
}

}  // namespace

void Coordinates::init() {
  system_ = WORLD_SYSTEM;
  transformation_ = geometry::getIdentityMatrix();
  // While the flag is down ApplyTransformationToPath returns at once, so the kept reverse matrix
  // has no effect until setupReverse raises the flag again.
  reverse_ = false;
}

// TMP_SYSTEM has the same value as USER_SYSTEM and is logged as USER. The transformations read
// currentCoordinateSystem() and not system_, so a change here reaches them only when this object
// is the shared one.
void Coordinates::setSystem(int16_t value) {
  system_ = value;
  if (value == WORLD_SYSTEM)
    motion_log::developer("Coordinate system is set to WORLD");
  else if (value == USER_SYSTEM)
    motion_log::developer("Coordinate system is set to USER");
}

// Points are row vectors multiplied from the left, so a later step stands on the right of the
// product. Moving by 10 and then scaling by 2 puts 20 into row 4, and x = 3 becomes 3 * 2 + 20 =
// 26, the same as (3 + 10) * 2. With the factors exchanged it would be 16.
void Coordinates::applyStep(const AffineMatrix& step, const char* label, bool isChained) {
  const bool logging = motion_log::developerEnabled();
  if (logging) logMatrix(label, step);
  if (isChained) {
    transformation_ = geometry::multiplyMatrices(transformation_, step);
  } else {
    transformation_ = step;
    // Because a step that is not chained drops the reversal, setupReverse has to come after it.
    // Chained steps leave the flag alone.
    reverse_ = false;
  }
  if (logging) logMatrix("Transformation matrix is ", transformation_);
}

void Coordinates::setupTranslation(double tx, double ty, double tz, bool isChained) {
  AffineMatrix step;
  // Row 4 is added to the point unscaled, which makes it the place of the shift.
  step(4, 1) = tx;
  step(4, 2) = ty;
  step(4, 3) = tz;
  applyStep(step, "Translation matrix is ", isChained);
}

// Scales about the origin, so a chained scale also multiplies a translation set up before it.
void Coordinates::setupScale(double xScale, double yScale, double zScale, bool isChained) {
  AffineMatrix step;
  step(1, 1) = xScale;
  step(2, 2) = yScale;
  step(3, 3) = zScale;
  applyStep(step, "Scale matrix is ", isChained);
}

void Coordinates::setupRotate(double angle, int16_t axis, bool isChained) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  AffineMatrix step;
  switch (axis) {
    case 1:
      step(2, 2) = c;
      step(3, 3) = c;
      // A positive turn about X carries +Y towards +Z: y = 1, z = 0 at 90 degrees becomes y = 0, z
      // = 1.
      step(2, 3) = s;
      step(3, 2) = -s;
      break;
    case 2:
      step(1, 1) = c;
      step(3, 3) = c;
      // The signs sit the other way round than for X and Z because a positive turn about Y carries
      // +Z towards +X. Exchanging them would reverse the direction of the turn.
      step(3, 1) = s;
      step(1, 3) = -s;
      break;
    case 3:
      step(1, 1) = c;
      step(2, 2) = c;
      step(1, 2) = s;
      step(2, 1) = -s;
      break;
    // The identity step is still applied: unchained, it resets the transformation and clears the
    // reverse flag.
    default:
      break;
  }
  applyStep(step, "Rotate matrix is ", isChained);
}

void Coordinates::setupReverse(bool xReverse, const tavlo::Variant& yReverse, bool zReverse) {
  // Converted before any member changes, so a type mismatch leaves the flag and the old reverse
  // matrix as they were.
  const bool yReversed = equalsTrue(yReverse);
  reverse_ = true;
  AffineMatrix r;
  // The diagonal holds marks, not factors: 1 exchanges the values of that axis, 0 leaves them.
  // This matrix is never multiplied into the transformation.
  r(1, 1) = xReverse ? 1.0 : 0.0;
  r(2, 2) = yReversed ? 1.0 : 0.0;
  r(3, 3) = zReverse ? 1.0 : 0.0;
  reverseMatrix_ = r;
  if (motion_log::developerEnabled()) logMatrix("Reverse matrix is ", r);
}

void Coordinates::ApplyTransformationToNode(Node& node, int16_t fromToDirection) const {
  const bool logging = motion_log::developerEnabled();
  if (logging) motion_log::developer("Processing node " + node.toString());

  // Only the Current array depends on the system. It is read once so that reading and writing use
  // the same one.
  const int16_t system = currentCoordinateSystem();
  enum class Array { World, Current, Tmp };
  Array source = Array::World;
  Array target = Array::World;
  bool known = true;
  switch (fromToDirection) {
    case TRANSFORM_FROM_WORLD_TO_EFFECTIVE:
      source = Array::World, target = Array::Current;
      break;
    case TRANSFORM_FROM_EFFECTIVE_TO_EFFECTIVE:
      source = Array::Current, target = Array::Current;
      break;
    case TRANSFORM_FROM_WORLD_TO_WORLD:
      source = Array::World, target = Array::World;
      break;
    case TRANSFORM_FROM_EFFECTIVE_TO_WORLD:
      source = Array::Current, target = Array::World;
      break;
    case TRANSFORM_FROM_EFFECTIVE_TO_TMP:
      source = Array::Current, target = Array::Tmp;
      break;
    case TRANSFORM_FROM_TMP_TO_EFFECTIVE:
      source = Array::Tmp, target = Array::Current;
      break;
    default:
      // An unknown code skips the calculation but still writes both log lines.
      known = false;
      break;
  }

  if (known) {
    auto read = [&](int16_t k) -> double {
      switch (source) {
        case Array::World:
          return node.axis(k);
        case Array::Current:
          return node.currentAxis(k, system);
        case Array::Tmp:
          return node.tmpAxis(k);
      }
      return 0;
    };
    // All three sources are read first because source and target can be the same array (codes 1
    // and 2), and each result needs the old x, y and z.
    const double x = read(1), y = read(2), z = read(3);
    const AffineMatrix& m = transformation_;
    int32_t values[3];
    // Multiplies (x, y, z, 1) by column j. With x = 100, a scale of 1.5 and then a shift of 10,
    // axis 1 becomes 100 * 1.5 + 10 = 160. A conversion that fails here leaves the node unwritten.
    for (int j = 1; j <= 3; ++j)
      values[j - 1] = tavlo::toInt32(((x * m(1, j) + y * m(2, j)) + z * m(3, j)) + m(4, j));
    for (int16_t k = 1; k <= 3; ++k) {
      switch (target) {
        case Array::World:
          node.setAxis(k, values[k - 1]);
          break;
        case Array::Current:
          node.setCurrentAxis(k, values[k - 1], system);
          break;
        case Array::Tmp:
          node.setTmpAxis(k, values[k - 1]);
          break;
      }
    }
  }

  if (logging) motion_log::developer("Node processed to " + node.toString());
}

// Exchanges axis values between nodes and leaves the node order and the transformation alone. Path
// types other than linear and arc stay unchanged. The flag remains set, so a second call on the
// same path swaps the values back.
void Coordinates::ApplyTransformationToPath(NodePath& path) const {
  if (!reverse_ || !reverseMatrix_) return;
  const int32_t n = path.count();
  if (n == 0) return;
  const int16_t system = currentCoordinateSystem();
  const AffineMatrix& r = *reverseMatrix_;
  auto swapReversedAxes = [&](Node& a, Node& b) {
    // Values are swapped axis by axis so that unmarked axes keep their direction. With only X
    // marked, the points (1,5), (2,6), (3,7) become (3,5), (2,6), (1,7).
    for (int16_t k = 1; k <= 3; ++k) {
      if (r(k, k) != 1.0) continue;
      const int32_t va = a.currentAxis(k, system);
      a.setCurrentAxis(k, b.currentAxis(k, system), system);
      b.setCurrentAxis(k, va, system);
    }
  };
  if (path.pathType() == LINEAR_PATH) {
    // Stops at the half, since going on would undo the swaps. With five nodes it pairs 1 with 5
    // and 2 with 4, and node 3 stays.
    for (int32_t i = 1; i <= n / 2; ++i)
      swapReversedAxes(*path.nodeAt(i), *path.nodeAt(n - i + 1));
  } else if (path.pathType() == ARC_PATH) {
    // An arc path without its start or end point has nothing to exchange.
    auto start = path.getNodeByName("start");
    auto end = path.getNodeByName("end");
    if (start && end) swapReversedAxes(*start, *end);
  }
}

// The three negations are finished before turnOntoXY starts, so an overflow leaves the previous
// transformation in place.
void Coordinates::preTransformation(const Node& point, const Vector3& normal) {
  const int16_t system = currentCoordinateSystem();
  // The negated axis values are 32-bit numbers: the lowest one has no negation (overflow 6).
  turnOntoXY(Vector3{static_cast<double>(checkedDifference(0, point.currentAxis(1, system))),
                     static_cast<double>(checkedDifference(0, point.currentAxis(2, system))),
                     static_cast<double>(checkedDifference(0, point.currentAxis(3, system)))},
             normal);
}

// Negates in floating point, so the 32-bit limit of the node form does not apply.
void Coordinates::preTransformation(const Vector3& point, const Vector3& normal) {
  turnOntoXY(Vector3{} - point, normal);
}

// The point is passed without negation because the shift leads from the origin back to it. No
// earlier preTransformation call is needed, as the matrix is built from the arguments alone.
void Coordinates::postTransformation(const Node& point, const Vector3& normal) {
  const int16_t system = currentCoordinateSystem();
  turnBackFromXY(Vector3{static_cast<double>(point.currentAxis(1, system)),
                         static_cast<double>(point.currentAxis(2, system)),
                         static_cast<double>(point.currentAxis(3, system))},
                 normal);
}

void Coordinates::postTransformation(const Vector3& point, const Vector3& normal) {
  turnBackFromXY(point, normal);
}

void Coordinates::turnOntoXY(const Vector3& shift, const Vector3& normal) {
  // The shift comes first so that the rotations turn about the point and not about the system's
  // origin. Being unchained, it also discards earlier steps and the reverse flag.
  setupTranslation(shift.x, shift.y, shift.z, false);
  const PlaneAngles angles = planeAngles(normal);
  logAngle("PreTransformation : X rotate angle is = ", angles.aboutX);
  // The X turn must precede the Y turn: a turn about Y cannot change y, so the normal's y
  // component has to be gone by then.
  setupRotate(angles.aboutX, 1, true);
  logAngle("PreTransformation : Y rotate angle is = ", angles.aboutY);
  setupRotate(angles.aboutY, 2, true);
  if (motion_log::developerEnabled()) logMatrix("PreTransform matrix is ", transformation_);
}

void Coordinates::turnBackFromXY(const Vector3& shift, const Vector3& normal) {
  const PlaneAngles angles = planeAngles(normal);
  logAngle("PostTransformation : Y rotate angle is = ", -angles.aboutY);
  // The inverse undoes the steps last to first with negated angles: Y turn, X turn, shift. The
  // first one is unchained and starts a new transformation.
  setupRotate(-angles.aboutY, 2, false);
  logAngle("PostTransformation : X rotate angle is = ", -angles.aboutX);
  setupRotate(-angles.aboutX, 1, true);
  // Added last so that it is not rotated; the origin of the XY plane lands exactly on the point.
  setupTranslation(shift.x, shift.y, shift.z, true);
  if (motion_log::developerEnabled()) logMatrix("PostTransform matrix is ", transformation_);
}

// A script can pass an object variable that is not set, which raises an error here before it is
// dereferenced. Neither reference argument is reassigned.
void Coordinates::scriptApplyToNode(std::shared_ptr<Node>& node, int16_t& fromToDirection) {
  if (!node) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  ApplyTransformationToNode(*node, fromToDirection);
}

void Coordinates::scriptApplyToPath(std::shared_ptr<NodePath>& path) {
  if (!path) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  ApplyTransformationToPath(*path);
}

// The table is built at the first call and shared by all objects. Scripts find members by these
// names, so renaming an entry breaks them. Members that take objects are registered through their
// script forms.
const tavlo::ClassInfo& Coordinates::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<Coordinates>("Coordinates")
          .method("init", &Coordinates::init)
          .property("system", &Coordinates::system, &Coordinates::setSystem)
          .method("setupTranslation", &Coordinates::setupTranslation,
                  {{"Tx"}, {"Ty"}, {"Tz"}, {"isChained"}})
          .method("setupReverse", &Coordinates::setupReverse,
                  {{"xReverse"}, {"yReverse"}, {"zReverse"}})
          .method("setupScale", &Coordinates::setupScale,
                  {{"xScale"}, {"yScale"}, {"zScale"}, {"isChained"}})
          .method("setupRotate", &Coordinates::setupRotate, {{"angle"}, {"axis"}, {"isChained"}})
          .method("ApplyTransformationToNode", &Coordinates::scriptApplyToNode,
                  {{"tmpNode"}, {"fromToDirection"}})
          .method("ApplyTransformationToPath", &Coordinates::scriptApplyToPath, {{"tmpNodePath"}})
          .build();
  return info;
}

}  // namespace korrin
