// Simulated motors moving: the profile through the motor's members, the timer's registration and
// the motion sound, the waits on the injected clock, the samples of simulated path runs, and one
// move stepped by the real 10 ms timer.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <chrono>

#include "library/motorlink/motor_simulation.h"
#include "library/motorlink/motor_wait.h"
#include "library/motorlink/tests/simulated_motor_fixture.h"
#include "testsupport/motor_wait_clock.h"

namespace korrin::testing {
namespace {

using std::chrono::seconds;

// Starts moves on simulated motors and steps them by calling the timer's tick directly, so that
// positions and tick counts are exact and need no real time. A start registers the motor with the
// timer, ticks advance its axis, and the end of the move or a stop takes it off again; when no
// motor is left the timer is disabled and the sound stopped. Waits read a replaceable clock, and
// the stop flags live in the library that the motors share. The closing test leaves the stepping
// to the running timer.
std::vector<std::string> soundCalls(const tavlo::HeadlessUiServices& ui) {
  std::vector<std::string> calls;
  for (const auto& call : ui.calls())
    if (call.kind == "playSoundLooping" || call.kind == "stopSound") calls.push_back(call.kind);
  return calls;
}

// The ramps take 2000 counts each, so full speed lasts from 2000 to 38000, which is 40000 - 2000.
// At one revolution of 4000 counts a second that makes about 1 s, 9 s and 1 s, in line with 1098
// ticks of 10 ms.
TEST_F(SimulatedMotorTest, AMoveOfOneRevolutionPerSecondEndsOnItsTarget) {
  auto m = motor(2, 0);
  m->setName("X");
  m->goToPosition(40000, 64425, 16);
  EXPECT_EQ(m->axis().p1(), 2000);
  EXPECT_EQ(m->axis().p2(), 38000);
  EXPECT_EQ(m->axis().p3(), 40000);
  EXPECT_TRUE(m->isMoving());
  EXPECT_TRUE(timer().isRegistered(2));
  EXPECT_EQ(runToEnd(*m), 1098);
  EXPECT_EQ(m->position(), 40000);
  EXPECT_FALSE(m->isMoving());
  EXPECT_FALSE(timer().isRegistered(2));
  EXPECT_TRUE(logged("goToPosition -> PositionMode[p=40000][v=64425][a=16]"));
  EXPECT_TRUE(logged("Trapezoidal profile [2000 , 38000 , 40000]"));
  EXPECT_TRUE(logged("Stopping MP"));
}

// A velocity move is run as a move to a target far outside the travel, here -10000000. The sign of
// the velocity goes into the direction and the buffered velocity keeps the magnitude. The limit at
// 0 ends the move and latches Bl, which then counts as a fault.
TEST_F(SimulatedMotorTest, VelocityMoveRunsDownToTheNegativeLimit) {
  auto m = motor(2, 20000);
  m->goWithVelocity(-500000, NO_VALUE);
  EXPECT_EQ(m->bufferedPosition(), -10000000);
  EXPECT_EQ(m->bufferedVelocity(), 500000);
  EXPECT_EQ(m->axis().direction(), -1);
  runToEnd(*m);
  EXPECT_EQ(m->position(), 0);
  EXPECT_TRUE(m->hasFault());
  EXPECT_EQ(m->getResponseOf("RBl"), "1");
  EXPECT_TRUE(logged("goWithVelocity -> VelocityMode[v=-500000][a=-31913]"));
  EXPECT_TRUE(logged("Stopping MV"));
  // Standing on the switch: a move further into it stops at once; a move back runs.
  m->goWithVelocity(-1000, 100);
  EXPECT_FALSE(m->isMoving());
  m->goToRelativePosition(100, 64425, 16);
  // The latched Bl does not block the way out: only the direction of the new move decides.
  EXPECT_TRUE(m->isMoving());
}

TEST_F(SimulatedMotorTest, RefusedStartsChangeNothingAndAStillVelocityMoveStops) {
  auto m = motor(2, 0);
  m->goToPosition(30000, 200000, 100);
  // Thirty ticks bring the move under way without ending it, so the refused start below meets a
  // running motor.
  for (int i = 0; i < 30; ++i)
    timer().tick();
  const int32_t where = m->position();
  m->setVelocity(0);
  m->startMotion();
  EXPECT_TRUE(m->isMoving()) << "a refused start leaves the running move";
  EXPECT_TRUE(loggedPart("Can't start the motion. Veloctiy = 0, Acceleration = 100"));
  // The running move took its target when it started, so this value would count only at the next
  // start.
  m->setPosition(-5);
  runToEnd(*m);
  EXPECT_EQ(m->position(), 30000) << "setters change only the buffered values";
  EXPECT_GT(m->position(), where);

  m->goToPosition(0, 200000, 100);
  for (int i = 0; i < 30; ++i)
    timer().tick();
  // Unlike startMotion with a buffered velocity of 0, which is refused and leaves the move
  // running, goWithVelocity(0) ends it.
  m->goWithVelocity(0, 100);
  EXPECT_FALSE(m->isMoving()) << "velocity 0 is a stop";
  EXPECT_FALSE(timer().isRegistered(2));
}

TEST_F(SimulatedMotorTest, TimerRegistersMovesInOrderAndStepsEachOncePerTick) {
  auto one = motor(1, 0);
  auto two = motor(2, 0);
  one->goToPosition(10, 64425, 1000);
  two->goToPosition(30000, 64425, 16);
  EXPECT_TRUE(logged("### Adding callback motor 1"));
  EXPECT_TRUE(logged("### Added callback motor 1 newTotal = 1"));
  EXPECT_TRUE(logged("### Added callback motor 2 newTotal = 2"));
  one->goToPosition(20, 64425, 1000);
  EXPECT_EQ(timer().count(), 2) << "a second start keeps one entry";
  // The first start of motor 1 logged a total of 1, so this line can only come from the second
  // start, which found motor 2 registered as well.
  EXPECT_NE(lib_.logText().rfind("### Added callback motor 1 newTotal = 2"), std::string::npos);
  // Motor 1 ends in a tick in which motor 2 is still stepped.
  int ticks = 0;
  while (timer().isRegistered(1)) {
    // An axis clock advances 10 ms in a tick. Comparing it in the tick that removes motor 1 shows
    // that the removal neither skips motor 2 nor steps it twice.
    const int32_t clockBefore = two->axis().clock();
    timer().tick();
    ++ticks;
    EXPECT_EQ(two->axis().clock(), clockBefore + 10) << "tick " << ticks;
  }
  EXPECT_EQ(one->position(), 20);
  EXPECT_TRUE(timer().isRegistered(2));
  // Three starts give three play calls, the restart included, and no stop call although motor 1
  // has ended: motor 2 is still moving.
  EXPECT_EQ(soundCalls(lib_.ui()),
            (std::vector<std::string>{"playSoundLooping", "playSoundLooping", "playSoundLooping"}));
  for (const auto& call : lib_.ui().calls()) {
    if (call.kind == "playSoundLooping") {
      EXPECT_EQ(call.text, lib_.library().folders().data + "/tavlo.wav");
    }
  }
  two->StopMotion(false);
  EXPECT_FALSE(timer().enabled());
  EXPECT_EQ(soundCalls(lib_.ui()).back(), "stopSound");
}

// Motor 0 has no move of its own here. It answers isMoving and passes on the stop through the
// motors given to chain().
TEST_F(SimulatedMotorTest, StoppingTheMotorForAllMotorsStopsEachAndSilences) {
  auto all = motor(0);
  auto one = motor(1, 0);
  auto two = motor(2, 0);
  chain({one, two});
  one->goToPosition(30000, 64425, 16);
  two->goToPosition(30000, 64425, 16);
  for (int i = 0; i < 100; ++i)
    timer().tick();
  EXPECT_TRUE(all->isMoving());
  const int32_t where = one->position();
  all->StopMotion(true);
  EXPECT_FALSE(all->isMoving());
  EXPECT_EQ(one->position(), where) << "a stop leaves the motor where it is";
  EXPECT_EQ(timer().count(), 0);
  EXPECT_FALSE(timer().enabled());
  // Forgets the sounds of the moves and of the first stop, so that the loop below judges the
  // second stop alone.
  lib_.ui().clearCalls();
  all->StopMotion(true);
  EXPECT_TRUE(logged("### Removed callback motor 0 newTotal = 0"));
  const std::vector<std::string> calls = soundCalls(lib_.ui());
  // Without this check the loop would also pass on an empty list.
  ASSERT_FALSE(calls.empty());
  for (const std::string& call : calls)
    EXPECT_EQ(call, "stopSound") << "with no motor moving the sound is stopped again";
}

// The mute flag holds back the stop call as well as the play call.
TEST_F(SimulatedMotorTest, MutedMovesMakeNoSound) {
  lib_.library().flags().simulationMute = true;
  auto m = motor(2, 0);
  m->goToPosition(100, 64425, 16);
  runToEnd(*m);
  m->StopMotion(true);
  EXPECT_TRUE(soundCalls(lib_.ui()).empty());
}

TEST_F(SimulatedMotorTest, WaitForStopTimesOutOnTheInjectedClock) {
  tavlo::testing::ScopedMotorWaitClock clock(seconds(1));
  auto m = motor(2, 20000);
  m->setName("Motor2");
  // The velocity is so low that the motor is nowhere near a limit when the wait gives up. The
  // time-out is reported by False and a log line, not by an error.
  m->goWithVelocity(100, 1);
  EXPECT_FALSE(m->WaitForStop(5, false));
  EXPECT_TRUE(logged("Motor Motor2 didn't stop within 5 seconds."));
  EXPECT_TRUE(m->isMoving()) << "a time-out does not stop the motor";
}

TEST_F(SimulatedMotorTest, AStopOnALimitIsAFaultUnlessIgnored) {
  tavlo::testing::ScopedMotorWaitClock clock;
  auto m = motor(2, 39000);
  // The target lies 5000 counts past the positive limit of 40000, so the move ends on the switch
  // and not at its target.
  m->goToPosition(45000, 500000, 1000);
  runToEnd(*m);
  EXPECT_EQ(m->position(), 40000);
  std::string description;
  EXPECT_EQ(errorNumber([&] { m->WaitForStop(10, false); }, &description), 8);
  EXPECT_EQ(description, "Error encountered while waiting for stop");
  EXPECT_TRUE(m->WaitForStop(10, true));
}

TEST_F(SimulatedMotorTest, TheStopRequestEndsWaitForStartButNotWaitForStop) {
  tavlo::testing::ScopedMotorWaitClock clock;
  auto m = motor(2, 0);
  lib_.library().flags().programStop = true;
  // The count runs on across tests, so only its growth can be checked.
  const uint64_t honoured = stopRequestsHonoured();
  std::string description;
  EXPECT_EQ(errorNumber([&] { m->waitForStart(); }, &description), 14);
  EXPECT_EQ(description, "Exiting waitForStart command.");
  EXPECT_FALSE(lib_.library().flags().programStop) << "consumed";
  // Counted as a real motor's wait is, so a sequence of waits sees the Stop.
  EXPECT_EQ(stopRequestsHonoured(), honoured + 1);

  m->goToPosition(50, 64425, 1000);
  // The motor is already moving, so the wait has nothing to wait for.
  EXPECT_NO_THROW(m->waitForStart());
  lib_.library().flags().programStop = true;
  // The wait lets the timer step the move to its end.
  timer().start();
  EXPECT_TRUE(m->WaitForStop(10, false));
  EXPECT_EQ(m->position(), 50);
  EXPECT_TRUE(lib_.library().flags().programStop) << "WaitForStop leaves the request";
}

// A sample past a limit puts the motor on the limit, sets the bits and then raises the error. A
// pending stop request is taken back by the error it causes, so the next sample works again.
TEST_F(SimulatedMotorTest, PathSamplesHonourTheStopRequestAndTheLimits) {
  auto m = motor(2, 1000);
  lib_.library().flags().motionStop = true;
  std::string description;
  EXPECT_EQ(errorNumber([&] { m->setRealTimePosition(2000); }, &description), 8);
  EXPECT_EQ(description, "Motion stopped");
  EXPECT_EQ(m->position(), 1000);
  EXPECT_FALSE(lib_.library().flags().motionStop);
  m->setRealTimePosition(2000);
  EXPECT_EQ(m->position(), 2000);
  EXPECT_EQ(m->getResponseOf("RW"), "1") << "Bt set by a sample";
  EXPECT_EQ(errorNumber([&] { m->setRealTimePosition(40001); }, &description), 8);
  EXPECT_EQ(description, "Positive limit switch reached");
  EXPECT_EQ(m->position(), 40000);
  // The sum is 642. Bit 0, Bt, is missing because hitting the limit ended the motion that the
  // sample before had set.
  EXPECT_EQ(m->getResponseOf("RW"), std::to_string(2 + 128 + 512)) << "Br, Bo, Bp";
  EXPECT_EQ(errorNumber([&] { m->setRealTimePosition(-1); }, &description), 8);
  EXPECT_EQ(description, "Negative limit switch reached");
  EXPECT_EQ(m->position(), 0);
  // Br stays latched from the other end of the travel, while Bp is gone because the motor no
  // longer stands at the positive limit.
  EXPECT_EQ(m->getResponseOf("RW"), std::to_string(2 + 4 + 128 + 1024)) << "Br, Bl, Bo, Bm";
  m->setRealTimePosition(10);
  EXPECT_EQ(m->getResponseOf("RW"), std::to_string(1 + 2 + 4)) << "Bo and Bm cleared, Bt set";
}

TEST_F(SimulatedMotorTest, TheRealTimerEndsAMoveExactlyOnItsTarget) {
  auto m = motor(2, 0);
  QElapsedTimer elapsed;
  elapsed.start();
  m->goToPosition(1000, 64425, 16);
  EXPECT_TRUE(timer().enabled());
  EXPECT_TRUE(m->WaitForStop(-1, false));
  EXPECT_EQ(m->position(), 1000);
  EXPECT_FALSE(timer().enabled());
  // The 64 ticks take 640 ms. The bound is lower to leave room for ticks that come early, and
  // there is no upper bound because a busy machine may delay them.
  EXPECT_GE(elapsed.elapsed(), 500) << "64 ticks of 10 ms";
}

}  // namespace
}  // namespace korrin::testing
