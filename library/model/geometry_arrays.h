// The vector and matrix functions on automation arrays of doubles, as scripts and late-bound
// callers reach them by name: arrays indexed from 0 whose element 0 is present and never read.
#pragma once

#include <cstdint>

#include "library/model/vector_math.h"
#include "platform/variant.h"

namespace korrin {

class Node;

namespace geometry_arrays {

// A new array (0..d, 0..d), zero with ones on the diagonal from (1, 1); a negative dimension is
// subscript out of range (9).
tavlo::Variant getIdentityMatrix(int16_t dimension);
// The affine product of two matrix arrays; the result is (0..n, 0..n) with n = upper bound of
// m1's rows minus the lower bound of m2's. An index an array lacks (also a result smaller than
// 4 x 4) is subscript out of range (9).
tavlo::Variant multiplyMatrices(const tavlo::Variant& m1, const tavlo::Variant& m2);
// A new array 0..d whose elements 1..d are 1.
tavlo::Variant getIdentityVector(int16_t dimension);
// A new array 0..8 holding the scaled vector from node1 to node2 in components 1..3.
tavlo::Variant vectorFromTwoNodes(const Node& node1, const Node& node2, double xPitchRatio,
                                  double yPitchRatio, double zPitchRatio);
// A new array over 0..(upper - lower) of a, holding the cross product in components 1..3.
tavlo::Variant vectorCrossProduct(const tavlo::Variant& a, const tavlo::Variant& b);
double vectorDotProduct(const tavlo::Variant& a, const tavlo::Variant& b);
double vectorLength(const tavlo::Variant& v);
// Logs rows and columns 1..n (n = upper - lower bound of the first index) at the developer
// level, only when that level passes the log's gate.
void matrixToString(const tavlo::Variant& m);

// Conversions between the library's typed forms and the arrays.
tavlo::Variant toArray(const AffineMatrix& m);
tavlo::Variant toArray(const Vector3& v);
AffineMatrix toMatrix(const tavlo::Variant& m);
Vector3 toVector(const tavlo::Variant& v);

}  // namespace geometry_arrays
}  // namespace korrin
