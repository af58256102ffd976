// Moves, stops and motion waits over the real engine and the chain emulator, whose motors move
// over motor time on a test time scale while the waits read a clock the test moves.
#include <gtest/gtest.h>

#include <QTimer>

#include "engine/engine_boundary.h"
#include "library/context/library.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/user.h"
#include "library/motorlink/motor.h"
#include "library/motorlink/motor_wait.h"
#include "platform/member_table.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/motor_wait_clock.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::MemberKind;
using tavlo::Variant;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainFixture;
using tavlo::testing::ScopedMotorWaitClock;
using Lines = std::vector<std::string>;

// Folds a call's return value and its error into one string, so a table row can expect either. An
// empty result gives "", a Boolean gives "True" or "False", and an AutomationError numbered 14
// gives "#14". Exceptions of other types are not caught here and fail the test.
std::string outcome(const std::function<Variant()>& call) {
  try {
    const Variant result = call();
    return result.isEmpty() ? "" : result.toString();
  } catch (const tavlo::AutomationError& e) {
    return "#" + std::to_string(e.number());
  }
}

// Lines without the polls of the trajectory bit.
Lines withoutPolls(const Lines& lines) {
  Lines kept;
  // The order of the remaining lines is kept, so callers can still compare whole sequences.
  for (const std::string& line : lines)
    if (line != "RBt") kept.push_back(line);
  return kept;
}

// Three motors of the same type on one emulated chain. Tests act on them through the library's
// Motor objects and look at the result in the emulator, so a wrong answer from the library cannot
// hide a wrong motion.
class MotorMotionTest : public ::testing::Test {
 protected:
  // Returned by reference because the tests both raise the request and check whether a wait has
  // consumed it.
  bool& stopFlag() { return fx_.lib().library().flags().programStop; }
  bool moving(int motor) { return fx_.chain().motor(motor).motion.moving; }
  // A move of the emulated motor at the default speed, as a goToPosition would start it.
  void startEmulatedMove(int motor, int32_t from, int32_t to) {
    // Changes the emulator's state directly instead of sending motion commands, so a test of a
    // wait doesn't depend on the library's move methods.
    fx_.update(motor, [&](EmulatedMotor& m) {
      m.position = from;
      m.motion.start(from, to, 500000, 100);
    });
  }
  void stopEmulatedMove(int motor) {
    fx_.update(motor, [](EmulatedMotor& m) { m.motion.halt(); });
  }

  MotorChainFixture fx_{{.types = {1, 1, 1}}};
};

TEST_F(MotorMotionTest, MovesSendTheirLines) {
  // Frozen motor time: every move stays where it starts.
  fx_.chain().setTimeScale(0);
  struct Row {
    const char* what;
    int motor;
    std::function<void(Motor&)> call;
    Lines lines;
  };
  // The rows fix how arguments become lines. NO_VALUE becomes A=100 and V=500000. A velocity's
  // sign goes into the far target and only its magnitude into V: -20000 gives V=20000 with
  // P=-10000000. Velocity 0 ends with X instead of G. A relative move reads the position with RP
  // first and adds the distance: from 2500, +100 gives P=2600 and -600 gives P=1900.
  const Row rows[] = {
      {"goToPosition with defaults",
       2,
       [](Motor& m) { m.goToPosition(5000, NO_VALUE, NO_VALUE); },
       {"MP", "P=5000", "A=100", "V=500000", "G"}},
      {"goWithVelocity",
       1,
       [](Motor& m) { m.goWithVelocity(-20000, 50); },
       {"ZS", "MP", "A=50", "V=20000", "P=-10000000", "y=V", "Ry", "G"}},
      {"goWithVelocity with defaults",
       1,
       [](Motor& m) { m.goWithVelocity(NO_VALUE, NO_VALUE); },
       {"ZS", "MP", "A=100", "V=500000", "P=10000000", "y=V", "Ry", "G"}},
      {"goWithVelocity at 0",
       1,
       [](Motor& m) { m.goWithVelocity(0, 30); },
       {"ZS", "MP", "A=30", "V=0", "P=10000000", "y=V", "Ry", "X"}},
      {"velocity -5000 sets the direction",
       1,
       [](Motor& m) {
         // The sign must survive from this call to the next one: only V=5000 is sent here, and
         // setVelocityMode then picks the negative target.
         m.setVelocity(-5000);
         m.setVelocityMode();
         m.startMotion();
       },
       {"V=5000", "MP", "P=-10000000", "y=V", "Ry", "G"}},
      {"velocity -500, position mode",
       1,
       [](Motor& m) {
         m.setVelocity(-500);
         // In position mode the remembered sign has no effect on the lines: no target is sent,
         // only MP.
         m.setPositionMode();
         m.startMotion();
       },
       {"V=500", "MP", "G"}},
      {"goToRelativePosition while moving",
       3,
       [](Motor& m) { m.goToRelativePosition(100, 1000, 10); },
       {"MP", "RP", "P=2600", "A=10", "V=1000", "G"}},
      {"goToRelativePosition with defaults",
       3,
       [](Motor& m) { m.goToRelativePosition(-600, NO_VALUE, NO_VALUE); },
       {"MP", "RP", "P=1900", "A=100", "V=500000", "G"}},
      {"PauseMotion", 1, [](Motor& m) { m.PauseMotion(); }, {}},
  };
  for (const Row& row : rows) {
    // Done before each row, because the relative moves restart motor 3 towards another target.
    // Each of them has to begin at 2500 with the motor already moving for its expected P to hold.
    fx_.update(3, [](EmulatedMotor& m) {
      m.position = 2500;
      m.motion.start(2500, 100000, 500000, 100);  // moving, and standing still in frozen time
    });
    fx_.clearLines();
    row.call(*fx_.motor(row.motor));
    EXPECT_EQ(fx_.lines(row.motor), row.lines) << row.what;
  }

  // StopMotion by member name: only True (-1) decelerates.
  for (const auto& [arg, line] : {std::pair{Variant(true), "X"}, std::pair{Variant(false), "S"},
                                  std::pair{Variant(int32_t{1}), "S"}}) {
    fx_.clearLines();
    std::vector<Variant> args = {arg};
    tavlo::invokeMember(*fx_.motor(1), "StopMotion", MemberKind::Method, args);
    EXPECT_EQ(fx_.lines(1), Lines{line}) << arg.toString();
  }

  // The motor for all motors sends the same lines with index 0.
  fx_.clearLines();
  fx_.allMotors()->goToPosition(700, 900, 9);
  for (int m = 1; m <= 3; ++m)
    EXPECT_EQ(fx_.lines(m), (Lines{"MP", "P=700", "A=9", "V=900", "G"})) << m;
  // The three motors record the same lines whether they were addressed together or one by one. The
  // raw bytes tell these apart: index 0 shows as the leading byte 0x80. The escape ends before the
  // M, which is not a hex digit.
  EXPECT_NE(fx_.chain().receivedBytes().find("\x80MP\r"), std::string::npos);
}

TEST_F(MotorMotionTest, DeveloperMoveLinesOnlyForTheDeveloperRole) {
  fx_.chain().setTimeScale(0);
  fx_.motor(1)->goToPosition(5000, NO_VALUE, 20);
  fx_.motor(1)->goWithVelocity(100, NO_VALUE);
  // The log accumulates, so these absence checks have to come before the role is raised and the
  // same calls are repeated.
  EXPECT_EQ(fx_.lib().logText().find("PositionMode["), std::string::npos);
  EXPECT_EQ(fx_.lib().logText().find("Simulating MV"), std::string::npos);
  fx_.lib().library().user()->setUserRole(UserRoles::DEVELOPER);
  fx_.motor(1)->goToPosition(5000, NO_VALUE, 20);
  fx_.motor(1)->goToRelativePosition(-5, 7, 8);
  fx_.motor(1)->goWithVelocity(100, NO_VALUE);
  const std::string log = fx_.lib().logText();
  // The logged values are the arguments as passed, before defaults are filled in: NO_VALUE appears
  // as -31913, and the relative move shows its distance -5 rather than a target.
  for (const char* line :
       {"] goToPosition -> PositionMode[p=5000][v=-31913][a=20]\r\n",
        "] goToRelativePosition -> PositionMode[p=-5][v=7][a=8]\r\n",
        "] goWithVelocity -> VelocityMode[v=100][a=-31913]\r\n", "] Simulating MV\r\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(MotorMotionTest, WaitForStopScenarios) {
  // One call of WaitForStop with the state around it. timeOut is in seconds, with -1 for none, and
  // result is in the form outcome() gives. stillMoving shows that a wait ended by a time-out or a
  // stop request leaves the motor running.
  struct Scenario {
    const char* what;
    int32_t timeOut;
    bool ignoreFault;
    bool flagBefore;
    std::function<void(ScopedMotorWaitClock&)> setup;
    std::string result;
    bool stillMoving;
    bool flagAfter;
  };
  // Lies between the start at 0 and the target of 9000000, so the move is sure to run into the
  // switch.
  constexpr int32_t kRight = 3000;
  const Scenario scenarios[] = {
      {"a move that ends", 10, false, false,
       [&](ScopedMotorWaitClock&) { startEmulatedMove(1, 0, 2000); }, "True", false, false},
      {"a time-out while moving", 3, false, false,
       [&](ScopedMotorWaitClock& clock) {
         startEmulatedMove(1, 0, 9000000);
         // The clock moves by this step as the wait reads it, so three seconds pass in a few polls
         // without real waiting.
         clock.setStep(1s);
       },
       "False", true, false},
      {"stopped at the time-out", 3, false, false,
       [&](ScopedMotorWaitClock& clock) {
         startEmulatedMove(1, 0, 9000000);
         clock.setStep(1s);
         // The reading that finds the time-out passed stops the motor before the last poll.
         clock.onReading([&](int reading, auto) {
           // The motor has stopped by the time of the last poll, so the wait reports True even
           // though its time was up.
           if (reading == 5) stopEmulatedMove(1);
         });
       },
       "True", false, false},
      {"the stop request with a time-out", 10, false, true,
       [&](ScopedMotorWaitClock&) { startEmulatedMove(1, 0, 9000000); }, "#14", true, false},
      {"the stop request without a time-out", -1, false, true,
       [&](ScopedMotorWaitClock&) { startEmulatedMove(1, 0, 2000); }, "True", false, true},
      {"a stop on the right limit", 10, false, false,
       [&](ScopedMotorWaitClock&) {
         fx_.update(1, [&](EmulatedMotor& m) { m.rightLimit = kRight; });
         startEmulatedMove(1, 0, 9000000);
       },
       "#8", false, false},
      {"a stop on the right limit, faults ignored", 10, true, false,
       [&](ScopedMotorWaitClock&) {
         fx_.update(1, [&](EmulatedMotor& m) { m.rightLimit = kRight; });
         startEmulatedMove(1, 0, 9000000);
       },
       "True", false, false},
      {"a position error at the end", -1, false, false,
       [&](ScopedMotorWaitClock&) {
         fx_.update(1, [](EmulatedMotor& m) { m.positionErrorAtEnd = true; });
         startEmulatedMove(1, 0, 2000);
       },
       "#8", false, false},
      {"a clock jump beyond the time-out", 5, false, false,
       [&](ScopedMotorWaitClock& clock) {
         startEmulatedMove(1, 0, 9000000);
         clock.onReading([&](int reading, auto) {
           if (reading == 3) clock.advance(10h);
         });
       },
       "False", true, false},
  };
  fx_.chain().setTimeScale(20);
  for (const Scenario& s : scenarios) {
    // Clears what the previous row left behind. A right limit still at 3000, for example, would
    // stop the 9000000 move of the clock jump row and turn its time-out into a fault.
    fx_.update(1, [](EmulatedMotor& m) {
      m.motion.halt();
      m.statusBits = 0;
      m.rightLimit.reset();
      m.positionErrorAtEnd = false;
    });
    stopFlag() = s.flagBefore;
    // A new clock for each row starts with a 1 ms step and no reading callback, so it must exist
    // before setup adjusts it.
    ScopedMotorWaitClock clock(1ms);
    s.setup(clock);
    // Comes after setup, so that the record holds only what the wait itself sends.
    fx_.clearLines();
    const std::string result =
        outcome([&] { return Variant(fx_.motor(1)->WaitForStop(s.timeOut, s.ignoreFault)); });
    EXPECT_EQ(result, s.result) << s.what;
    EXPECT_EQ(moving(1), s.stillMoving) << s.what;
    EXPECT_EQ(stopFlag(), s.flagAfter) << s.what;
    const Lines lines = fx_.lines(1);
    // The request is noticed right after a poll, and the wait leaves without the fault queries.
    if (s.result == "#14") {
      EXPECT_EQ(lines, Lines{"RBt"}) << "ended at the first poll";
    }
    // Once the motor is found stopped, the three fault queries follow in both cases. Ignoring
    // faults changes the outcome, not the lines sent.
    if (s.result == "True" || s.result == "#8") {
      EXPECT_EQ(withoutPolls(lines), (Lines{"RBm", "RBp", "RBe"})) << s.what;
    }
    // Converted to std::string because comparing two char pointers would compare addresses. The
    // exact list also shows that a time-out sends no fault queries.
    if (std::string(s.what) == "a clock jump beyond the time-out") {
      EXPECT_EQ(lines, (Lines{"RBt", "RBt", "RBt", "RBt"}))
          << "three polls, then the one more poll of the time-out";
    }
  }
  // The last row leaves the motor moving.
  stopEmulatedMove(1);
  const std::string log = fx_.lib().logText();
  const std::string name = fx_.motor(1)->name();
  for (const char* seconds : {"3", "5"})
    EXPECT_NE(log.find("] Motor " + name + " didn't stop within " + seconds + " seconds.\r\n"),
              std::string::npos)
        << seconds;
}

TEST_F(MotorMotionTest, TheMotorForAllMotorsWaitsForTheLastMovingMotor) {
  fx_.chain().setTimeScale(20);
  ScopedMotorWaitClock clock(1ms);
  // The longest move belongs to the middle motor, so a wait that watched only the first or the
  // last motor would return too early and fail the checks below.
  startEmulatedMove(1, 0, 500);
  startEmulatedMove(2, 0, 3000);
  startEmulatedMove(3, 0, 1500);
  EXPECT_TRUE(fx_.allMotors()->WaitForStop(-1, false));
  for (int m = 1; m <= 3; ++m)
    EXPECT_FALSE(moving(m)) << m;
  EXPECT_EQ(fx_.chain().motor(2).position, 3000);
}

TEST_F(MotorMotionTest, WaitForStopByNameTakesItsDefaults) {
  fx_.chain().setTimeScale(20);
  // With a full second per step, a short default time-out would expire quickly and show up as
  // False.
  ScopedMotorWaitClock clock(1s);
  stopFlag() = true;
  startEmulatedMove(1, 0, 2000);
  std::vector<Variant> none;
  EXPECT_TRUE(tavlo::invokeMember(*fx_.motor(1), "WaitForStop", MemberKind::Method, none).toBool());
  EXPECT_TRUE(stopFlag()) << "no time-out: the stop request stays";
  fx_.update(1, [](EmulatedMotor& m) { m.leftLimit = -100; });
  // The move from 2000 towards -5000 meets the left limit at -100, which gives the fault that the
  // default arguments must report.
  startEmulatedMove(1, 2000, -5000);
  EXPECT_EQ(outcome([&] {
              return tavlo::invokeMember(*fx_.motor(1), "WaitForStop", MemberKind::Method, none);
            }),
            "#8")
      << "faults are not ignored";
  // The member table marks the two methods that block as waits, while isMoving, which asks once,
  // is a plain call.
  EXPECT_EQ(fx_.motor(1)->classInfo().find("WaitForStop", MemberKind::Method)->callKind,
            tavlo::CallKind::Wait);
  EXPECT_EQ(fx_.motor(1)->classInfo().find("waitForStart", MemberKind::Method)->callKind,
            tavlo::CallKind::Wait);
  EXPECT_EQ(fx_.motor(1)->classInfo().find("isMoving", MemberKind::Method)->callKind,
            tavlo::CallKind::Plain);
}

TEST_F(MotorMotionTest, WaitForStartEndsOnAMoveOrTheStopRequest) {
  fx_.chain().setTimeScale(1);
  // The move is started from a timer while waitForStart blocks, so this works only if the wait
  // keeps the event loop running. The distant target keeps the motor moving until the check after
  // it.
  QTimer::singleShot(20, [&] { fx_.motor(2)->goToPosition(900000, NO_VALUE, NO_VALUE); });
  fx_.motor(2)->waitForStart();
  EXPECT_TRUE(moving(2));
  // Motor 2 must stand still again, or the second wait would return at once instead of meeting the
  // stop request.
  stopEmulatedMove(2);

  QTimer::singleShot(20, [&] { stopFlag() = true; });
  try {
    fx_.motor(2)->waitForStart();
    ADD_FAILURE() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorCodes::USER_INTERRUPTION);
    EXPECT_EQ(e.description(), "Exiting waitForStart command.");
  }
  EXPECT_FALSE(stopFlag());
}

TEST_F(MotorMotionTest, TimersRunDuringAWaitAndTheirStopReachesTheMotor) {
  fx_.chain().setTimeScale(1);
  startEmulatedMove(1, 0, 9000000);
  int ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    // Calls into the same motor while its wait is still on the stack. The timer goes on ticking,
    // so a final count of 5 shows that the wait returned before another tick.
    if (++ticks == 5) fx_.motor(1)->StopMotion(false);
  });
  timer.start();
  EXPECT_TRUE(fx_.motor(1)->WaitForStop(-1, false));
  EXPECT_EQ(ticks, 5) << "the wait ended at the next poll after the stop";
  const Lines lines = fx_.lines(1);
  EXPECT_EQ(withoutPolls(lines), (Lines{"S", "RBm", "RBp", "RBe"}));
  EXPECT_GT(lines.size(), 6u) << "polls before and after the stop";
  // The last three lines are the fault queries, so this is the final poll. It comes after the S,
  // which shows that the wait learned of the stop by asking the motor.
  EXPECT_EQ(lines[lines.size() - 4], "RBt");
}

TEST_F(MotorMotionTest, ClosingTheConnectionInsideAWaitEndsItWithTheEnginesCode) {
  fx_.chain().setTimeScale(1);
  startEmulatedMove(1, 0, 9000000);
  // A weak pointer, because a shared one held here would itself keep the motor alive and defeat
  // the check for expiry.
  std::weak_ptr<Motor> watched = fx_.motor(1);
  QTimer::singleShot(20, [&] { fx_.releaseConnection(); });
  try {
    fx_.motor(1)->WaitForStop(-1, false);
    ADD_FAILURE() << "no error";
  } catch (const tavlo::AutomationError& e) {
    // Read through engineCodeOf and not number(), so this 8 is not the "#8" the fault tests
    // expect.
    EXPECT_EQ(dri::engineCodeOf(e), 8);
  }
  EXPECT_TRUE(watched.expired()) << "the wait held the last reference";
  // The emulated motor runs on after the connection is gone, and is halted from the emulator's
  // side.
  stopEmulatedMove(1);
}

TEST_F(MotorMotionTest, TheHomingWaitEndsOnTheStopRequestAlsoOnceStopped) {
  fx_.chain().setTimeScale(1);
  startEmulatedMove(1, 0, 9000000);
  QTimer::singleShot(20, [&] {
    // Both happen in one slot, so the next poll finds the motor stopped and the request set
    // together. The wait must still raise the interruption rather than report a normal stop,
    // unlike WaitForStop(-1), which leaves the request alone.
    fx_.motor(1)->StopMotion(false);  // the Stop button stops the motors...
    stopFlag() = true;                // ...and requests the program stop
  });
  try {
    fx_.motor(1)->waitUntilStopped(true);
    ADD_FAILURE() << "no error";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorCodes::USER_INTERRUPTION);
    EXPECT_EQ(e.description(), "Exiting WaitForStop command.");
  }
  EXPECT_FALSE(stopFlag());

  fx_.chain().setTimeScale(20);
  startEmulatedMove(1, 0, 2000);
  // With false and no request pending, the wait simply returns when the move ends.
  fx_.motor(1)->waitUntilStopped(false);
  EXPECT_FALSE(moving(1));
}

}  // namespace
}  // namespace korrin
