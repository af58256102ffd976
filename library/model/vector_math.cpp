// Vectors and affine matrices: products written out for the fixed 4 x 4 row-vector form.
#include "library/model/vector_math.h"

#include <cmath>

#include "library/model/coordinate_system.h"
#include "library/model/motion_log.h"
#include "library/model/node.h"
#include "library/model/run_time_math.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace korrin {

// Does the arithmetic on row-vector matrices and on vectors taken from nodes. A new matrix starts
// as the identity, which the product then overwrites cell by cell. Vector results pass through
// checkedFinite, and the length is built on the dot product and so shares its check. The log
// output is split in two: one function makes the text, the other decides whether it is wanted.
AffineMatrix::AffineMatrix() {
  for (int i = 1; i <= 4; ++i)
    (*this)(i, i) = 1.0;
}

void AffineMatrix::outOfRange() {
  throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
}

namespace geometry {

AffineMatrix getIdentityMatrix() {
  return AffineMatrix();
}

AffineMatrix multiplyMatrices(const AffineMatrix& m1, const AffineMatrix& m2) {
  AffineMatrix r;
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 3; ++j) {
      // Leaves out column 4 of m1, which counts as 0 in rows 1..3. For row 4, a translation of 1
      // followed by a scale of 2 and a shift of 10 gives 1 * 2 + 10 = 12.
      double sum = m1(i, 1) * m2(1, j) + m1(i, 2) * m2(2, j) + m1(i, 3) * m2(3, j);
      // The translation row carries an implied 1 in column 4.
      if (i == 4) sum += m2(4, j);
      r(i, j) = sum;
    }
  }
  r(1, 4) = r(2, 4) = r(3, 4) = 0.0;
  r(4, 4) = 1.0;
  return r;
}

Vector3 vectorFromTwoNodes(const Node& node1, const Node& node2, double xPitchRatio,
                           double yPitchRatio, double zPitchRatio) {
  // Read once, so that all three axes come from the same system.
  const int16_t system = currentCoordinateSystem();
  auto scaled = [&](int16_t k, double ratio) {
    // The difference is checked as a 32-bit value before it becomes a double, which would hold a
    // too large result without complaint.
    const int32_t d = checkedDifference(node2.currentAxis(k, system), node1.currentAxis(k, system));
    return checkedFinite(static_cast<double>(d) * ratio);
  };
  return Vector3{scaled(1, xPitchRatio), scaled(2, yPitchRatio), scaled(3, zPitchRatio)};
}

Vector3 vectorCrossProduct(const Vector3& a, const Vector3& b) {
  return Vector3{checkedFinite(a.y * b.z - a.z * b.y), checkedFinite(a.z * b.x - a.x * b.z),
                 checkedFinite(a.x * b.y - a.y * b.x)};
}

double vectorDotProduct(const Vector3& a, const Vector3& b) {
  return checkedFinite((a.x * b.x + a.y * b.y) + a.z * b.z);
}

double vectorLength(const Vector3& v) {
  // The check comes before the root: components of 1e200 have infinite squares, although the
  // length itself would fit in a double.
  return std::sqrt(vectorDotProduct(v, v));
}

std::vector<std::string> matrixRowLines(const AffineMatrix& m) {
  std::vector<std::string> lines;
  for (int r = 1; r <= 4; ++r) {
    std::string line = "Row=" + std::to_string(r) + " -> ";
    for (int c = 1; c <= 4; ++c)
      line += tavlo::doubleToText(m(r, c)) + " , ";
    lines.push_back(std::move(line));
  }
  return lines;
}

void matrixToString(const AffineMatrix& m) {
  // Asked first, so that no text is built for rows that would not be logged.
  if (!motion_log::developerEnabled()) return;
  for (const std::string& line : matrixRowLines(m))
    motion_log::developer(line);
}

}  // namespace geometry
}  // namespace korrin
