// The rotations that carry a plane onto the XY plane and back, as plain 3x3 matrices for the path
// geometry, which turns a plane for every rounded corner: the same values, to the last bit, as the
// rotation part of Coordinates' pre- and post-transformation, without a Coordinates object, its
// 4x4 products or its log lines.
#pragma once

#include <array>

#include "library/model/vector_math.h"

namespace korrin {

// The angles that carry a plane's normal onto +Z: first about X, into the XZ plane on the side of
// positive Z, then about Y onto the Z axis.
struct PlaneAngles {
  double aboutX = 0;
  double aboutY = 0;
};
PlaneAngles planeAngles(const Vector3& normal);

// A rotation applied to row vectors (offsets), cells row by row as the 3x3 part of an
// AffineMatrix.
class PlaneRotation {
 public:
  using Cells = std::array<double, 9>;

  PlaneRotation() = default;
  explicit PlaneRotation(const Cells& cells) : cells_(cells) {}
  // The rotation part of a row-vector transformation.
  explicit PlaneRotation(const AffineMatrix& m);

  Vector3 turned(const Vector3& v) const {
    const Cells& m = cells_;
    return {(v.x * m[0] + v.y * m[3]) + v.z * m[6], (v.x * m[1] + v.y * m[4]) + v.z * m[7],
            (v.x * m[2] + v.y * m[5]) + v.z * m[8]};
  }
  const Cells& cells() const { return cells_; }

 private:
  Cells cells_{};
};

struct PlaneTurn {
  PlaneRotation onto;  // the plane onto XY
  PlaneRotation back;  // and back
};
PlaneTurn planeTurn(const Vector3& normal);

}  // namespace korrin
