#include "library/motion/linear_slides.h"

#include <gtest/gtest.h>

#include "library/context/library.h"
#include "library/foundation/user.h"
#include "platform/member_table.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::TempLibrary;

void addMotors(LinearSlides& slides, int n) {
  slides.motors()->clear();
  for (int i = 1; i <= n; ++i)
    slides.motors()->add(tavlo::Variant("motor"), std::to_string(i));
}

TEST(LinearSlidesTest, PitchRatiosScaleAxesOneToThree) {
  TempLibrary lib;
  lib.library().user()->setUserRole(UserRoles::DEVELOPER);
  LinearSlides& slides = *lib.library().linearSlides();
  EXPECT_EQ(slides.getPitchRatio(0), 0);
  for (int16_t axis = 1; axis <= 8; ++axis)
    EXPECT_EQ(slides.getPitchRatio(axis), 1) << axis;
  addMotors(slides, 3);
  slides.setPitchRatios(10, 5, 20);
  EXPECT_EQ(slides.getPitchRatio(1), 1);
  EXPECT_EQ(slides.getPitchRatio(2), 0.5);
  EXPECT_EQ(slides.getPitchRatio(3), 2);
  EXPECT_EQ(slides.getPitchRatio(4), 1);
  EXPECT_NE(lib.logText().find("] PitchRatio for MotorY is 0.5\r\n"), std::string::npos);
  EXPECT_THROW(slides.getPitchRatio(9), tavlo::AutomationError);
  try {
    slides.setPitchRatios(0, 5, 20);
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), tavlo::ErrorNumber::DivisionByZero);
  }
  EXPECT_EQ(slides.getPitchRatio(2), 0.5) << "a failed call changes nothing";
}

TEST(LinearSlidesTest, DefaultNamesDependOnTheMotorCount) {
  TempLibrary lib;
  LinearSlides& slides = *lib.library().linearSlides();
  EXPECT_EQ(slides.getMotorDefaultName(5), "Motor5") << "no motors";
  EXPECT_EQ(slides.getAxisDefaultName(0), "X0");
  addMotors(slides, 2);
  EXPECT_EQ(slides.getMotorDefaultName(0), "MotorAll");
  EXPECT_EQ(slides.getMotorDefaultName(2), "MotorY");
  EXPECT_EQ(slides.getMotorDefaultName(6), "");
  EXPECT_EQ(slides.getAxisDefaultName(3), "Z");
  EXPECT_EQ(slides.getAxisDefaultName(0), "");
  addMotors(slides, 8);
  EXPECT_EQ(slides.getMotorDefaultName(2), "Motor2");
  EXPECT_EQ(slides.getAxisDefaultName(4), "X4");
}

TEST(LinearSlidesTest, MotorsAreTheLiveCollectionByName) {
  TempLibrary lib;
  LinearSlides& slides = *lib.library().linearSlides();
  const tavlo::Variant motors = tavlo::getMember(slides, "motors");
  addMotors(slides, 2);
  EXPECT_EQ(motors.toObjectOf<tavlo::Collection>()->count(), 2);
}

}  // namespace
}  // namespace korrin
