// Node: defaults, axis arrays per coordinate system, text form, copies, comparison and the
// members that scripts reach by name.
#include "library/model/node.h"

#include <gtest/gtest.h>

#include "library/model/coordinate_system.h"
#include "library/model/tests/motion_fixture.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace {

using korrin::Node;
using korrin::USER_SYSTEM;
using korrin::WORLD_SYSTEM;
using tavlo::AutomationError;
using tavlo::Variant;

// Checks how Node keeps its values: eight axes in each of a world, a user and a temporary array,
// plus a length and an angle per coordinate system. The current accessors pick the array by the
// system set in the shared Coordinates object at the moment of the call, so the tests switch it
// with useSystem between writing and reading. The remaining tests cover which values a copy takes
// over, what equality looks at and how scripts call the members by name.
class NodeTest : public tavlo::testing::MotionTest {};

// Returns 0 when nothing was thrown, so an expected number of 9 or 91 also proves the failure.
int errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const AutomationError& e) {
    return e.number();
  }
  return 0;
}

TEST_F(NodeTest, NewNodeHoldsTheDefaults) {
  auto node = Node::create();
  EXPECT_EQ(node->key(), 0);
  EXPECT_EQ(node->orderNumber(), -1);
  EXPECT_EQ(node->name(), "");
  EXPECT_EQ(node->speed(), 10);
  EXPECT_EQ(node->acceleration(), 10);
  EXPECT_EQ(node->mode(), 0);
  // The same accessors read other storage in each system, so the defaults are checked in both.
  for (int16_t system : {WORLD_SYSTEM, USER_SYSTEM}) {
    useSystem(system);
    for (int16_t i = 1; i <= 8; ++i) {
      EXPECT_EQ(node->axis(i), 0);
      EXPECT_EQ(node->currentAxis(i), 0);
      EXPECT_EQ(node->tmpAxis(i), 0);
    }
    EXPECT_EQ(node->lengthToNode(), 0.0);
    EXPECT_EQ(node->angleAtNode(), 0.0);
  }
}

TEST_F(NodeTest, AnAxisIndexOutsideOneToEightFailsAndChangesNothing) {
  auto node = Node::create();
  // The values next to the valid range on both sides, a negative one and the largest 16-bit index.
  // The casts give the list one element type.
  for (int16_t index : {int16_t{0}, int16_t{9}, int16_t{-1}, int16_t{32767}}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(errorOf([&] { node->axis(index); }), 9);
    EXPECT_EQ(errorOf([&] { node->setAxis(index, 5); }), 9);
    EXPECT_EQ(errorOf([&] { node->currentAxis(index); }), 9);
    EXPECT_EQ(errorOf([&] { node->setCurrentAxis(index, 5); }), 9);
    EXPECT_EQ(errorOf([&] { node->tmpAxis(index); }), 9);
    EXPECT_EQ(errorOf([&] { node->setTmpAxis(index, 5); }), 9);
  }
  // Each refused write tried to store 5, so zeros in all three arrays show that none got through.
  // The text starts with a space because the name is empty.
  EXPECT_EQ(node->toString(), " world(0,0,0,0,0,0,0,0),user(0,0,0,0,0,0,0,0),tmp(0,0,0,0,0,0,0,0)");
}

TEST_F(NodeTest, CurrentAxisFollowsTheSharedSystemAtEveryAccess) {
  auto node = Node::create();
  node->setCurrentAxis(2, 500);
  // The world system is current at first, so the write shows up in axis(), which keeps reading the
  // world array whatever the system is.
  EXPECT_EQ(node->axis(2), 500);

  useSystem(USER_SYSTEM);
  node->setCurrentAxis(2, 700);
  EXPECT_EQ(node->axis(2), 500);
  EXPECT_EQ(node->currentAxis(2), 700);

  // Another system value reads 0 and stores nothing.
  useSystem(5);
  EXPECT_EQ(node->currentAxis(2), 0);
  node->setCurrentAxis(2, 900);
  node->setLengthToNode(3.0);
  EXPECT_EQ(node->lengthToNode(), 0.0);
  useSystem(WORLD_SYSTEM);
  // Both arrays still hold their own values, so the 900 written under the unknown system went to
  // neither.
  EXPECT_EQ(node->currentAxis(2), 500);
  useSystem(USER_SYSTEM);
  EXPECT_EQ(node->currentAxis(2), 700);
}

TEST_F(NodeTest, LengthAndAngleAreKeptPerSystem) {
  auto node = Node::create();
  useSystem(USER_SYSTEM);
  node->setLengthToNode(12.5);
  node->setAngleAtNode(1.5);
  useSystem(WORLD_SYSTEM);
  EXPECT_EQ(node->lengthToNode(), 0.0);
  EXPECT_EQ(node->angleAtNode(), 0.0);
  // Written to the world system while the user system already holds 12.5, which must survive.
  node->setLengthToNode(4.0);
  useSystem(USER_SYSTEM);
  EXPECT_EQ(node->lengthToNode(), 12.5);
  EXPECT_EQ(node->angleAtNode(), 1.5);
}

TEST_F(NodeTest, TextFormListsAllThreeArrays) {
  auto p1 = point({1, 2, 3}, "P1");
  EXPECT_EQ(p1->toString(), "P1 world(1,2,3,0,0,0,0,0),user(0,0,0,0,0,0,0,0),tmp(0,0,0,0,0,0,0,0)");
  auto full = Node::create();
  // Different signs and sizes for each array, so a mixed-up array or order would show in the text.
  for (int16_t i = 1; i <= 8; ++i) {
    full->setAxis(i, -i);
    full->setTmpAxis(i, 100 * i);
  }
  useSystem(USER_SYSTEM);
  // The user array is filled through the current accessor while its system is set. The largest
  // 32-bit value must be printed in full.
  full->setCurrentAxis(8, 2147483647);
  EXPECT_EQ(full->toString(),
            " world(-1,-2,-3,-4,-5,-6,-7,-8),user(0,0,0,0,0,0,0,2147483647),"
            "tmp(100,200,300,400,500,600,700,800)");
}

TEST_F(NodeTest, CloneCopiesAxesAndOptionallyNameLengthAndAngle) {
  struct Case {
    int16_t system;
    bool onlyAxisValue;
    std::string name;
    double length;
    double angle;
    // The expected user value of axis 1 in the copy: 40 if the user system was current during the
    // copy, otherwise 0.
    int32_t userAxis1;
  };
  const Case cases[] = {
      {WORLD_SYSTEM, true, "", 0.0, 0.0, 0},
      {WORLD_SYSTEM, false, "P1", 12.5, 0.75, 0},
      // With the user system current the copy gets the user values too.
      {USER_SYSTEM, true, "", 0.0, 0.0, 40},
      {USER_SYSTEM, false, "P1", 22.5, 1.25, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.system << " " << c.onlyAxisValue);
    // point() writes to the current system, and the source's first eight values belong in the
    // world array.
    useSystem(WORLD_SYSTEM);
    auto source = point({1, 2, 3, 4, 5, 6, 7, 8}, "P1");
    // From here to the temporary axis, values that differ from the defaults and that a copy must
    // not take over.
    source->setKey(7);
    source->setOrderNumber(3);
    source->setSpeed(20);
    source->setAcceleration(30);
    source->setMode(1);
    source->setTmpAxis(1, 99);
    source->setLengthToNode(12.5);
    source->setAngleAtNode(0.75);
    // The user system gets its own length and angle, so that the checks can tell which pair was
    // copied.
    useSystem(USER_SYSTEM);
    source->setCurrentAxis(1, 40);
    source->setLengthToNode(22.5);
    source->setAngleAtNode(1.25);

    useSystem(c.system);
    // The system current at this call decides which length and angle are copied, and whether the
    // user axes come along.
    auto copy = source->clone(c.onlyAxisValue);
    EXPECT_EQ(copy->name(), c.name);
    EXPECT_EQ(copy->lengthToNode(), c.length);
    EXPECT_EQ(copy->angleAtNode(), c.angle);
    EXPECT_EQ(copy->key(), 0);
    EXPECT_EQ(copy->orderNumber(), -1);
    EXPECT_EQ(copy->speed(), 10);
    EXPECT_EQ(copy->acceleration(), 10);
    EXPECT_EQ(copy->mode(), 0);
    EXPECT_EQ(copy->tmpAxis(1), 0);
    // The world axes are copied in all four cases, even when the user system is current.
    for (int16_t i = 1; i <= 8; ++i)
      EXPECT_EQ(copy->axis(i), i);
    // The other system's array, length and angle stay those of a new node.
    useSystem(USER_SYSTEM);
    EXPECT_EQ(copy->currentAxis(1), c.userAxis1);
    if (c.system == WORLD_SYSTEM) {
      EXPECT_EQ(copy->lengthToNode(), 0.0);
    }
    useSystem(WORLD_SYSTEM);
    // The source has a world length of 12.5, but a copy made under the user system does not
    // receive it.
    if (c.system == USER_SYSTEM) {
      EXPECT_EQ(copy->lengthToNode(), 0.0);
    }
  }
}

TEST_F(NodeTest, EqualsComparesTheWorldAxesOnly) {
  auto a = point({1, 2, 3, 4, 5, 6, 7, 8}, "A");
  auto b = point({1, 2, 3, 4, 5, 6, 7, 8}, "B");
  useSystem(USER_SYSTEM);
  // The user axes, the temporary axes, the key and the name all differ now, and the nodes still
  // count as equal.
  b->setCurrentAxis(1, 1000);
  b->setTmpAxis(2, 5);
  b->setKey(3);
  EXPECT_TRUE(a->equals(*b));
  // One different world axis, the last of the eight, is enough to make them unequal.
  b->setAxis(8, 9);
  EXPECT_FALSE(a->equals(*b));
}

TEST_F(NodeTest, ScriptsReachTheMembersByName) {
  auto node = Node::create();
  // A Let call takes the index first and the new value last.
  std::vector<Variant> let{Variant(int16_t{3}), Variant(int32_t{-42})};
  tavlo::invokeMember(*node, "axis", tavlo::MemberKind::Let, let);
  std::vector<Variant> index{Variant(int16_t{3})};
  // The member is found without regard to case, and the negative value comes back unchanged.
  EXPECT_EQ(tavlo::invokeMember(*node, "AXIS", tavlo::MemberKind::Get, index).toLong(), -42);
  std::vector<Variant> bad{Variant(int16_t{9})};
  // The range check applies to calls by name as well.
  EXPECT_EQ(errorOf([&] { tavlo::invokeMember(*node, "axis", tavlo::MemberKind::Get, bad); }), 9);

  tavlo::assignMember(*node, "name", Variant("P7"));
  tavlo::assignMember(*node, "orderNumber", Variant(int16_t{4}));
  EXPECT_EQ(tavlo::getMember(*node, "name").toString(), "P7");
  EXPECT_EQ(tavlo::getMember(*node, "orderNumber").toInteger(), 4);

  // clone without its argument keeps the name.
  auto copy = tavlo::getMember(*node, "clone").toObjectOf<Node>();
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name(), "P7");
  EXPECT_EQ(copy->axis(3), -42);

  std::vector<Variant> other{Variant(copy)};
  // The copy has the same world axes, so it equals its source.
  EXPECT_TRUE(tavlo::invokeMember(*node, "equals", tavlo::MemberKind::Method, other).toBool());
  // An argument that holds no object cannot be compared and fails instead of giving false.
  std::vector<Variant> nothing{Variant::nothing()};
  EXPECT_EQ(
      errorOf([&] { tavlo::invokeMember(*node, "equals", tavlo::MemberKind::Method, nothing); }),
      91);
}

}  // namespace
