// Coordinates: the library's current coordinate system and the affine transformation from world
// to user coordinates, the reversal of paths on chosen axes, and the move of a plane onto the XY
// plane and back that the arc and corner geometry use.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "library/model/coordinate_system.h"
#include "library/model/vector_math.h"
#include "platform/dispatch.h"
#include "platform/variant.h"

namespace korrin {

class Node;
class NodePath;

class Coordinates final : public tavlo::Dispatch {
 public:
  // A new object: world system, identity transformation, no reversal.
  Coordinates() { init(); }
  static std::shared_ptr<Coordinates> create() { return std::make_shared<Coordinates>(); }

  // Back to the world system (without a log line) and the identity; clears the reverse flag but
  // keeps the reverse matrix.
  void init();

  int16_t system() const { return system_; }
  // Stores any value unchanged; logs the switch to WORLD or USER.
  void setSystem(int16_t value);

  // Each setup builds its step from the identity; chained, the step acts after the steps already
  // set up, otherwise it replaces them and clears the reverse flag.
  void setupTranslation(double tx, double ty, double tz, bool isChained);
  void setupScale(double xScale, double yScale, double zScale, bool isChained);
  // Turns counter-clockwise by angle (radians) seen from the positive end of axis 1 (X), 2 (Y)
  // or 3 (Z); another axis value gives the identity step.
  void setupRotate(double angle, int16_t axis, bool isChained);
  // Prepares the reversal of paths on the axes marked true; yReverse counts only when it equals
  // the value True.
  void setupReverse(bool xReverse, const tavlo::Variant& yReverse, bool zReverse);

  // Transforms axes 1..3 of one array of the node into another, as the code selects
  // (COORDINATE_SYSTEM transform codes 0..5; other codes do nothing). All three values are
  // computed (rounded to whole counts, overflow 6) before any is written; axes 4..8 of the target
  // keep their values.
  void ApplyTransformationToNode(Node& node, int16_t fromToDirection) const;
  // Reverses the path on the axes that setupReverse marked, while the reverse flag is set.
  void ApplyTransformationToPath(NodePath& path) const;

  // Transformation := translation of point to the origin, then the rotations that carry the
  // plane with this normal onto the XY plane (normal onto +Z).
  void preTransformation(const Node& point, const Vector3& normal);
  // Transformation := the inverse of preTransformation with the same arguments.
  void postTransformation(const Node& point, const Vector3& normal);
  // The same about a point given in scaled counts (the path geometry's common length unit).
  void preTransformation(const Vector3& point, const Vector3& normal);
  void postTransformation(const Vector3& point, const Vector3& normal);

  const AffineMatrix& transformation() const { return transformation_; }
  bool reverseFlag() const { return reverse_; }
  // The reversed axes, once setupReverse has run.
  const std::optional<AffineMatrix>& reverseMatrix() const { return reverseMatrix_; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  void applyStep(const AffineMatrix& step, const char* label, bool isChained);
  void turnOntoXY(const Vector3& shift, const Vector3& normal);
  void turnBackFromXY(const Vector3& shift, const Vector3& normal);

  // Script forms of the members that take objects.
  void scriptApplyToNode(std::shared_ptr<Node>& node, int16_t& fromToDirection);
  void scriptApplyToPath(std::shared_ptr<NodePath>& path);

  int16_t system_ = WORLD_SYSTEM;
  AffineMatrix transformation_;
  std::optional<AffineMatrix> reverseMatrix_;
  bool reverse_ = false;
};

}  // namespace korrin
