// The geometry functions as members of Utils, as scripts call them by name.
#include <gtest/gtest.h>

#include <array>

#include "library/foundation/utils.h"
#include "library/model/tests/motion_fixture.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace {

using tavlo::MemberKind;
using tavlo::Variant;

// Calls geometry functions through the member table of the library's Utils object, with points and
// arrays packed as variants. Results of one call feed the next, which shows that arrays survive
// the trip through a variant.
class GeometryMembersTest : public tavlo::testing::MotionTest {
 protected:
  // args is taken by non-const reference so that a member which changes a by-reference argument
  // leaves the new value with the caller.
  Variant call(std::string_view name, std::vector<Variant>& args) {
    return tavlo::invokeMember(*library().utils(), name, MemberKind::Method, args);
  }
};

TEST_F(GeometryMembersTest, PointMembers) {
  // In the XY plane, (1000, 0) lies 1000 counts from each of the three points.
  std::vector<Variant> three{Variant(point({0, 0, 5})), Variant(point({1000, 1000, 7})),
                             Variant(point({2000, 0, 9}))};
  auto center = call("getCenterOfThreePointCircle", three).toObjectOf<korrin::Node>();
  ASSERT_TRUE(center);
  EXPECT_EQ(center->axis(1), 1000);
  EXPECT_EQ(center->axis(3), 7);

  // The ratio comes back moved, as the argument is passed by reference.
  std::vector<Variant> ratio{Variant(0.5)};
  call("ASIN", ratio);
  EXPECT_EQ(ratio[0].toDouble(), 0.49999999);

  // The last three arguments are pitch ratios: 100 counts on Y times 2 measure 200.
  std::vector<Variant> distance{Variant(point({0, 0})), Variant(point({0, 100})), Variant(1.0),
                                Variant(2.0), Variant(1.0)};
  EXPECT_EQ(call("distanceBetweenNodes", distance).toDouble(), 200.0);

  std::vector<Variant> withNothing{Variant::nothing(), Variant(point({1}))};
  try {
    call("whichQuadrant", withNothing);
    // Reached only when no error is raised, which would otherwise pass unnoticed.
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), 91);
  }
}

TEST_F(GeometryMembersTest, ArrayMembers) {
  std::vector<Variant> four{Variant(int16_t{4})};
  Variant identity = call("getIdentityMatrix", four);
  std::vector<Variant> product{identity, identity};
  Variant result = call("multiplyMatrices", product);
  const std::array<int32_t, 2> at44{4, 4};
  EXPECT_EQ(result.array().at(at44).toDouble(), 1.0);

  std::vector<Variant> nodes{Variant(point({100, 0, 0})), Variant(point({0, 50, 0})), Variant(1.0),
                             Variant(2.0), Variant(1.0)};
  // The components have sizes 100 and 50 * 2 = 100, hence the length sqrt(20000).
  Variant v = call("vectorFromTwoNodes", nodes);
  std::vector<Variant> length{v};
  EXPECT_DOUBLE_EQ(call("vectorLength", length).toDouble(), std::sqrt(20000.0));
}

}  // namespace
