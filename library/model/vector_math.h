// Three-component vectors and 4 x 4 affine matrices in row-vector form, the arithmetic that the
// coordinate transformations and the path geometry rest on.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace korrin {

class Node;

// Components 1..3 of a geometry vector (x, y, z).
struct Vector3 {
  double x = 0;
  double y = 0;
  double z = 0;
  friend bool operator==(const Vector3&, const Vector3&) = default;
};

inline Vector3 operator+(const Vector3& a, const Vector3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(const Vector3& a, const Vector3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 operator*(const Vector3& v, double factor) {
  return {v.x * factor, v.y * factor, v.z * factor};
}

// An affine transformation in row-vector form: a point [x y z 1] times the matrix gives the
// transformed point. Rows and columns are numbered 1..4 as the library writes them; rows 1..3
// hold the linear part, row 4 the translation, column 4 is (0, 0, 0, 1).
class AffineMatrix {
 public:
  // The identity.
  AffineMatrix();

  double& operator()(int row, int column) { return cells_[index(row, column)]; }
  double operator()(int row, int column) const { return cells_[index(row, column)]; }

  friend bool operator==(const AffineMatrix&, const AffineMatrix&) = default;

 private:
  // Inline: the plane turns of the path geometry read cells for every corner.
  static size_t index(int row, int column) {
    if (row < 1 || row > 4 || column < 1 || column > 4) outOfRange();
    return static_cast<size_t>((row - 1) * 4 + (column - 1));
  }
  [[noreturn]] static void outOfRange();
  std::array<double, 16> cells_{};
};

// The library's geometry functions (published by name through Utils).
namespace geometry {

// The identity transformation.
AffineMatrix getIdentityMatrix();

// m1 x m2: transforming a point by the result equals transforming it by m1, then by m2. Column 4
// of either matrix is never read; the result's column 4 is (0, 0, 0, 1).
AffineMatrix multiplyMatrices(const AffineMatrix& m1, const AffineMatrix& m2);

// The vector from node1 to node2 over axes 1..3 of the current coordinate system, each axis
// difference (a 32-bit difference: overflow 6) scaled by its pitch ratio.
Vector3 vectorFromTwoNodes(const Node& node1, const Node& node2, double xPitchRatio,
                           double yPitchRatio, double zPitchRatio);

Vector3 vectorCrossProduct(const Vector3& a, const Vector3& b);
double vectorDotProduct(const Vector3& a, const Vector3& b);
double vectorLength(const Vector3& v);

// The row lines that matrixToString logs: "Row=r -> " and every element with " , ".
std::vector<std::string> matrixRowLines(const AffineMatrix& m);
// Logs the matrix's rows at the developer level, only when that level passes the log's gate.
void matrixToString(const AffineMatrix& m);

}  // namespace geometry
}  // namespace korrin
