// Plane turns: the rotation steps and products of Coordinates, on 3x3 cells.
#include "library/model/plane_turn.h"

#include <cmath>

namespace korrin {

namespace {

using Cells = PlaneRotation::Cells;

constexpr Cells kIdentity{1, 0, 0, 0, 1, 0, 0, 0, 1};

// The step of Coordinates::setupRotate about axis 1 (X) or 2 (Y).
Cells rotationStep(double angle, int axis) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  Cells step = kIdentity;
  if (axis == 1) {
    step[4] = c;
    step[8] = c;
    step[5] = s;
    step[7] = -s;
  } else {
    step[0] = c;
    step[8] = c;
    step[6] = s;
    step[2] = -s;
  }
  return step;
}

// a x b, each cell summed in the order geometry::multiplyMatrices sums it.
Cells product(const Cells& a, const Cells& b) {
  Cells r{};
  for (size_t i = 0; i < 3; ++i) {
    for (size_t j = 0; j < 3; ++j)
      r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
  }
  return r;
}

}  // namespace

// Both angles are two-argument arctangents: the X angle turns the normal into the XZ plane on the
// side of positive Z, also when it points below the XY plane; the Y angle then turns it onto the
// Z axis. Neither needs the 1e-8 move of the guarded arcsine, which would tilt planes whose normal
// lies close to the X axis.
PlaneAngles planeAngles(const Vector3& n) {
  PlaneAngles angles;
  angles.aboutX = (n.y == 0.0 && !(n.z < 0.0)) ? 0.0 : std::atan2(n.y, n.z);
  if (n.x != 0.0) angles.aboutY = -std::atan2(n.x, std::sqrt(n.z * n.z + n.y * n.y));
  return angles;
}

PlaneRotation::PlaneRotation(const AffineMatrix& m) {
  for (int row = 1; row <= 3; ++row) {
    for (int column = 1; column <= 3; ++column)
      cells_[static_cast<size_t>((row - 1) * 3 + column - 1)] = m(row, column);
  }
}

PlaneTurn planeTurn(const Vector3& normal) {
  const PlaneAngles angles = planeAngles(normal);
  // Onto: a translation (identity rotation), then about X, then about Y. Back: about Y, then
  // about X, then a translation.
  const Cells onto =
      product(product(kIdentity, rotationStep(angles.aboutX, 1)), rotationStep(angles.aboutY, 2));
  const Cells back =
      product(product(rotationStep(-angles.aboutY, 2), rotationStep(-angles.aboutX, 1)), kIdentity);
  return {PlaneRotation(onto), PlaneRotation(back)};
}

}  // namespace korrin
