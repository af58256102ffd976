// Script points on a real settings file whose eight motors carry slides of different pitches
// and types: free and bound points, the conversions per axis, refused writes and failures.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "library/context/library.h"
#include "library/model/node.h"
#include "library/motion/linear_slides.h"
#include "library/motion/point.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "testsupport/error_number.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::TempLibrary;

// Motor k's slide: 1 VD40 pitch 10 (type 2), 2 VD40 19.05, 3 a Drivon slide of pitch 5 (type 1),
// 4 the rotary OZ15 (pitch 0.2, type 4), 5 VD60 16, 6 VD40 38.1, 7 VD60 10, 8 the rotary OZ45.
constexpr const char* kEightSlides =
    "INSERT INTO Slide (slideKey, model, pitch, stroke, maxSpeed, maxAcceleration, motorType) "
    "VALUES (33, 'DV5', 5, 100, 100, 500, 1);\n"
    "UPDATE Motor SET slideKey = CASE motorKey WHEN 1 THEN 1 WHEN 2 THEN 6 WHEN 3 THEN 33 "
    "WHEN 4 THEN 31 WHEN 5 THEN 21 WHEN 6 THEN 11 WHEN 7 THEN 16 ELSE 32 END;\n";

using tavlo::testing::errorNumber;

// Loads the eight slides described above for each test, so that every axis has its own conversion
// and a mix-up of axes shows in the result.
class ScriptPointTest : public ::testing::Test {
 protected:
  void SetUp() override { path_ = tavlo::testing::loadFreshSettings(lib_, kEightSlides); }

  Configuration& config() { return *lib_.library().configuration(); }
  // In these tests "1" stands for counts, "2" for millimetres and "3" for inches. The value is
  // kept as text, which is why a word in its place only fails when it is used.
  void setUnit(const std::string& unit) { config().storeConfigValue("unit", unit); }
  std::shared_ptr<Point> bound(const std::shared_ptr<Node>& node) {
    return lib_.library().linearSlides()->getPointFromNode(node);
  }

  TempLibrary lib_;
  std::string path_;
};

TEST_F(ScriptPointTest, NewPointIsEmptyAndGivesANodeOfZeros) {
  auto point = Point::create();
  EXPECT_EQ(point->name(), "");
  for (int16_t axis = 1; axis <= 8; ++axis)
    EXPECT_EQ(point->axisValue(axis), 0) << axis;
  auto node = point->toNode();
  EXPECT_EQ(node->name(), "");
  for (int16_t axis = 1; axis <= 8; ++axis)
    EXPECT_EQ(node->axis(axis), 0) << axis;
}

TEST_F(ScriptPointTest, FreePointConvertsEachAxisWithItsOwnSlide) {
  struct Case {
    const char* unit;
    int16_t axis;
    double value;
    int32_t counts;
  };
  // For linear slides the count is millimetres / pitch x 4000, so 12.5 mm on pitch 10 gives 5000.
  // Inches are first multiplied by 25.4. Rotary slides put degrees / 360 in place of millimetres:
  // -18 / 360 x 4000 / 0.2 = -1000.
  const Case cases[] = {
      {"1", 1, 2.5, 2},  // whole counts, halves to even
      {"1", 1, 3.5, 4},      {"1", 4, -2.5, -2},   {"2", 1, 12.5, 5000},  // 12.5 mm on pitch 10
      {"2", 2, 19.05, 4000},  // one revolution of pitch 19.05
      {"2", 3, 12.5, 10000},  // Drivon slide of pitch 5
      {"2", 4, 90, 5000},     // rotary: millimetres are degrees, 90 / 360 x 4000 / 0.2
      {"2", 6, 38.1, 4000},  {"2", 8, -18, -1000}, {"3", 1, 1, 10160},  // 25.4 mm on pitch 10
      {"3", 5, 0.5, 3175},                                              // 12.7 mm on pitch 16
      {"3", 8, 45, 2500},  // rotary: inches are degrees too
  };
  for (const Case& c : cases) {
    setUnit(c.unit);
    auto point = Point::create();
    point->setAxisValue(c.axis, c.value);
    point->setName("P");
    // Nothing is converted when a value is set; the point keeps the plain number and toNode() does
    // the conversion.
    EXPECT_EQ(point->axisValue(c.axis), c.value) << "a free point keeps what it is given";
    auto node = point->toNode();
    EXPECT_EQ(node->axis(c.axis), c.counts) << "unit " << c.unit << " axis " << c.axis;
    EXPECT_EQ(node->name(), "P");
    // Setting one axis must not spill into another, whatever its pitch.
    for (int16_t other = 1; other <= 8; ++other) {
      if (other != c.axis) {
        EXPECT_EQ(node->axis(other), 0);
      }
    }
  }
}

TEST_F(ScriptPointTest, BoundPointReadsTheNodeAfreshInTheDisplayUnit) {
  auto node = Node::create();
  node->setName("P1");
  // Nodes hold raw counts. On pitch 10, 4000 counts are 10 mm; on the rotary axis 4, 5000 x 0.2 /
  // 4000 x 360 gives 90 degrees.
  node->setAxis(1, 4000);
  node->setAxis(2, 4000);
  node->setAxis(4, 5000);
  auto point = bound(node);
  auto free = Point::create();
  free->setX(7.5);

  setUnit("2");
  EXPECT_EQ(point->name(), "P1");
  EXPECT_EQ(point->x(), 10);
  EXPECT_EQ(point->y(), 19.05);
  EXPECT_EQ(point->axisValue(4), 90) << "rotary axis in degrees";
  // The same point object is read again after the unit changed, so it cannot have kept a converted
  // value.
  setUnit("3");
  // 10 / 25.4 is 0.393700..., which rounds to 0.3937 at five decimals; 19.05 / 25.4 is exactly
  // 0.75.
  EXPECT_EQ(point->x(), 0.3937) << "10 mm in inches, five decimals";
  EXPECT_EQ(point->y(), 0.75);
  EXPECT_EQ(point->axisValue(4), 90);
  EXPECT_EQ(free->x(), 7.5) << "a free point keeps its numbers";
  setUnit("1");
  EXPECT_EQ(point->x(), 4000);

  node->setAxis(1, -1234);
  node->setName("renamed");
  EXPECT_EQ(point->x(), -1234) << "every read follows the node";
  EXPECT_EQ(point->name(), "renamed");
}

TEST_F(ScriptPointTest, BoundPointRefusesEveryWrite) {
  setUnit("2");
  auto node = Node::create();
  node->setName("P1");
  node->setAxis(1, 4000);
  auto point = bound(node);
  const double before = point->x();
  for (int16_t axis = 1; axis <= 8; ++axis) {
    std::string description;
    // Writes back the value just read, to show that the refusal does not depend on whether
    // anything would change.
    const double present = point->axisValue(axis);
    EXPECT_EQ(errorNumber([&] { point->setAxisValue(axis, present); }, &description), 11)
        << "even an equal value, axis " << axis;
    EXPECT_EQ(description, "Can't modify the point P1 from program.");
  }
  std::string description;
  EXPECT_EQ(errorNumber([&] { point->setName("P2"); }, &description), 11);
  EXPECT_EQ(description, "Can't modify the point P1 from program.");
  EXPECT_EQ(node->name(), "P1");
  EXPECT_EQ(node->axis(1), 4000);
  EXPECT_EQ(point->x(), before);
}

TEST_F(ScriptPointTest, ToNodeGivesNewNodesForFreeAndTheNodeItselfForBound) {
  auto free = Point::create();
  auto first = free->toNode();
  auto second = free->toNode();
  // Each call on a free point builds a separate node, so a caller can change one without affecting
  // the next.
  EXPECT_NE(first, second);
  auto node = Node::create();
  auto point = bound(node);
  EXPECT_EQ(point->toNode(), node);
  EXPECT_EQ(point->toNode(), node);
}

TEST_F(ScriptPointTest, BoundPointKeepsItsNodeAlive) {
  // A weak pointer watches the node without keeping it alive, so after the inner block the bound
  // point is its only owner.
  std::weak_ptr<Node> watch;
  std::shared_ptr<Point> point;
  {
    auto node = Node::create();
    node->setName("kept");
    watch = node;
    point = bound(node);
  }
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(point->name(), "kept");
  auto node = watch.lock();
  // The lock taken above is now the only owner, so this also shows that the point does not clear
  // the node on its way out.
  point.reset();
  EXPECT_EQ(node->name(), "kept") << "the node outlives the point";
}

TEST_F(ScriptPointTest, MissingOrBadSettingsFailTheReadAndToNode) {
  auto node = Node::create();
  node->setAxis(3, 4000);
  auto point = bound(node);
  auto free = Point::create();
  free->setX(1);

  // A unit that is not a number and a missing unit end in the same type mismatch. Both are looked
  // up on use, so creating the points earlier was no problem.
  config().storeConfigValue("unit", "mm");
  EXPECT_EQ(errorNumber([&] { point->x(); }), tavlo::ErrorNumber::TypeMismatch);
  EXPECT_EQ(errorNumber([&] { free->toNode(); }), tavlo::ErrorNumber::TypeMismatch);
  config().removeConfigValue("unit");
  EXPECT_EQ(errorNumber([&] { point->x(); }), tavlo::ErrorNumber::TypeMismatch);
  EXPECT_EQ(errorNumber([&] { free->toNode(); }), tavlo::ErrorNumber::TypeMismatch);
  EXPECT_EQ(free->x(), 1) << "the free point is unchanged";

  // A valid unit is put back first, so the errors that follow can only come from the missing
  // slide.
  setUnit("2");
  tavlo::testing::sqlite3Cli(path_, "UPDATE Motor SET slideKey = NULL WHERE motorKey = 3;");
  // The row was changed directly in the file, and the configuration does not know of it until it
  // reloads.
  config().reload();
  EXPECT_EQ(errorNumber([&] { point->z(); }), tavlo::ErrorNumber::ObjectVariableNotSet);
  EXPECT_EQ(point->x(), 0) << "other axes still read";
  // Only X was set, yet the call fails: toNode() converts all eight axes, and axis 3 has no slide
  // to convert with.
  EXPECT_EQ(errorNumber([&] { free->toNode(); }), tavlo::ErrorNumber::ObjectVariableNotSet);
  EXPECT_EQ(node->axis(3), 4000);
}

TEST_F(ScriptPointTest, UnknownDisplayUnitReadsZeroWithItsLogLine) {
  auto node = Node::create();
  node->setAxis(1, 4000);
  auto point = bound(node);
  // A number without a conversion is treated differently from a bad one: the result is 0 and a log
  // line, with no error for the caller to catch.
  setUnit("5");
  EXPECT_EQ(point->x(), 0);
  EXPECT_NE(lib_.logText().find("No units conversions defined for getPosition: from=1 , toUnits=5"),
            std::string::npos);
  auto free = Point::create();
  free->setX(10);
  // The other direction gives 0 as well, so the 10 that was set is lost in the node.
  EXPECT_EQ(free->toNode()->axis(1), 0);
}

TEST_F(ScriptPointTest, CountsBeyondThirtyTwoBitsOverflowInToNode) {
  setUnit("1");
  auto free = Point::create();
  // In unit 1 the value is used as it is, so this is the largest signed 32-bit count that still
  // fits. One more overflows, and so does a value that is not a number. Setting them is accepted;
  // the error comes from toNode().
  free->setX(2147483647.0);
  EXPECT_EQ(free->toNode()->axis(1), 2147483647);
  free->setX(2147483648.0);
  EXPECT_EQ(errorNumber([&] { free->toNode(); }), tavlo::ErrorNumber::Overflow);
  free->setX(std::nan(""));
  EXPECT_EQ(errorNumber([&] { free->toNode(); }), tavlo::ErrorNumber::Overflow);
}

TEST_F(ScriptPointTest, AxisOutsideOneToEightIsASubscriptError) {
  auto free = Point::create();
  // Axes are numbered from 1, so 0 and 9 are the nearest invalid numbers on either side. Reading
  // and writing both check the range.
  EXPECT_EQ(errorNumber([&] { free->axisValue(0); }), tavlo::ErrorNumber::SubscriptOutOfRange);
  EXPECT_EQ(errorNumber([&] { free->setAxisValue(9, 1); }),
            tavlo::ErrorNumber::SubscriptOutOfRange);
}

}  // namespace
}  // namespace korrin
