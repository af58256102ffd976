// The simulation timer's list and tick with motors that record their steps: the walk over a
// snapshot, removals and additions during a tick, a failing step, and the timer and sound going
// off with the last motor.
#include "library/motorlink/simulation_timer.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "library/context/library.h"
#include "library/foundation/user.h"
#include "platform/automation_error.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::TempLibrary;

// Steps the library's simulation timer by hand through tick(), with fake motors that write every
// call into one shared StepLog, so a test can compare the exact sequence of steps and stops. Each
// test has its own TempLibrary, and besides the step log it reads the library's log text and the
// recorded UI calls. A motor's optional onStep callback runs inside the tick, which lets a test
// change the timer's list or throw in the middle of the walk.
struct StepLog {
  std::vector<std::string> steps;
};

class RecordingMotor : public SimulationTimer::Motor {
 public:
  RecordingMotor(int32_t index, StepLog& log, std::function<void()> onStep = {})
      : index_(index), log_(log), onStep_(std::move(onStep)) {}
  void simulationTimer_Timer() override {
    // Recorded before the callback runs, so a step that throws still leaves its entry ahead of the
    // stop that follows it.
    log_.steps.push_back("step " + std::to_string(index_));
    if (onStep_) onStep_();
  }
  void stopSimulatedMove() override { log_.steps.push_back("stop " + std::to_string(index_)); }

 private:
  int32_t index_;
  // Held by reference: the log must outlive the last step or stop of the motor.
  StepLog& log_;
  std::function<void()> onStep_;
};

class SimulationTimerTest : public ::testing::Test {
 protected:
  void SetUp() override { lib_.library().user()->setUserRole(UserRoles::DEVELOPER); }
  SimulationTimer& timer() { return lib_.library().simulationTimer(); }
  bool logged(const std::string& text) const {
    // The text has to be the whole message, because the match runs from the end of the record's
    // prefix to its CR LF; "newTotal = 1" is not found in a record ending in 12.
    return lib_.logText().find("] " + text + "\r\n") != std::string::npos;
  }
  std::vector<std::string> soundCalls() const {
    std::vector<std::string> calls;
    for (const auto& call : lib_.ui().calls())
      if (call.kind == "playSoundLooping" || call.kind == "stopSound") calls.push_back(call.kind);
    return calls;
  }

  TempLibrary lib_;
  StepLog log_;
};

TEST_F(SimulationTimerTest, FirstUseLoadsItOnce) {
  EXPECT_FALSE(timer().loaded());
  EXPECT_FALSE(logged("Initializing Simulation and Communication Subsystems"));
  timer().addCallbackMotor(1, std::make_shared<RecordingMotor>(1, log_));
  // Adding the motor has already loaded the timer, so this explicit call is the second one and
  // must not log again.
  timer().load();
  EXPECT_TRUE(timer().loaded());
  const std::string text = lib_.logText();
  const std::string line = "Initializing Simulation and Communication Subsystems";
  EXPECT_NE(text.find(line), std::string::npos);
  // The first and the last occurrence are at the same place only when the line was logged once.
  EXPECT_EQ(text.find(line), text.rfind(line)) << "loaded once";
}

TEST_F(SimulationTimerTest, RegistrationKeepsOneEntryPerIndexInOrder) {
  auto one = std::make_shared<RecordingMotor>(1, log_);
  timer().addCallbackMotor(1, one);
  timer().addCallbackMotor(2, std::make_shared<RecordingMotor>(2, log_));
  timer().addCallbackMotor(1, one);
  EXPECT_EQ(timer().count(), 2);
  EXPECT_TRUE(logged("### Adding callback motor 1"));
  EXPECT_TRUE(logged("### Added callback motor 1 newTotal = 1"));
  EXPECT_TRUE(logged("### Added callback motor 2 newTotal = 2"));
  // The first registration of motor 1 logged a total of 1, so a line with total 2 can only come
  // from the repeated one.
  EXPECT_NE(lib_.logText().rfind("### Added callback motor 1 newTotal = 2"), std::string::npos);
  timer().tick();
  EXPECT_EQ(log_.steps, (std::vector<std::string>{"step 1", "step 2"}));
}

TEST_F(SimulationTimerTest, EveryMotorRegisteredAtItsTurnIsSteppedOnce) {
  // Motor 1 ends its move in the tick and registers motor 4; motor 2 unregisters motor 3.
  auto four = std::make_shared<RecordingMotor>(4, log_);
  timer().addCallbackMotor(1, std::make_shared<RecordingMotor>(1, log_, [&] {
                             timer().removeCallbackMotor(1);
                             timer().addCallbackMotor(4, four);
                           }));
  timer().addCallbackMotor(
      2, std::make_shared<RecordingMotor>(2, log_, [&] { timer().removeCallbackMotor(3); }));
  timer().addCallbackMotor(3, std::make_shared<RecordingMotor>(3, log_));
  timer().tick();
  // Motor 4 was added after the walk began and waits for the next tick; motor 3 was removed before
  // its turn and is skipped.
  EXPECT_EQ(log_.steps, (std::vector<std::string>{"step 1", "step 2"}));
  log_.steps.clear();
  timer().tick();
  // Motor 2 removes motor 3 again in this tick, although it is no longer registered, and the walk
  // still reaches motor 4.
  EXPECT_EQ(log_.steps, (std::vector<std::string>{"step 2", "step 4"}));
}

TEST_F(SimulationTimerTest, LastRemovalStopsTimerAndSoundUnlessMuted) {
  timer().addCallbackMotor(1, std::make_shared<RecordingMotor>(1, log_));
  timer().start();
  EXPECT_TRUE(timer().enabled());
  // Index 0 was never registered: the removal is logged, the total stays 1 and the timer keeps
  // running.
  timer().removeCallbackMotor(0);
  EXPECT_TRUE(logged("### Removed callback motor 0 newTotal = 1"));
  EXPECT_TRUE(timer().enabled());
  timer().removeCallbackMotor(1);
  EXPECT_FALSE(timer().enabled());
  EXPECT_EQ(soundCalls(), (std::vector<std::string>{"stopSound"}));
  lib_.library().flags().simulationMute = true;
  timer().removeCallbackMotor(0);
  EXPECT_EQ(soundCalls(), (std::vector<std::string>{"stopSound"})) << "muted: no sound call";
}

TEST_F(SimulationTimerTest, AFailingStepEndsThatMoveAndTheWalkGoesOn) {
  timer().addCallbackMotor(1, std::make_shared<RecordingMotor>(1, log_, [] {
                             throw tavlo::AutomationError(tavlo::ErrorNumber::Overflow);
                           }));
  timer().addCallbackMotor(2, std::make_shared<RecordingMotor>(2, log_));
  timer().start();
  timer().tick();
  EXPECT_EQ(log_.steps, (std::vector<std::string>{"step 1", "stop 1", "step 2"}));
  EXPECT_FALSE(timer().isRegistered(1));
  // Motor 2 is still registered, so the failure of motor 1 must not switch the timer off.
  EXPECT_TRUE(timer().enabled());
  EXPECT_TRUE(logged("Simulated motor 1 stopped: its step failed -> Overflow"));
  timer().removeCallbackMotor(2);
  EXPECT_FALSE(timer().enabled());
}

}  // namespace
}  // namespace korrin
