// Vector and matrix functions on automation arrays; the arithmetic is that of the typed forms.
#include "library/model/geometry_arrays.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "library/model/motion_log.h"
#include "library/model/run_time_math.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"

namespace korrin::geometry_arrays {

namespace {

using tavlo::ArrayBound;
using tavlo::Variant;
using tavlo::VariantArray;
using tavlo::VarType;

[[noreturn]] void outOfRange() {
  throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
}

// Each bound is a lower bound and a count. A count of zero or less raises the subscript error
// before anything is allocated.
Variant newArray(std::vector<ArrayBound> bounds) {
  for (const ArrayBound& b : bounds) {
    if (b.count <= 0) outOfRange();
  }
  auto array = std::make_shared<VariantArray>(VarType::Double, std::move(bounds));
  return Variant(std::move(array));
}

// The result refers into the variant, which must outlive it.
const VariantArray& arrayOf(const Variant& value) {
  if (!value.isArray()) throw tavlo::AutomationError(tavlo::ErrorNumber::TypeMismatch);
  return value.array();
}

// Converts the element to Double, so arrays of other numeric types are accepted too.
double element(const VariantArray& a, int32_t i) {
  const std::array<int32_t, 1> index{i};
  return a.at(index).toDouble();
}

double element(const VariantArray& a, int32_t row, int32_t column) {
  const std::array<int32_t, 2> index{row, column};
  return a.at(index).toDouble();
}

void store(VariantArray& a, int32_t i, double value) {
  const std::array<int32_t, 1> index{i};
  a.at(index) = Variant(value);
}

// Stores a vector in components 1 to 3 of an array.
void store(VariantArray& a, const Vector3& v) {
  store(a, 1, v.x);
  store(a, 2, v.y);
  store(a, 3, v.z);
}

void store(VariantArray& a, int32_t row, int32_t column, double value) {
  const std::array<int32_t, 2> index{row, column};
  a.at(index) = Variant(value);
}

// An array without dimensions has no first bound to return, so it raises the subscript error.
const ArrayBound& firstBound(const VariantArray& a) {
  if (a.bounds().empty()) outOfRange();
  return a.bounds().front();
}

// Components 1..3 of a vector array.
Vector3 components(const VariantArray& a) {
  // Reads by the fixed subscripts 1 to 3, whatever the lower bound; an element 0 is ignored.
  return Vector3{element(a, 1), element(a, 2), element(a, 3)};
}

}  // namespace

// Dimension 4 gives subscripts 0 to 4 in both directions, with row and column 0 left unused so
// that callers can count from 1. Only the diagonal is stored; the rest relies on new elements
// being zero. Dimension -1 gives a count of 0 and raises the subscript error.
Variant getIdentityMatrix(int16_t dimension) {
  const int32_t count = static_cast<int32_t>(dimension) + 1;
  Variant result = newArray({{0, count}, {0, count}});
  VariantArray& a = result.mutableArray();
  for (int32_t i = 1; i <= dimension; ++i)
    store(a, i, i, 1.0);
  return result;
}

// Treats both arrays as affine matrices with the shift in row 4. The product goes into a new
// array, so the same array may be passed twice.
Variant multiplyMatrices(const Variant& m1, const Variant& m2) {
  const VariantArray& a = arrayOf(m1);
  const VariantArray& b = arrayOf(m2);
  // Sizes the result: two arrays with bounds 0 to 4 give n = 4 and again bounds 0 to 4.
  const int32_t n = firstBound(a).upper() - firstBound(b).lower;
  Variant result = newArray({{0, n + 1}, {0, n + 1}});
  VariantArray& r = result.mutableArray();
  for (int32_t i = 1; i <= 4; ++i) {
    for (int32_t j = 1; j <= 3; ++j) {
      double sum = element(a, i, 1) * element(b, 1, j) + element(a, i, 2) * element(b, 2, j) +
                   element(a, i, 3) * element(b, 3, j);
      // The fourth column of the first matrix is taken as 0, 0, 0, 1 and not read, so only row 4
      // receives the second shift. Shifts of 5 and 7 along X give 5 * 1 + 7 = 12 in element (4,
      // 1).
      if (i == 4) sum += element(b, 4, j);
      store(r, i, j, checkedFinite(sum));
    }
  }
  // The loop fills columns 1 to 3 only; the fixed fourth column keeps the result affine.
  store(r, 1, 4, 0.0);
  store(r, 2, 4, 0.0);
  store(r, 3, 4, 0.0);
  store(r, 4, 4, 1.0);
  return result;
}

// Sets elements 1 to dimension to one. Element 0 is not set.
Variant getIdentityVector(int16_t dimension) {
  Variant result = newArray({{0, static_cast<int32_t>(dimension) + 1}});
  VariantArray& a = result.mutableArray();
  for (int32_t i = 1; i <= dimension; ++i)
    store(a, i, 1.0);
  return result;
}

Variant vectorFromTwoNodes(const Node& node1, const Node& node2, double xPitchRatio,
                           double yPitchRatio, double zPitchRatio) {
  const Vector3 v =
      geometry::vectorFromTwoNodes(node1, node2, xPitchRatio, yPitchRatio, zPitchRatio);
  // Subscripts run from 0 to 8, but only 1 to 3 receive the vector.
  Variant result = newArray({{0, 9}});
  VariantArray& a = result.mutableArray();
  store(a, v);
  return result;
}

Variant vectorCrossProduct(const Variant& a, const Variant& b) {
  const VariantArray& va = arrayOf(a);
  const VariantArray& vb = arrayOf(b);
  // The first operand alone decides the size of the result: bounds 0 to 3 give n = 3 and again 0
  // to 3.
  const int32_t n = firstBound(va).upper() - firstBound(va).lower;
  const Vector3 cross = geometry::vectorCrossProduct(components(va), components(vb));
  Variant result = newArray({{0, n + 1}});
  VariantArray& r = result.mutableArray();
  store(r, cross);
  return result;
}

// Elements beyond 3 do not count, even in longer arrays.
double vectorDotProduct(const Variant& a, const Variant& b) {
  return geometry::vectorDotProduct(components(arrayOf(a)), components(arrayOf(b)));
}

// The root of the vector's product with itself: (3, 4, 0) gives the root of 25, which is 5.
double vectorLength(const Variant& v) {
  return std::sqrt(vectorDotProduct(v, v));
}

void matrixToString(const Variant& m) {
  // Checked before the argument, so a value that is not an array raises its error only while
  // developer logging is on.
  if (!motion_log::developerEnabled()) return;
  const VariantArray& a = arrayOf(m);
  // The first dimension serves for rows and columns alike, so the matrix must be square. Bounds 0
  // to 4 give 4, and row and column 0 are not logged.
  const int16_t n = tavlo::toInt16(firstBound(a).upper() - firstBound(a).lower);
  for (int16_t r = 1; r <= n; ++r) {
    std::string line = "Row=" + std::to_string(r) + " -> ";
    for (int16_t c = 1; c <= n; ++c)
      line += tavlo::doubleToText(element(a, r, c)) + " , ";
    motion_log::developer(line);
  }
}

Variant toArray(const AffineMatrix& m) {
  // Used for its size, 0 to 4 both ways; the loop then overwrites all of rows and columns 1 to 4.
  Variant result = getIdentityMatrix(4);
  VariantArray& a = result.mutableArray();
  for (int32_t r = 1; r <= 4; ++r) {
    for (int32_t c = 1; c <= 4; ++c)
      store(a, r, c, m(r, c));
  }
  return result;
}

Variant toArray(const Vector3& v) {
  Variant result = newArray({{0, 4}});
  VariantArray& a = result.mutableArray();
  store(a, v);
  return result;
}

// Copies the fourth column as it stands, unlike multiplyMatrices, which assumes its values.
AffineMatrix toMatrix(const Variant& m) {
  const VariantArray& a = arrayOf(m);
  AffineMatrix result;
  for (int32_t r = 1; r <= 4; ++r) {
    for (int32_t c = 1; c <= 4; ++c)
      result(r, c) = element(a, r, c);
  }
  return result;
}

Vector3 toVector(const Variant& v) {
  return components(arrayOf(v));
}

}  // namespace korrin::geometry_arrays
