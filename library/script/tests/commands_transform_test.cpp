// Commands: the transformation of the user coordinate system applied to stored points and paths
// (the user values from the world values, the reversal of marked axes, the dirty mark and the
// cached samples), on a library with three slides of different pitches.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "library/model/coordinate_system.h"
#include "library/model/coordinates.h"
#include "library/model/path_cache.h"
#include "library/motion/point.h"
#include "library/script/tests/commands_library.h"
#include "platform/collection.h"

namespace korrin {
namespace {

using tavlo::Variant;
using Lines = std::vector<std::string>;
using Xy = std::array<int32_t, 2>;

class CommandsTransformTest : public ::testing::Test {
 protected:
  Coordinates& system() { return *lib_.library().coordinates(); }
  // The user x and y of the nodes of a path, in order.
  static std::vector<Xy> userValues(const NodePath& path) {
    std::vector<Xy> values;
    for (int32_t i = 1; i <= path.count(); ++i) {
      const auto node = path.nodeAt(i);
      values.push_back({node->currentAxis(1, USER_SYSTEM), node->currentAxis(2, USER_SYSTEM)});
    }
    return values;
  }
  std::shared_ptr<Node> freePoint() { return lib_.pallet()->nodes()->item(1).toObjectOf<Node>(); }
  Xy userValues(const Node& node) {
    return {node.currentAxis(1, USER_SYSTEM), node.currentAxis(2, USER_SYSTEM)};
  }

  testing::CommandsLibrary lib_;
};

TEST_F(CommandsTransformTest, ObjectMembersRefuseNothing) {
  const std::string uninitialized =
      "#11 Object is uninitialized. Please assign a new object to the variable.";
  for (const char* member : {"ApplyTransformationToDataset", "ApplyTransformationToPath",
                             "ApplyTransformationToPoint"}) {
    system().init();
    EXPECT_EQ(lib_.call(member, {Variant::nothing()}), uninitialized) << member;
    EXPECT_EQ(system().system(), WORLD_SYSTEM) << member << ": checked before the user system";
  }
}

TEST_F(CommandsTransformTest, RotationAboutAPointOnEveryStoredPoint) {
  // About (10 mm, 5 mm, 0): 4000 counts on motor 1's pitch 10, 4000 on motor 2's pitch 5.
  auto centre = Point::create();
  centre->setAxisValue(1, 10);
  centre->setAxisValue(2, 5);
  ASSERT_EQ(
      lib_.call("RotateAxisAroundPoint", {Variant(centre), Variant(90.0), Variant(int16_t{3})}),
      "");
  lib_.log().clear();
  ASSERT_EQ(lib_.call("ApplyTransformation"), "");
  EXPECT_EQ(system().system(), USER_SYSTEM);
  // user = R90(world - centre) + centre, turning counter-clockwise about Z.
  EXPECT_EQ(userValues(*lib_.storedPath("Line1")),
            (std::vector<Xy>{{8000, 0}, {6000, 4000}, {2000, 8000}}));
  EXPECT_EQ(userValues(*lib_.storedPath("Line2")), (std::vector<Xy>{{7800, 100}, {7600, 300}}));
  EXPECT_EQ(userValues(*freePoint()), (Xy{2000, 8000}));
  EXPECT_EQ(freePoint()->axis(1), 8000) << "world values stay";
  EXPECT_EQ(lib_.log().at(LogLevel::DISPLAYONLY),
            (Lines{"Applied transformation to the dataset ->Global",
                   "Applied transformation to the path ->Line1",
                   "Applied transformation to the path ->Line2",
                   "Applied transformation to the dataset ->Pallet",
                   "Applied transformation to all the position data."}));
}

TEST_F(CommandsTransformTest, AnAppendedChainIsReversedMarkedDirtyAndDropsItsSamples) {
  // A shift of 1 mm along x (400 counts), then x reversed between the ends of every path.
  ASSERT_EQ(lib_.call("ShiftAxis", {Variant(1.0)}), "");
  ASSERT_EQ(lib_.call("ReversePath", {Variant(true), Variant(false), Variant(false)}), "");
  const auto line1 = lib_.path("Line1");
  lib_.commands().AppendPaths(line1, lib_.path("Line2"));
  const std::shared_ptr<NodePath> first = line1->getNodePath();
  const std::shared_ptr<NodePath> second = first->nextPath();
  ASSERT_NE(second, nullptr);

  // Samples cached for Line1 in the user system.
  system().setSystem(USER_SYSTEM);
  PathCache& cache = *lib_.library().pathCache();
  cache.addCache(first->key(), 10, 10, true, 0, tavlo::Collection::create(), {});
  ASSERT_EQ(cache.entryCount(USER_SYSTEM), 1);
  first->setDirty(false);
  second->setDirty(false);

  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE(pass);
    lib_.log().clear();
    ASSERT_EQ(lib_.call("ApplyTransformationToPath", {Variant(line1)}), "");
    // x shifted by 400 and exchanged between the ends; y as it is. The same on the second pass:
    // points are transformed from their world values.
    EXPECT_EQ(userValues(*first), (std::vector<Xy>{{8400, 0}, {4400, 2000}, {400, 6000}}));
    EXPECT_EQ(userValues(*second), (std::vector<Xy>{{700, 200}, {500, 400}}));
    EXPECT_TRUE(first->dirty());
    EXPECT_TRUE(second->dirty());
    EXPECT_EQ(cache.entryCount(USER_SYSTEM), 0);
    EXPECT_EQ(lib_.log().at(LogLevel::DISPLAYONLY),
              Lines{"Applied transformation to the path ->Line1"});
  }
  // The lengths were recomputed in the user system.
  EXPECT_GT(first->effectiveLength(), 0);
}

TEST_F(CommandsTransformTest, APointBoundToAStoredPointChangesItAFreePointChangesNothing) {
  ASSERT_EQ(lib_.call("ScaleAxis", {Variant(2.0), Variant(3.0)}), "");
  const std::vector<Xy> before = userValues(*lib_.storedPath("Line1"));
  const Xy freeBefore = userValues(*freePoint());
  auto free = Point::create();
  free->setAxisValue(1, 1);
  ASSERT_EQ(lib_.call("ApplyTransformationToPoint", {Variant(free)}), "");
  EXPECT_EQ(userValues(*lib_.storedPath("Line1")), before);
  EXPECT_EQ(userValues(*freePoint()), freeBefore);

  const auto stored = lib_.slides().getPointFromNode(freePoint());
  ASSERT_EQ(lib_.call("ApplyTransformationToPoint", {Variant(stored)}), "");
  EXPECT_EQ(userValues(*freePoint()), (Xy{16000, 18000}));
  EXPECT_EQ(userValues(*lib_.storedPath("Line1")), before) << "only that point";
  EXPECT_TRUE(lib_.log().at(LogLevel::DISPLAYONLY).empty()) << "nothing is logged";
}

}  // namespace
}  // namespace korrin
