// Vectors and affine matrices, typed and as automation arrays, against hand-computed values.
#include "library/model/vector_math.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "library/foundation/log.h"
#include "library/model/geometry_arrays.h"
#include "library/model/tests/motion_fixture.h"
#include "platform/automation_error.h"

namespace {

using korrin::AffineMatrix;
using korrin::Vector3;
using tavlo::Variant;
namespace geometry = korrin::geometry;
namespace arrays = korrin::geometry_arrays;

// Checks the vector and matrix arithmetic in its typed form and in its form as automation arrays.
// Small builders make matrices with a single feature, a translation or a scale, so that each
// expected product can be followed by hand. The array tests convert between the forms with
// toArray, toMatrix and toVector and compare array results with typed ones. The arrays count from
// 0 while the geometry uses elements from 1, and several checks pin down what the extra elements
// hold.
class VectorMathTest : public tavlo::testing::MotionTest {};

// Gives the number of the AutomationError that body throws, or 0 when it throws none.
int errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const tavlo::AutomationError& e) {
    return e.number();
  }
  return 0;
}

// Starts from the identity that the constructor sets, so the result is a pure translation.
AffineMatrix withRow4(double x, double y, double z) {
  AffineMatrix m;
  m(4, 1) = x;
  m(4, 2) = y;
  m(4, 3) = z;
  return m;
}

// Cell (4, 4) keeps its 1 from the constructor, so the result is a pure scale about the origin.
AffineMatrix diagonal(double x, double y, double z) {
  AffineMatrix m;
  m(1, 1) = x;
  m(2, 2) = y;
  m(3, 3) = z;
  return m;
}

// The index needs one entry for each dimension of the array, hence one overload for vectors and
// one for matrices.
double arrayElement(const Variant& a, int32_t i) {
  const std::array<int32_t, 1> index{i};
  return a.array().at(index).toDouble();
}

double arrayElement(const Variant& a, int32_t r, int32_t c) {
  const std::array<int32_t, 2> index{r, c};
  return a.array().at(index).toDouble();
}

TEST_F(VectorMathTest, ProductsOfTranslationAndScaleFollowTheOrderOfTheirSteps) {
  struct Case {
    AffineMatrix m1, m2;
    std::array<double, 3> diagonal;
    std::array<double, 3> row4;
  };
  const Case cases[] = {
      // Translate, then scale: the translation is scaled too.
      {withRow4(1, 2, 3), diagonal(2, 2, 2), {2, 2, 2}, {2, 4, 6}},
      // Scale, then translate.
      {diagonal(2, 2, 2), withRow4(1, 2, 3), {2, 2, 2}, {1, 2, 3}},
      {geometry::getIdentityMatrix(), withRow4(-5, 0.5, 7), {1, 1, 1}, {-5, 0.5, 7}},
  };
  for (const Case& c : cases) {
    const AffineMatrix r = geometry::multiplyMatrices(c.m1, c.m2);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(r(i, i), c.diagonal[i - 1]);
      EXPECT_EQ(r(4, i), c.row4[i - 1]);
      EXPECT_EQ(r(i, 4), 0.0);
    }
    EXPECT_EQ(r(4, 4), 1.0);
  }
}

TEST_F(VectorMathTest, ProductOfTwoRotationsIsHandComputed) {
  // 90 degrees about Z (x' = -y, y' = x), then a translation row and a scale of column 1.
  AffineMatrix rz;
  // In row-vector form row 1 says where the X axis goes: (1, 0, 0) becomes (0, 1, 0).
  rz(1, 1) = 0, rz(1, 2) = 1, rz(2, 1) = -1, rz(2, 2) = 0;
  AffineMatrix m2 = diagonal(3, 1, 1);
  m2(4, 1) = 10;
  const AffineMatrix r = geometry::multiplyMatrices(rz, m2);
  EXPECT_EQ(r(1, 1), 0);
  EXPECT_EQ(r(1, 2), 1);
  // Row 2 of the rotation times column 1 of the scale: -1 * 3 = -3. The reverse order would leave
  // -1 here.
  EXPECT_EQ(r(2, 1), -3);
  EXPECT_EQ(r(2, 2), 0);
  EXPECT_EQ(r(4, 1), 10);
  EXPECT_EQ(r(4, 2), 0);
}

TEST_F(VectorMathTest, ColumnFourOfTheFactorsIsNeverRead) {
  AffineMatrix m1 = withRow4(1, 2, 3);
  AffineMatrix m2 = diagonal(2, 2, 2);
  // Taken before the cells are disturbed. A full product would afterwards give 5 in cell (1, 4)
  // and 2 * 5 + 9 = 19 in cell (4, 4).
  const AffineMatrix plain = geometry::multiplyMatrices(m1, m2);
  m1(1, 4) = 5;
  m2(2, 4) = 5;
  m1(4, 4) = 9;
  EXPECT_EQ(geometry::multiplyMatrices(m1, m2), plain);
}

TEST_F(VectorMathTest, VectorFunctions) {
  EXPECT_EQ(geometry::vectorCrossProduct({1, 0, 0}, {0, 1, 0}), (Vector3{0, 0, 1}));
  EXPECT_EQ(geometry::vectorCrossProduct({0, 1, 0}, {1, 0, 0}), (Vector3{0, 0, -1}));
  // The components are 2 * 6 - 3 * 5 = -3, 3 * 4 - 1 * 6 = 6 and 1 * 5 - 2 * 4 = -3.
  EXPECT_EQ(geometry::vectorCrossProduct({1, 2, 3}, {4, 5, 6}), (Vector3{-3, 6, -3}));
  EXPECT_EQ(geometry::vectorDotProduct({1, 2, 3}, {4, -5, 6}), 12.0);
  EXPECT_EQ(geometry::vectorLength({3, 4, 0}), 5.0);
  EXPECT_EQ(geometry::vectorLength({0, 0, 0}), 0.0);
}

TEST_F(VectorMathTest, VectorFromTwoNodesScalesTheCurrentSystemsDifferences) {
  auto a = point({100, 0, 0});
  auto b = point({0, 50, 0});
  // The start is subtracted from the end before scaling: (0 - 100) * 1 = -100 and (50 - 0) * 2 =
  // 100.
  EXPECT_EQ(geometry::vectorFromTwoNodes(*a, *b, 1, 2, 1), (Vector3{-100, 100, 0}));
  useSystem(korrin::USER_SYSTEM);
  // After the switch the earlier X and Y values no longer count. Only this Z remains: (0 - 10) *
  // 0.5 = -5.
  a->setCurrentAxis(3, 10);
  EXPECT_EQ(geometry::vectorFromTwoNodes(*a, *b, 1, 2, 0.5), (Vector3{0, 0, -5}));

  auto low = point({-2147483647 - 1});
  auto high = point({2147483647});
  // The X difference is 4294967295, beyond the 32-bit range.
  EXPECT_EQ(errorOf([&] { geometry::vectorFromTwoNodes(*low, *high, 1, 1, 1); }), 6);
}

TEST_F(VectorMathTest, MatrixRowsAreLoggedForTheDeveloperOnly) {
  geometry::matrixToString(geometry::getIdentityMatrix());
  const auto rows = textsAt(korrin::LogLevel::DEVELOPER);
  ASSERT_EQ(rows.size(), 4u);
  // The separator follows the last element too, so each row ends in a comma and a space.
  EXPECT_EQ(rows[0], "Row=1 -> 1 , 0 , 0 , 0 , ");
  EXPECT_EQ(rows[3], "Row=4 -> 0 , 0 , 0 , 1 , ");
  clearLines();
  geometry::matrixToString(withRow4(0.5, -2.25, 1e-20));
  EXPECT_EQ(textsAt(korrin::LogLevel::DEVELOPER)[3], "Row=4 -> 0.5 , -2.25 , 1E-20 , 1 , ");

  clearLines();
  // For an operator neither form may log anything. The lines are cleared first, so that the check
  // for an empty log sees these two calls only.
  loginAsOperator();
  geometry::matrixToString(geometry::getIdentityMatrix());
  arrays::matrixToString(arrays::getIdentityMatrix(4));
  EXPECT_TRUE(lines().empty());
}

TEST_F(VectorMathTest, ArrayFormsKeepTheirBoundsAndSizeRules) {
  // Dimension 0: one element holding 0.
  const Variant zero = arrays::getIdentityMatrix(0);
  EXPECT_EQ(zero.array().size(), 1u);
  EXPECT_EQ(arrayElement(zero, 0, 0), 0.0);
  EXPECT_EQ(errorOf([] { arrays::getIdentityMatrix(-1); }), 9);

  const Variant identity = arrays::getIdentityMatrix(4);
  // Dimension 4 gives indexes 0..4. Row and column 0 are extra and hold zeros, and the ones on the
  // diagonal start at index 1.
  EXPECT_EQ(identity.array().bounds()[0].upper(), 4);
  EXPECT_EQ(arrayElement(identity, 0, 0), 0.0);
  EXPECT_EQ(arrayElement(identity, 3, 3), 1.0);
  EXPECT_EQ(arrayElement(identity, 3, 4), 0.0);

  // Unlike the matrix, this has a single dimension, with indexes 0..3 and therefore four elements.
  const Variant vector = arrays::getIdentityVector(3);
  ASSERT_EQ(vector.array().size(), 4u);
  EXPECT_EQ(arrayElement(vector, 0), 0.0);
  EXPECT_EQ(arrayElement(vector, 3), 1.0);

  // Translation then scale, as arrays.
  const Variant t = arrays::toArray(withRow4(1, 2, 3));
  const Variant s = arrays::toArray(diagonal(2, 2, 2));
  const Variant ts = arrays::multiplyMatrices(t, s);
  EXPECT_EQ(arrays::toMatrix(ts), geometry::multiplyMatrices(withRow4(1, 2, 3), diagonal(2, 2, 2)));
  // A 3 x 3 operand makes the result too small for the fixed form.
  EXPECT_EQ(errorOf([] {
              arrays::multiplyMatrices(arrays::getIdentityMatrix(3), arrays::getIdentityMatrix(4));
            }),
            9);
  // A plain number in place of an array is a type mismatch, error 13, not a subscript error.
  EXPECT_EQ(errorOf([] { arrays::multiplyMatrices(Variant(1.0), arrays::getIdentityMatrix(4)); }),
            13);

  // Cross product of arrays 0..8 is an array 0..8.
  auto a = point({0, 0, 0});
  auto b = point({1, 0, 0});
  auto c = point({0, 1, 0});
  const Variant x = arrays::vectorFromTwoNodes(*a, *b, 1, 1, 1);
  const Variant y = arrays::vectorFromTwoNodes(*a, *c, 1, 1, 1);
  const Variant z = arrays::vectorCrossProduct(x, y);
  // The upper bound stays 8 although only elements 1..3 carry the product.
  EXPECT_EQ(z.array().bounds()[0].upper(), 8);
  EXPECT_EQ(arrays::toVector(z), (Vector3{0, 0, 1}));
  for (int32_t i : {0, 4, 8})
    EXPECT_EQ(arrayElement(z, i), 0.0);

  // Elements 0 and 4..8 play no part in a length.
  Variant v = arrays::vectorFromTwoNodes(*a, *point({3, 4, 0}), 1, 1, 1);
  const std::array<int32_t, 1> i0{0}, i5{5};
  // If elements 0 and 5 counted, the length would be about 141.5 instead of 5.
  v.mutableArray().at(i0) = Variant(100.0);
  v.mutableArray().at(i5) = Variant(100.0);
  EXPECT_EQ(arrays::vectorLength(v), 5.0);
  // A vector of dimension 2 ends at index 2, so reading its third component raises 9.
  EXPECT_EQ(errorOf([] { arrays::vectorLength(arrays::getIdentityVector(2)); }), 9);
}

}  // namespace
