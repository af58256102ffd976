// NodePath: lengths and angles (incremental and full), bounds, ends and radius, the dirty flag,
// the time step, copies, text forms and the appended chain.
#include "library/model/node_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/path_members.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/log.h"
#include "library/model/point_geometry.h"
#include "library/model/tests/motion_fixture.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"

namespace {

using korrin::kPi;
using korrin::Node;
using korrin::NodePath;
using korrin::USER_SYSTEM;
using korrin::WORLD_SYSTEM;
using tavlo::Variant;

// Drives NodePath through a fresh library per test: points come from point() and path(), go in
// through addNode, and the results are read back from the path and from the points themselves.
// Lengths and angles are stored in the points for each coordinate system, so a test that switches
// the system reads other values from the same objects. The small helpers below turn a thrown
// AutomationError into its number and gather the per-point values into vectors. Later tests bind a
// fake engine host, chain paths, call members by name as scripts do and follow the revision
// number.
class NodePathTest : public tavlo::testing::MotionTest {};

// Gives 0 when the body ends normally, so comparing with a nonzero number also proves that
// something was thrown. Exceptions of another type pass through and fail the test.
int errorOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const tavlo::AutomationError& e) {
    return e.number();
  }
  return 0;
}

// Points are numbered from 1. The lengths are running totals from the first point, read for the
// system that is current at the time of the call: two steps of 1000 give 0, 1000, 2000.
std::vector<double> lengths(const NodePath& p) {
  std::vector<double> result;
  for (int32_t i = 1; i <= p.count(); ++i)
    result.push_back(p.nodeAt(i)->lengthToNode());
  return result;
}

// Reads the angles in the same order as lengths(), so that index i means the same point in both
// vectors.
std::vector<double> angles(const NodePath& p) {
  std::vector<double> result;
  for (int32_t i = 1; i <= p.count(); ++i)
    result.push_back(p.nodeAt(i)->angleAtNode());
  return result;
}

TEST_F(NodePathTest, NewPathHoldsTheDefaults) {
  auto p = NodePath::create();
  EXPECT_EQ(p->count(), 0);
  EXPECT_EQ(p->size(), 0);
  EXPECT_EQ(p->pathType(), korrin::LINEAR_PATH);
  EXPECT_EQ(p->key(), 0);
  EXPECT_EQ(p->name(), "");
  EXPECT_FALSE(p->dirty());
  EXPECT_EQ(p->timeDelta(), 128);
  // 128 samples at 0.00024576 seconds each make 0.03145728.
  EXPECT_EQ(p->timeDeltaSeconds(), 0.03145728);
  EXPECT_EQ(p->effectiveLength(), 0.0);
  // With no points the minimum keeps its high start value and the maximum stays 0, so a minimum
  // above the maximum marks an empty path.
  EXPECT_EQ(p->getMinX(), 99999999);
  EXPECT_EQ(p->getMaxX(), 0);
  EXPECT_EQ(p->nextPath(), nullptr);
  EXPECT_EQ(p->getObject(), nullptr);
  EXPECT_EQ(p->toString(), "[nodes=0]\r\n");
  // No setter was called here: creating the path already logs the time step.
  EXPECT_TRUE(logged("Timedelta for coordinated motion (128) samples in seconds = 0.03145728",
                     korrin::LogLevel::DEVELOPER));
}

TEST_F(NodePathTest, TimeStepInSeconds) {
  auto p = NodePath::create();
  // Doubling the samples doubles the seconds, and 0 samples give 0 seconds. The results are
  // compared exactly, so the conversion may not drift in its last digits.
  const std::pair<int16_t, double> steps[] = {{256, 0.06291456}, {512, 0.12582912}, {0, 0}};
  for (const auto& [samples, seconds] : steps) {
    p->setTimeDelta(samples);
    EXPECT_EQ(p->timeDeltaSeconds(), seconds);
  }
  EXPECT_TRUE(logged("Timedelta for coordinated motion (256) samples in seconds = 0.06291456",
                     korrin::LogLevel::DEVELOPER));
}

// Each case is measured twice, once point by point through addNode and once in a single full pass,
// and both must give the same table values.
TEST_F(NodePathTest, LengthsAndAngles) {
  struct Case {
    const char* name;
    std::vector<std::array<int32_t, 3>> points;
    std::array<double, 3> ratios;
    std::vector<double> lengths;
    std::vector<double> angles;
  };
  const double quarter = kPi / 2 - 1e-8;  // acos of 0 after the 1e-8 move
  // Steps are scaled by the axis ratio relative to axis 1. In "ratio", 100 on axis 2 counts 100 *
  // 20 / 10 = 200. In "ratio z", 100 on axis 3 counts 100 * 2 / 4 = 50 and the way back by 50 adds
  // 25, which makes 75. Angles lie between the two neighbouring segments: pi when going straight
  // on, 0 when turning back, and 0 at both ends. A repeated point has a segment without length,
  // and its angle is 0 too.
  const Case cases[] = {
      {"straight",
       {{0, 0, 0}, {1000, 0, 0}, {2000, 0, 0}},
       {1, 1, 1},
       {0, 1000, 2000},
       {0, kPi, 0}},
      {"corner",
       {{0, 0, 0}, {1000, 0, 0}, {1000, 1000, 0}},
       {1, 1, 1},
       {0, 1000, 2000},
       {0, quarter, 0}},
      {"turn back", {{0, 0, 0}, {1000, 0, 0}, {0, 0, 0}}, {1, 1, 1}, {0, 1000, 2000}, {0, 0, 0}},
      {"ratio", {{0, 0, 0}, {0, 100, 0}}, {10, 20, 10}, {0, 200}, {0, 0}},
      {"ratio z", {{0, 0, 0}, {0, 0, 100}, {0, 0, 50}}, {4, 4, 2}, {0, 50, 75}, {0, 0, 0}},
      {"repeated", {{5, 5, 5}, {5, 5, 5}, {5, 5, 15}}, {1, 1, 1}, {0, 0, 10}, {0, 0, 0}},
      {"single", {{7, 7, 7}}, {1, 1, 1}, {0}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The ratios must be in place before the first addNode, because points are measured as they
    // are added.
    setPitchRatios(c.ratios[0], c.ratios[1], c.ratios[2]);
    auto incremental = NodePath::create();
    for (const auto& v : c.points)
      incremental->addNode(point({v[0], v[1], v[2]}));
    // The same points recomputed in one full pass give the same values.
    auto full = NodePath::create();
    // Adding straight to the list bypasses addNode, so nothing is measured until calculateLength
    // runs. The points are new objects, as those of the first path already carry their results.
    for (const auto& v : c.points)
      full->nodes()->add(Variant(point({v[0], v[1], v[2]})));
    full->calculateLength(true);
    for (const NodePath* p : {incremental.get(), full.get()}) {
      const auto l = lengths(*p);
      const auto a = angles(*p);
      // Stops this test on a wrong count, before the loop indexes the expected values.
      ASSERT_EQ(l.size(), c.lengths.size());
      for (size_t i = 0; i < l.size(); ++i) {
        EXPECT_DOUBLE_EQ(l[i], c.lengths[i]) << i;
        // The tolerance is much finer than the 1e-8 move, so a corner angle computed without that
        // move would fail here.
        EXPECT_NEAR(a[i], c.angles[i], 1e-12) << i;
      }
      // The length of the whole path is the running total at its last point.
      EXPECT_DOUBLE_EQ(p->effectiveLength(), c.lengths.back());
    }
  }
}

TEST_F(NodePathTest, InsertionAndRemovalRecomputeTheWholePath) {
  auto a = point({0, 0, 0});
  auto b = point({1000, 0, 0});
  auto c = point({1000, 1000, 0});
  // removeNode is given only the point and finds the entry by the point's key, so these numbers
  // have to match the text keys passed to addNode below.
  a->setKey(1), b->setKey(2), c->setKey(3);
  auto p = NodePath::create();
  p->addNode(a, "1");
  p->addNode(c, "3");
  // Without the corner the path is the diagonal: the root of 1000 * 1000 + 1000 * 1000, about
  // 1414.2.
  EXPECT_EQ(p->effectiveLength(), std::sqrt(2e6));
  // The last argument names the entry to insert before. The point goes between "1" and "3", and
  // the length becomes 1000 + 1000 = 2000.
  p->addNode(b, "2", "3");
  EXPECT_EQ(p->nodeAt(2), b);
  EXPECT_EQ(p->effectiveLength(), 2000);
  // The tolerance of 1e-7 leaves room for the 1e-8 move of the cosine.
  EXPECT_NEAR(b->angleAtNode(), kPi / 2, 1e-7);

  // A duplicate key or an absent anchor leaves points and lengths unchanged.
  EXPECT_EQ(errorOf([&] { p->addNode(point({5, 5, 5}), "2"); }), 457);
  EXPECT_EQ(errorOf([&] { p->addNode(point({5, 5, 5}), "9", "8"); }), 5);
  EXPECT_EQ(p->count(), 3);
  EXPECT_EQ(p->effectiveLength(), 2000);

  // Taking the corner out must measure the remaining segment again, which brings back the
  // diagonal.
  p->removeNode(*b);
  EXPECT_EQ(p->count(), 2);
  EXPECT_EQ(p->effectiveLength(), std::sqrt(2e6));
  EXPECT_EQ(c->angleAtNode(), 0.0);
  // Keys are matched without regard to case; an absent key is an invalid argument.
  auto named = point({1}, "x");
  named->setKey(44);
  EXPECT_EQ(errorOf([&] { p->removeNode(*named); }), 5);
  EXPECT_EQ(errorOf([&] { p->addNode(nullptr); }), 91);
}

TEST_F(NodePathTest, LengthsFollowTheCurrentSystem) {
  auto p = NodePath::create();
  auto a = point({0, 0, 0});
  auto b = point({300, 400, 0});
  useSystem(USER_SYSTEM);
  // The points were built while the world system was current, so their user axes are still 0. Only
  // axis 1 of b is set here, which makes the user distance 600.
  b->setCurrentAxis(1, 600);
  p->addNode(a);
  p->addNode(b);
  EXPECT_EQ(p->effectiveLength(), 600);
  useSystem(WORLD_SYSTEM);
  // The world values were not computed while the user system was current.
  EXPECT_EQ(p->effectiveLength(), 0);
  p->calculateLength();
  // In the world system the distance is the root of 300 * 300 + 400 * 400, which is 500.
  EXPECT_EQ(p->effectiveLength(), 500);
  EXPECT_EQ(b->lengthToNode(), 500);
  useSystem(USER_SYSTEM);
  // Measuring in the world system left the user result as it was.
  EXPECT_EQ(b->lengthToNode(), 600);
}

TEST_F(NodePathTest, ALengthFaultIsLoggedAndLeavesTheValuesBeforeIt) {
  auto p = NodePath::create();
  // The name is set before the points because the fault is logged during addNode and the line
  // contains the name.
  p->setName("Broken");
  p->addNode(point({0}));
  p->addNode(point({100}));
  // The smallest 32-bit value, written as a subtraction because 2147483648 does not fit a 32-bit
  // int before the sign is applied. The step from 100 down to it leaves the 32-bit range and
  // causes the overflow.
  p->addNode(point({-2147483647 - 1}));
  EXPECT_TRUE(
      logged("Got error calculating length/angle array for points on the path Broken -> "
             "Overflow",
             korrin::LogLevel::Error));
  // addNode does not throw on such a fault: the point stays in the list, and the path keeps the
  // length of 100 reached at the second point.
  EXPECT_EQ(p->count(), 3);
  EXPECT_EQ(p->nodeAt(2)->lengthToNode(), 100);
  EXPECT_EQ(p->effectiveLength(), 100);
}

TEST_F(NodePathTest, BoundsAreSeededFromTheFirstPoint) {
  // All x and y values are negative, so a maximum that started from 0 would wrongly read 0 instead
  // of -100.
  auto p = path({point({-500, -500, 10}), point({-100, -100, 20}), point({-300, -800, 15})});
  EXPECT_EQ(p->getMinX(), -500);
  EXPECT_EQ(p->getMaxX(), -100);
  EXPECT_EQ(p->getMinY(), -800);
  EXPECT_EQ(p->getMaxY(), -100);
  EXPECT_EQ(p->getMinZ(), 10);
  EXPECT_EQ(p->getMaxZ(), 20);
  // This x lies above the 99999999 that an empty path reports, so a minimum started from that
  // value would be wrong.
  auto high = path({point({200000000, 0, 0})});
  EXPECT_EQ(high->getMinX(), 200000000);
  EXPECT_EQ(high->getMaxX(), 200000000);
}

TEST_F(NodePathTest, EndsAndRadiusByPathType) {
  auto first = point({0, 0}), last = point({5, 5});
  auto linear = path({first, point({1, 1}), last});
  EXPECT_EQ(linear->getBeginningNode(), first);
  EXPECT_EQ(linear->getEndNode(), last);
  EXPECT_EQ(linear->getEndNode(true), last);
  // A linear path answers with this fixed large number instead of a measured radius.
  EXPECT_EQ(linear->getRadius(), 999999999999.0);
  EXPECT_EQ(NodePath::create()->getBeginningNode(), nullptr);
  EXPECT_EQ(NodePath::create()->getEndNode(), nullptr);

  auto end = point({0, 2000}, "end");
  // In an arc the points are found by their names, not by position: the center comes first in the
  // list, yet the beginning is "start".
  auto arc = path({point({0, 0}, "center"), point({1000, 0}, "start"), end});
  arc->setPathType(korrin::ARC_PATH);
  EXPECT_EQ(arc->getBeginningNode()->name(), "start");
  EXPECT_EQ(arc->getEndNode(false), end);
  // With true the end is moved onto the circle. The start is 1000 from the center, so (0, 2000) is
  // pulled along its direction to (0, 1000). The result is another node than the one in the path.
  auto adjusted = arc->getEndNode(true);
  EXPECT_NE(adjusted, end);
  EXPECT_EQ(adjusted->currentAxis(1), 0);
  EXPECT_EQ(adjusted->currentAxis(2), 1000);
  EXPECT_EQ(arc->getRadius(), 1000);
  setPitchRatios(1, 1, 1);
  // Unlike the keys, point names are matched with regard to case: "end" exists but "END" is not
  // found.
  EXPECT_EQ(arc->getNodeByName("END"), nullptr);

  auto incomplete = path({point({1000, 0}, "start")});
  incomplete->setPathType(korrin::ARC_PATH);
  // A missing end point reads as null, but the radius and the adjusted end cannot be worked out
  // without the center and fail with 91.
  EXPECT_EQ(incomplete->getEndNode(false), nullptr);
  EXPECT_EQ(errorOf([&] { incomplete->getRadius(); }), 91);
  EXPECT_EQ(errorOf([&] { incomplete->getEndNode(true); }), 91);

  // The same three points remain in the path. The type alone decides that there is no beginning,
  // no end and a radius of 0.
  linear->setPathType(korrin::INDEPENDENT_PATH);
  EXPECT_EQ(linear->getBeginningNode(), nullptr);
  EXPECT_EQ(linear->getEndNode(), nullptr);
  EXPECT_EQ(linear->getRadius(), 0);
}

// An engine host offering the path interface, and a link that hands out a host.
class FakeHost : public tavlo::Dispatch, public dri::PathMembers {
 public:
  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info("FakeHost");
    return info;
  }
};

// Carries getObject in its member table because init asks for that member by name. The host is any
// Dispatch object, so a test can also hand out one that init must refuse.
class FakeLink : public tavlo::Dispatch {
 public:
  explicit FakeLink(std::shared_ptr<tavlo::Dispatch> host) : host_(std::move(host)) {}
  std::shared_ptr<tavlo::Dispatch> getObject() const { return host_; }
  const tavlo::ClassInfo& classInfo() const override {
    // Built on first use and shared by all links. It describes only the class, while the host
    // belongs to each object.
    static const tavlo::ClassInfo info =
        tavlo::ClassBuilder<FakeLink>("FakeLink").method("getObject", &FakeLink::getObject).build();
    return info;
  }

 private:
  std::shared_ptr<tavlo::Dispatch> host_;
};

TEST_F(NodePathTest, InitBindsTheEnginePathInterfaceOfTheLinksHost) {
  auto host = std::make_shared<FakeHost>();
  auto p = NodePath::create();
  p->addNode(point({1}));
  p->init(std::make_shared<FakeLink>(host));
  // addNode had marked the path dirty, and init cleared the mark.
  EXPECT_FALSE(p->dirty());
  EXPECT_EQ(p->getObject(), host);
  ASSERT_NE(p->enginePath(), nullptr);
  // Written through the path's binding and read from the host, which shows that both are the same
  // object and not a copy.
  p->enginePath()->setTimeDelta(128);
  EXPECT_EQ(host->timeDelta(), 128);

  // A host without the path interface is refused and the binding stays.
  auto other = NodePath::create();
  // The link hands out a NodePath, which is an object but does not offer the engine's path
  // interface.
  EXPECT_EQ(errorOf([&] {
              other->init(std::make_shared<FakeLink>(Variant(NodePath::create()).toObject()));
            }),
            13);
  EXPECT_EQ(other->enginePath(), nullptr);
  // A link without getObject.
  EXPECT_EQ(errorOf([&] { other->init(Node::create()); }), 438);
}

TEST_F(NodePathTest, DirtyFlag) {
  auto p = NodePath::create();
  p->addNode(point({1}));
  EXPECT_TRUE(p->dirty());
  // A null link is accepted and still clears the flag.
  p->init(nullptr);
  EXPECT_FALSE(p->dirty());
  // Measuring sets the flag even though no point was changed.
  p->calculateLength(false);
  EXPECT_TRUE(p->dirty());
  p->setDirty(false);
  EXPECT_FALSE(p->dirty());
}

TEST_F(NodePathTest, CloneCopiesPointsNameAndTypeButNotKeyOrChain) {
  auto original = path({point({0, 0}, "A"), point({3, 4}, "B")});
  original->setKey(12);
  original->setName("Original");
  original->setPathType(korrin::ARC_PATH);
  original->setNextPath(NodePath::create());
  original->setTimeDelta(256);
  auto copy = original->clone();
  EXPECT_EQ(copy->name(), "Original");
  EXPECT_EQ(copy->pathType(), korrin::ARC_PATH);
  EXPECT_EQ(copy->key(), 0);
  EXPECT_EQ(copy->nextPath(), nullptr);
  // The time step is not copied either: the copy has the default 128, not 256.
  EXPECT_EQ(copy->timeDelta(), 128);
  ASSERT_EQ(copy->count(), 2);
  // The copy owns new points, so editing them leaves the original alone.
  EXPECT_NE(copy->nodeAt(1), original->nodeAt(1));
  EXPECT_EQ(copy->nodeAt(2)->name(), "B");
  EXPECT_EQ(copy->effectiveLength(), 5);
}

TEST_F(NodePathTest, AppendNodesSharesThePointObjects) {
  auto a = path({point({0}), point({10})});
  auto b = path({point({20}), point({30})});
  a->appendNodes(*b);
  ASSERT_EQ(a->count(), 4);
  // Both paths hold the same object, so a change to point 3 of a is also a change to point 1 of b.
  EXPECT_EQ(a->nodeAt(3), b->nodeAt(1));
  EXPECT_EQ(a->effectiveLength(), 30);
  // Appending a path to itself must take the points it had at the start: 4 become 8, and the loop
  // does not chase its own additions.
  a->appendNodes(*a);
  EXPECT_EQ(a->count(), 8);
}

TEST_F(NodePathTest, TextForms) {
  auto p = path({point({1, 2}, "A"), point({4, -3}, "B")});
  p->setName("P");
  // The closing lines give the differences between the points for the axes that changed: 4 - 1 = 3
  // and -3 - 2 = -5. Axes 3 to 8 are equal and get no line.
  EXPECT_EQ(p->toString(),
            "P[nodes=2]\r\n"
            "A world(1,2,0,0,0,0,0,0),user(0,0,0,0,0,0,0,0),tmp(0,0,0,0,0,0,0,0)\r\n"
            "B world(4,-3,0,0,0,0,0,0),user(0,0,0,0,0,0,0,0),tmp(0,0,0,0,0,0,0,0)\r\n"
            "diff1=3\r\ndiff2=-5\r\n");

  EXPECT_EQ(p->toStringAppendedPaths(), "P");
  auto b = NodePath::create();
  b->setName("B");
  auto c = NodePath::create();
  c->setName("C");
  p->setNextPath(b);
  b->setNextPath(c);
  EXPECT_EQ(p->toStringAppendedPaths(), "P -> B -> C");
}

TEST_F(NodePathTest, ALinkThatClosesALoopIsRefused) {
  auto a = NodePath::create();
  a->setName("A");
  auto b = NodePath::create();
  b->setName("B");
  auto c = NodePath::create();
  c->setName("C");
  a->setNextPath(b);
  b->setNextPath(c);
  struct Case {
    const char* what;
    std::shared_ptr<NodePath> from;
    std::shared_ptr<NodePath> to;
  };
  // With A -> B -> C in place, each link would lead back to its own start: directly, over the
  // whole chain, or over one step.
  for (const Case& loop :
       {Case{"itself", a, a}, Case{"back to the start", c, a}, Case{"A -> B -> A", b, a}}) {
    // Remembered because a refused link must leave the old one standing: B for a, none for c and C
    // for b.
    const std::shared_ptr<NodePath> before = loop.from->nextPath();
    // Caught by hand instead of through errorOf, since the description is checked as well as the
    // number.
    try {
      loop.from->setNextPath(loop.to);
      ADD_FAILURE() << loop.what << " was linked";
    } catch (const tavlo::AutomationError& e) {
      EXPECT_EQ(e.number(), korrin::ErrorCodes::INVALID_ARGUMENTS) << loop.what;
      EXPECT_EQ(e.description(),
                "The chain of paths appended to " + loop.from->name() + " loops back on itself.")
          << loop.what;
    }
    EXPECT_EQ(loop.from->nextPath(), before) << loop.what;
  }
  // Scripts set it by reference: "p.nextPath = p" fails the same way.
  EXPECT_THROW(tavlo::assignMember(*a, "nextPath", Variant(a)), tavlo::AutomationError);
  EXPECT_EQ(a->toStringAppendedPaths(), "A -> B -> C");
  // The chain's paths end with their last reference: no loop keeps them.
  std::weak_ptr<NodePath> gone = c;
  // a holds b and b holds c through their next paths, so the objects go once these three
  // references are dropped. The case list held references too, but it ended with its loop.
  a.reset();
  b.reset();
  c.reset();
  EXPECT_TRUE(gone.expired());
}

TEST_F(NodePathTest, EndingAPathLogsItsPointCount) {
  {
    // The inner block ends the path while the fixture still records, so the line from its end can
    // be checked.
    auto p = path({point({1}), point({2})});
    p->setName("Gone");
  }
  EXPECT_TRUE(logged("Terminating korrin.Path ->Gone with 2 nodes.", korrin::LogLevel::DEVELOPER));
}

TEST_F(NodePathTest, ScriptsReachTheMembersByName) {
  auto p = NodePath::create();
  auto node = point({3, 4});
  node->setKey(9);
  // Arguments go by position: the point first, then its key in the list. The call below leaves the
  // key out.
  std::vector<Variant> add{Variant(node), Variant("9")};
  tavlo::invokeMember(*p, "addNode", tavlo::MemberKind::Method, add);
  std::vector<Variant> addPlain{Variant(point({6, 8}))};
  // Member names are matched without regard to case, as here and with TIMEDELTA below.
  tavlo::invokeMember(*p, "AddNode", tavlo::MemberKind::Method, addPlain);
  EXPECT_EQ(tavlo::getMember(*p, "size").toInteger(), 2);
  // From (3, 4) to (6, 8) is a step of 3 and 4, hence 5.
  EXPECT_EQ(tavlo::getMember(*p, "effectiveLength").toDouble(), 5.0);
  auto nodes = tavlo::getMember(*p, "nodes").toObjectOf<tavlo::Collection>();
  EXPECT_EQ(nodes->itemAs<Node>("9"), node);
  std::vector<Variant> name{Variant("nothing here")};
  // A name that is not found gives a null object to the script, not an error.
  EXPECT_TRUE(
      tavlo::invokeMember(*p, "getNodeByName", tavlo::MemberKind::Method, name).toObject() ==
      nullptr);
  tavlo::assignMember(*p, "nextPath", Variant(NodePath::create()));
  EXPECT_NE(p->nextPath(), nullptr);
  tavlo::assignMember(*p, "TIMEDELTA", Variant(int16_t{512}));
  EXPECT_EQ(tavlo::getMember(*p, "TIMEDELTASECONDS").toDouble(), 0.12582912);
}

}  // namespace

namespace {

// The path generator's list is none after a failed generation: readers see no points.
TEST_F(NodePathTest, APathWithoutPointListReadsAsEmpty) {
  auto p = NodePath::create();
  p->setNodes(nullptr);
  EXPECT_EQ(p->count(), 0);
  EXPECT_EQ(p->size(), 0);
  // An absent list reads differently from an empty one, which gives "[nodes=0]" after the name.
  EXPECT_EQ(p->toString(), "Empty Path");
  EXPECT_EQ(p->getMinX(), 99999999);
  EXPECT_EQ(p->getMaxZ(), 0);
  EXPECT_EQ(p->getBeginningNode(), nullptr);
  EXPECT_EQ(p->getNodeByName("start"), nullptr);
  EXPECT_EQ(p->clone()->count(), 0);
  EXPECT_TRUE(tavlo::getMember(*p, "nodes").toObject() == nullptr);
  // Reading a point by number still fails, since no index is valid.
  EXPECT_EQ(errorOf([&] { p->nodeAt(1); }), 9);
  // Writers need a list.
  EXPECT_EQ(errorOf([&] { p->addNode(point({1})); }), 91);
  auto other = path({point({1}), point({2})});
  // Appending a path without a list adds nothing, while appending to one fails.
  other->appendNodes(*p);
  EXPECT_EQ(other->count(), 2);
  EXPECT_EQ(errorOf([&] { p->appendNodes(*other); }), 91);
  p->calculateLength(true);
  EXPECT_EQ(p->effectiveLength(), 0);
}

// The revision moves with every change the path cache must see, and only then.
TEST_F(NodePathTest, TheRevisionMovesWithChanges) {
  auto p = path({point({1})});
  const uint64_t first = p->revision();
  // Two paths do not share a revision, so one cannot pass for the other in a comparison of
  // revisions.
  EXPECT_NE(NodePath::create()->revision(), first);
  // Clearing the flag, renaming and giving a key do not move the revision.
  p->setDirty(false);
  p->setName("renamed");
  p->setKey(5);
  EXPECT_EQ(p->revision(), first);
  uint64_t last = first;
  // Writing a value counts even when it stays the same, as with the path type. The order matters
  // little except that the last next path written is null, which undoes the one before it.
  const std::function<void()> changes[] = {
      [&] { p->addNode(point({2})); },        [&] { p->setDirty(true); },
      [&] { p->setPathType(p->pathType()); }, [&] { p->setNextPath(NodePath::create()); },
      [&] { p->setNextPath(nullptr); },       [&] { p->calculateLength(true); },
  };
  for (const auto& change : changes) {
    change();
    // Compared with the value after the previous change, so every step has to move the revision by
    // itself.
    EXPECT_NE(p->revision(), last);
    last = p->revision();
  }
}

}  // namespace
