#include "library/motorlink/motor.h"

#include <gtest/gtest.h>

#include "library/context/library.h"
#include "library/settings/configuration.h"
#include "library/settings/motor_data.h"
#include "library/settings/slide_data.h"
#include "platform/member_table.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::TempLibrary;

TEST(MotorTest, TypeIsReadLazilyFromTheMotorsSlide) {
  TempLibrary lib;
  // Motor 2 on the rotary OZ15 (catalogue row 31), motor 3 without a slide.
  tavlo::testing::loadFreshSettings(lib,
                                    "UPDATE Motor SET slideKey = 31 WHERE motorKey = 2;"
                                    "UPDATE Motor SET slideKey = NULL WHERE motorKey = 3;");
  auto motor = std::make_shared<Motor>(2);
  tavlo::assignMember(*motor, "name", tavlo::Variant("Turntable"));
  EXPECT_EQ(motor->motorType(), 4);
  // The kept type stays until NO_VALUE asks for it again.
  lib.library().configuration()->motorsData()->itemAs<MotorData>(2)->setSlideData(
      lib.library().configuration()->slidesData()->itemAs<SlideData>(1));
  EXPECT_EQ(motor->motorType(), 4);
  tavlo::assignMember(*motor, "motorType", tavlo::Variant(NO_VALUE));
  EXPECT_EQ(tavlo::getMember(*motor, "motorType").toInteger(), 2);

  Motor noSlide(3);
  noSlide.setName("Gripper");
  EXPECT_EQ(noSlide.motorType(), 0);
  EXPECT_NE(lib.logText().find("] Failed to get type for motor Gripper ->Object variable or With "
                               "block variable not set\r\n"),
            std::string::npos);
  Motor beyond(9);
  beyond.setName("Ninth");
  EXPECT_EQ(beyond.motorType(), 0);
  EXPECT_NE(lib.logText().find("] Failed to get type for motor Ninth ->Subscript out of range\r\n"),
            std::string::npos);
  lib.library().configuration()->motorsData()->itemAs<MotorData>(3)->setSlideData(
      lib.library().configuration()->slidesData()->itemAs<SlideData>(32));
  EXPECT_EQ(noSlide.motorType(), 4) << "the type stayed to be read after the failure";
}

}  // namespace
}  // namespace korrin
