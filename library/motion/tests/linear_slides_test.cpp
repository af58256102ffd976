/*
 * Drives the slides object of a temporary library, partly by direct C++ calls and partly by member
 * name, the way a script reaches it. The tests fill its motor collection and then read back
 * ratios, default names and axis counts that follow from what the collection holds. Placeholder
 * strings serve where only the number of motors matters, real motors where their type bits do.
 * Pause and simulation settings are checked through the library's shared flags, and some calls
 * also through the text they leave in the log.
 */
#include "library/motion/linear_slides.h"

#include <gtest/gtest.h>

#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/model/path_cache.h"
#include "library/model/slides_link.h"
#include "library/motorlink/motor.h"
#include "platform/member_table.h"
#include "testsupport/recording_link.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::TempLibrary;

// Clears first, so one test can call it again with another chain length. The items are plain
// strings under the keys "1" to n, which is enough for code that counts motors but not for code
// that calls into them.
void addMotors(LinearSlides& slides, int n) {
  slides.motors()->clear();
  for (int i = 1; i <= n; ++i)
    slides.motors()->add(tavlo::Variant("motor"), std::to_string(i));
}

TEST(LinearSlidesTest, PitchRatiosScaleAxesOneToThree) {
  TempLibrary lib;
  lib.library().user()->setUserRole(UserRoles::DEVELOPER);
  LinearSlides& slides = *lib.library().linearSlides();
  // Index 0 is accepted and answers 0, while the real axes 1 to 8 start at ratio 1.
  EXPECT_EQ(slides.getPitchRatio(0), 0);
  for (int16_t axis = 1; axis <= 8; ++axis)
    EXPECT_EQ(slides.getPitchRatio(axis), 1) << axis;
  addMotors(slides, 3);
  // The first pitch is the divisor for all three: 10 / 10 = 1, 5 / 10 = 0.5 and 20 / 10 = 2. Axis
  // 4 is not among the arguments and keeps its 1.
  slides.setPitchRatios(10, 5, 20);
  EXPECT_EQ(slides.getPitchRatio(1), 1);
  EXPECT_EQ(slides.getPitchRatio(2), 0.5);
  EXPECT_EQ(slides.getPitchRatio(3), 2);
  EXPECT_EQ(slides.getPitchRatio(4), 1);
  EXPECT_NE(lib.logText().find("] PitchRatio for MotorY is 0.5\r\n"), std::string::npos);
  EXPECT_THROW(slides.getPitchRatio(9), tavlo::AutomationError);
  try {
    // A zero first pitch makes the division fail. The ratios of the earlier call must survive, so
    // they may not be overwritten before the division has succeeded.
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
  // Without motors the numbered form applies even to index 0, which gives "X0" and not an empty
  // name.
  EXPECT_EQ(slides.getAxisDefaultName(0), "X0");
  addMotors(slides, 2);
  // With one to three motors, index 0 names the whole chain for motors but has no name for axes.
  EXPECT_EQ(slides.getMotorDefaultName(0), "MotorAll");
  EXPECT_EQ(slides.getMotorDefaultName(2), "MotorY");
  EXPECT_EQ(slides.getMotorDefaultName(6), "");
  // The letter depends on the index alone once the chain is short enough: axis 3 is "Z" although
  // only two motors exist.
  EXPECT_EQ(slides.getAxisDefaultName(3), "Z");
  EXPECT_EQ(slides.getAxisDefaultName(0), "");
  addMotors(slides, 8);
  EXPECT_EQ(slides.getMotorDefaultName(2), "Motor2");
  EXPECT_EQ(slides.getAxisDefaultName(4), "X4");
}

// Every index 0..8 for chains of 0, 2, 3, 5 and 8 motors: the letter names with 1 to 3 motors
// (none beyond), the numbered ones otherwise.
TEST(LinearSlidesTest, DefaultNamesForEveryIndexAndChainLength) {
  TempLibrary lib;
  LinearSlides& slides = *lib.library().linearSlides();
  // Position in these tables is the index passed to the name call, so entry 0 belongs to the whole
  // chain and entries 4 to 8 are the empty answers.
  const std::vector<std::string> kLetterMotors = {"MotorAll", "MotorX", "MotorY", "MotorZ", "",
                                                  "",         "",       "",       ""};
  const std::vector<std::string> kLetterAxes = {"", "X", "Y", "Z", "", "", "", "", ""};
  for (const int n : {0, 2, 3, 5, 8}) {
    addMotors(slides, n);
    const bool letters = n >= 1 && n <= 3;
    for (int32_t index = 0; index <= 8; ++index) {
      // Names the chain length and index in a failure, since the same two expectations run 45
      // times.
      SCOPED_TRACE(std::to_string(n) + " motors, index " + std::to_string(index));
      EXPECT_EQ(slides.getMotorDefaultName(index),
                letters ? kLetterMotors[index] : "Motor" + std::to_string(index));
      EXPECT_EQ(slides.getAxisDefaultName(index),
                letters ? kLetterAxes[index] : "X" + std::to_string(index));
    }
  }
}

TEST(LinearSlidesTest, MotorsAreTheLiveCollectionByName) {
  TempLibrary lib;
  LinearSlides& slides = *lib.library().linearSlides();
  // Fetched before the motors are added. A member that returned a snapshot would still count 0
  // below; the live collection counts 2.
  const tavlo::Variant motors = tavlo::getMember(slides, "motors");
  addMotors(slides, 2);
  EXPECT_EQ(motors.toObjectOf<tavlo::Collection>()->count(), 2);
}

// Tamble actuators (type bits 2 and 4) take no part in coordinated motion.
TEST(LinearSlidesTest, TambleActuatorsAreCountedAndLeftOutOfCoordinatedAxes) {
  TempLibrary lib;
  LinearSlides& slides = *lib.library().linearSlides();
  struct Case {
    std::vector<int16_t> types;
    int16_t tamble;
  };
  // Type 6 has both bits set (2 + 4) but is one actuator, so {1, 1, 6} counts 1 and leaves two
  // coordinated axes.
  const Case cases[] = {{{}, 0}, {{1, 2, 4}, 2}, {{1, 1, 6}, 1}, {{1, 1, 1}, 0}, {{2, 4}, 2}};
  for (const Case& c : cases) {
    slides.motors()->clear();
    int16_t index = 0;
    auto link = std::make_shared<tavlo::testing::RecordingLink>();
    for (int16_t type : c.types) {
      auto motor = std::make_shared<Motor>();
      // The increment comes first, so motor numbers start at 1 and match the collection keys.
      motor->init(++index, link, 4000);
      motor->setMotorType(type);
      slides.motors()->add(tavlo::Variant(motor), std::to_string(index));
    }
    EXPECT_EQ(slides.getTBPresent(), c.tamble);
    // This free function gets no slides argument, so it has to arrive at the same motors on its
    // own. For {1, 2, 4} it must give 3 - 2 = 1.
    EXPECT_EQ(coordinatedAxisCount(), static_cast<int32_t>(c.types.size()) - c.tamble);
  }
  // The motors of the last case, {2, 4}, are still in the collection, hence 2.
  EXPECT_EQ(tavlo::getMember(slides, "getTBPresent").toInteger(), 2);
}

TEST(LinearSlidesTest, PauseAndVirtualModeAreTheLibraryFlags) {
  TempLibrary lib;
  LinearSlides& slides = *lib.library().linearSlides();
  LibraryFlags& flags = lib.library().flags();
  slides.PauseMotion(true);
  // The repeated call changes nothing and must not log again. The same holds for the second resume
  // below, so four calls leave one line of each kind.
  slides.PauseMotion(true);
  EXPECT_TRUE(flags.pause);
  tavlo::Variant resume[] = {tavlo::Variant(false)};
  tavlo::invokeMember(slides, "PauseMotion", tavlo::MemberKind::Method, resume);
  slides.PauseMotion(false);
  EXPECT_FALSE(flags.pause);
  const std::string text = lib.logText();
  auto count = [&](const std::string& line) {
    size_t n = 0;
    // Restarts one character after each hit and ends when find reports npos.
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("] Pausing...\r\n"), 1u);
  EXPECT_EQ(count("] Resuming...\r\n"), 1u);
  EXPECT_LT(text.find("Pausing..."), text.find("Resuming..."));

  slides.setIsSimulation(true);
  EXPECT_TRUE(flags.simulation);
  EXPECT_TRUE(tavlo::getMember(slides, "getIsSimulation").toBool());
  slides.setIsSimulationMute(true);
  EXPECT_TRUE(flags.simulationMute);
  // Switching to virtual mode must not raise either stop flag.
  EXPECT_FALSE(flags.motionStop || flags.programStop);

  EXPECT_EQ(slides.getCoordinatedMotionBaudRate(), 38400);
  slides.setCoordinatedMotionBaudRate(-5);
  EXPECT_EQ(slides.getCoordinatedMotionBaudRate(), -5) << "not checked";
}

TEST(LinearSlidesTest, RemoveAllCacheEmptiesBothCoordinateSystems) {
  TempLibrary lib;
  PathCache& cache = *lib.library().pathCache();
  // The cache gets an entry first, because on a cache that was never filled the zero count below
  // would hold without any removal.
  cache.addCache(3, 1, 1, true, 0, tavlo::Collection::create(), {});
  tavlo::invokeMember(*lib.library().linearSlides(), "removeAllCache", tavlo::MemberKind::Method,
                      {});
  EXPECT_EQ(cache.entryCount(0), 0);
  // Without a connection the slides have no path generator.
  EXPECT_EQ(lib.library().linearSlides()->getPath(), nullptr);
  // With no generator to ask, the answer is an empty optional, so callers must test it before
  // using the value.
  EXPECT_FALSE(pathGeneratorTimeDelta().has_value());
}

TEST(LinearSlidesTest, RunsAndTheRepairSequenceAreLongOperationsForPrograms) {
  TempLibrary lib;
  // The call kinds are read from the class's member table, so none of these operations is actually
  // run.
  const tavlo::ClassInfo& info = lib.library().linearSlides()->classInfo();
  for (const char* name : {"drawPath", "drawLine", "RunDiagnostics"})
    EXPECT_EQ(info.findCallable(name)->callKind, tavlo::CallKind::LongOperation) << name;
  EXPECT_EQ(info.findCallable("stopMotors")->callKind, tavlo::CallKind::Plain);
  EXPECT_EQ(info.findCallable("getCurrentPoint")->callKind, tavlo::CallKind::Plain);
}

}  // namespace
}  // namespace korrin
