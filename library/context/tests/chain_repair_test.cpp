// The slides' RunDiagnostics with the library's own repair sequence, over the real engine and
// the chain emulator: passes that cannot repair a motor that ignores moves, each reopening the
// connection through the slides.
#include <gtest/gtest.h>

#include <QTimer>

#include "library/context/library.h"
#include "library/foundation/library_flags.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/motor_wait_clock.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::testing::EmulatedMotor;

size_t count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find("] " + line + "\r\n"); at != std::string::npos;
       at = text.find("] " + line + "\r\n", at + 1))
    ++n;
  return n;
}

TEST(ChainRepairTest, ThreePassesThatCannotRepairAMotorEachReconnect) {
  tavlo::testing::TempLibrary lib;
  tavlo::testing::MotorChainEmulator chain({.motors = 2});
  tavlo::testing::loadFreshSettings(lib, tavlo::testing::MotorChainFixture::typingSql({1, 1}));
  tavlo::testing::ScopedMotorWaitClock clock(50ms);
  chain.setTimeScale(1000);
  LinearSlides& slides = *lib.library().linearSlides();
  slides.openConnection(9600, chain.portName());
  const std::weak_ptr<IMotor> first = slides.motors()->itemAs<IMotor>(1);
  chain.updateMotor(2, [](EmulatedMotor& m) { m.ignoresMotion = true; });

  EXPECT_FALSE(slides.RunDiagnostics());
  const std::string log = lib.logText();
  for (const char* line :
       {"Running diagnostics first time...", "Running diagnostics second time...",
        "Running diagnostics third time...",
        "Auto Diagnostics failed to fix the problem after 3 tries!"})
    EXPECT_EQ(count(log, line), 1u) << line;
  // Each pass: the check, after the echo repair, after the limit repair, on the new connection.
  EXPECT_EQ(count(log, "Refreshing the serial connection... "), 3u);
  EXPECT_EQ(count(log, "Motor 1 is healthy."), 12u);
  EXPECT_EQ(count(log, "Motor 2 still is not healthy..."), 12u);
  EXPECT_TRUE(first.expired()) << "the reconnection made new motors";
  EXPECT_EQ(slides.motors()->count(), 2);
}

TEST(ChainRepairTest, TheOperatorsStopEndsTheRepairWithoutAnotherPass) {
  tavlo::testing::TempLibrary lib;
  tavlo::testing::MotorChainEmulator chain({.motors = 2});
  tavlo::testing::loadFreshSettings(lib, tavlo::testing::MotorChainFixture::typingSql({1, 1}));
  tavlo::testing::ScopedMotorWaitClock clock(1ms);
  chain.setTimeScale(1000);
  LinearSlides& slides = *lib.library().linearSlides();
  slides.openConnection(9600, chain.portName());
  // Motor 1's first move never ends; the operator presses Stop during its wait.
  chain.updateMotor(1, [](EmulatedMotor& m) { m.trajectoryStuck = true; });
  QTimer::singleShot(0, [&] { lib.library().flags().programStop = true; });

  EXPECT_FALSE(slides.RunDiagnostics());
  const std::string log = lib.logText();
  EXPECT_EQ(count(log, "Can't run diagnostics ->The chain repair was stopped."), 1u) << log;
  EXPECT_EQ(count(log, "Running diagnostics second time..."), 0u);
  EXPECT_EQ(log.find("healthy"), std::string::npos) << "no motor was reported, none moved on";
  std::vector<std::string> targets;
  for (const std::string& line : chain.motor(2).commands)
    if (line.starts_with("P=")) targets.push_back(line);
  EXPECT_TRUE(targets.empty());
}

}  // namespace
}  // namespace korrin
