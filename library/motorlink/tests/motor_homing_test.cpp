// Homing over the real engine and the chain emulator: limit switches and index marks placed by
// the test, motor time scaled so a homing takes well under a second, and the limit-switch
// time-out on the motor waits' clock in the test's hand.
#include <gtest/gtest.h>

#include <QTimer>

#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/motorlink/motor.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/motor_wait_clock.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainFixture;
using tavlo::testing::ScopedMotorWaitClock;
using Lines = std::vector<std::string>;

// The lines without the polls of the trajectory bit, which depend on how long moves take.
Lines withoutPolls(const Lines& lines) {
  Lines kept;
  for (const std::string& line : lines)
    if (line != "RBt") kept.push_back(line);
  return kept;
}

// Lines a + b.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lines of a wait that ends without a fault (polls left out): the fault queries.
const Lines kStopped = {"RBm", "RBp", "RBe"};

class MotorHomingTest : public ::testing::Test {
 protected:
  MotorHomingTest() {
    fx_.chain().setTimeScale(200);
    // Index marks every 4000 counts at -1000, 3000, ...; switches 3000 counts from 0.
    fx_.update(1, [](EmulatedMotor& m) {
      m.indexOffset = -1000;
      m.leftLimit = -3000;
      m.rightLimit = 3000;
    });
    fx_.update(2, [](EmulatedMotor& m) {
      m.variables["Pr"] = "5000";
      m.variables["Pl"] = "-4000";
    });
  }

  bool& stopFlag() { return fx_.lib().library().flags().programStop; }
  std::string log() { return fx_.lib().logText(); }

  // Motor 1 Drivon, motor 2 Vandry, motor 3 without a type.
  MotorChainFixture fx_{{.types = {1, 2, 0}}};
  ScopedMotorWaitClock clock_{1ms};
};

TEST_F(MotorHomingTest, ADrivonMotorHomesOnItsSwitchAndIndex) {
  // A search line: velocity mode towards the switch at the speed, then the confirmation.
  const auto search = [](const char* speed, const char* target, const char* limit) {
    return Lines{"ZS", "MP"} + Lines{"A=100", std::string("V=") + speed, target, "y=V", "Ry", "G"} +
           kStopped + Lines{limit};
  };
  struct Case {
    int16_t direction;
    Lines lines;
    int32_t finalPosition;
  };
  const Case cases[] = {
      {-1,
       Lines{"ZS", "Rz", "END", "TALK"} + search("500000", "P=-10000000", "RBl") +
           Lines{"ZS", "A=100", "V=10000", "P=-10000000", "y=V", "Ry", "G"} + kStopped +
           Lines{"RBl"} + Lines{"ZS", "RP", "MP", "P=-2980", "A=100", "V=10000", "G"} + kStopped +
           Lines{"ZS", "RP", "RI", "RBi", "MP", "P=1025", "A=100", "V=10000", "G"} + kStopped +
           Lines{"RBi", "RI", "MP", "P=-1000", "A=100", "V=10000", "G"} + kStopped +
           Lines{"ZS", "O=-100", "z=-1"},
       -100},
      {1,
       Lines{"ZS", "Rz", "END", "TALK"} + search("500000", "P=10000000", "RBr") +
           Lines{"ZS", "A=100", "V=10000", "P=10000000", "y=V", "Ry", "G"} + kStopped +
           Lines{"RBr"} + Lines{"ZS", "RP", "MP", "P=2980", "A=100", "V=10000", "G"} + kStopped +
           Lines{"ZS", "RP", "RI", "RBi", "MP", "P=-1025", "A=100", "V=10000", "G"} + kStopped +
           Lines{"RBi", "RI", "MP", "P=-1000", "A=100", "V=10000", "G"} + kStopped +
           Lines{"ZS", "O=-100", "z=1"},
       -100},
  };
  for (const Case& c : cases) {
    fx_.update(1, [](EmulatedMotor& m) {
      m.position = 0;
      m.variables["z"] = "0";
      // The origin of the last homing moved them.
      m.indexOffset = -1000;
      m.leftLimit = -3000;
      m.rightLimit = 3000;
    });
    fx_.clearLines();
    EXPECT_TRUE(fx_.motor(1)->home(100, c.direction, false, 500000, 100)) << c.direction;
    EXPECT_EQ(withoutPolls(fx_.lines(1)), c.lines) << c.direction;
    EXPECT_EQ(fx_.chain().motor(1).position, c.finalPosition) << c.direction;
  }
  EXPECT_NE(log().find("] Motor[" + fx_.motor(1)->name() + "]->Motor is now homed.\r\n"),
            std::string::npos);
}

TEST_F(MotorHomingTest, ATambleActuatorHomesAtTheEndItKnows) {
  fx_.lib().library().user()->setUserRole(UserRoles::DEVELOPER);
  EXPECT_TRUE(fx_.motor(2)->home(250, 1, false, 123.5, 7));
  const Lines expected = Lines{"ZS", "Rz", "ZS", "RPr", "MP", "P=5000", "A=100", "V=500000", "G"} +
                         kStopped + Lines{"O=-250", "z=1"};
  EXPECT_EQ(withoutPolls(fx_.lines(2)), expected);
  EXPECT_NE(log().find("] Homing " + fx_.motor(2)->name() +
                       " with offset = 250 direction = 1 forceFlag = False dvuSpeed = 123.5 "
                       "dvuAcceleration = 7\r\n"),
            std::string::npos);

  // Not given: the origin 0; a real offset of 31913 counts is not taken for "not given".
  for (const auto& [offset, origin] :
       {std::pair{int32_t{NO_VALUE}, "O=0"}, std::pair{int32_t{31913}, "O=-31913"}}) {
    fx_.clearLines();
    EXPECT_TRUE(fx_.motor(2)->home(offset, -1, true, -1, -1));
    const Lines lines = withoutPolls(fx_.lines(2));
    EXPECT_EQ(lines[3], "RPl");
    EXPECT_EQ(lines[lines.size() - 2], origin) << offset;
    EXPECT_EQ(lines.back(), "z=-1");
  }
}

TEST_F(MotorHomingTest, AHomedMotorIsNotHomedAgainWithoutForce) {
  fx_.update(1, [](EmulatedMotor& m) { m.variables["z"] = "1"; });
  EXPECT_TRUE(fx_.motor(1)->home(100, -1, false, 500000, 100));
  EXPECT_EQ(fx_.lines(1), (Lines{"ZS", "Rz"}));
  EXPECT_NE(log().find("]->Motor is already homed.\r\n"), std::string::npos);
}

TEST_F(MotorHomingTest, FailuresEndTheHomingNotHomed) {
  struct Case {
    const char* what;
    int motor;
    int16_t direction;
    std::function<void()> setup;
    std::string code;
    Lines lines;  // empty: only the last line is checked
  };
  const Case cases[] = {
      {"a switch that never reports",
       1,
       -1,
       [&] {
         clock_.setStep(100ms);
         fx_.chain().setCommandHandler(
             [](EmulatedMotor& m, const std::string& c) -> std::optional<std::string> {
               if (m.address == 1 && c == "RBl") return "0";
               return std::nullopt;
             });
       },
       " Code = 6 ",
       {}},
      {"no index pulse",
       1,
       -1,
       [&] { fx_.update(1, [](EmulatedMotor& m) { m.indexOffset.reset(); }); },
       " Code = 7 ",
       {}},
      {"a motor of no known type", 3, -1, [] {}, " Code = 11 ", {"ZS", "Rz", "z=0"}},
      {"a direction of 0", 1, 0, [] {}, " Code = 11 ", {"ZS", "Rz", "z=0"}},
  };
  for (const Case& c : cases) {
    fx_.update(1, [](EmulatedMotor& m) { m.position = 0; });
    fx_.chain().setCommandHandler(nullptr);
    clock_.setStep(1ms);
    c.setup();
    fx_.clearLines();
    EXPECT_FALSE(fx_.motor(c.motor)->home(100, c.direction, false, 500000, 100)) << c.what;
    fx_.chain().setCommandHandler(nullptr);
    const Lines lines = withoutPolls(fx_.lines(c.motor));
    if (!c.lines.empty()) {
      EXPECT_EQ(lines, c.lines) << c.what;
    }
    EXPECT_EQ(lines.back(), "z=0") << c.what;
    EXPECT_NE(log().find("] MotorHome (" + std::to_string(c.motor) + ") Error -> "),
              std::string::npos);
    EXPECT_NE(log().find(c.code), std::string::npos) << c.what;
  }
  const std::string text = log();
  EXPECT_NE(text.find("Error -> Motor didn't reach limit switch within 5 seconds  Code = 6 "
                      "Source = korrin HelpContext = 0\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("Error -> No index pulse is detected! Code = 7 "), std::string::npos);
  EXPECT_NE(text.find("has no known type and cannot be homed. Code = 11 "), std::string::npos);
  EXPECT_EQ(text.find("] Index bit didn't clear.\r\n"), std::string::npos);
}

TEST_F(MotorHomingTest, ALinkFailureMidSequenceEndsTheHoming) {
  fx_.link()->getObject()->setTimeout(100);
  // The motor stops answering once it has reached its switch.
  fx_.chain().setCommandHandler(
      [](EmulatedMotor& m, const std::string& c) -> std::optional<std::string> {
        if (m.address == 1 && c == "RBl") m.mute = true;
        return std::nullopt;
      });
  EXPECT_FALSE(fx_.motor(1)->home(100, -1, false, 500000, 100));
  fx_.chain().setCommandHandler(nullptr);
  EXPECT_EQ(fx_.lines(1).back(), "z=0");
  EXPECT_NE(log().find("Error -> No response received!"), std::string::npos);
}

TEST_F(MotorHomingTest, TheStopButtonEndsAHomingNotHomed) {
  // A timer inside the wait does what the Stop button does: stop the motor, request the stop.
  const auto stopWhen = [&](int motor, std::function<bool()> condition) {
    auto timer = std::make_shared<QTimer>();
    timer->setInterval(1);
    // The slot holds the timer by plain pointer: a copy of the shared pointer kept by the
    // timer's own connection would keep the timer alive for ever.
    QTimer* const self = timer.get();
    QObject::connect(self, &QTimer::timeout, [=, this] {
      if (!condition()) return;
      self->stop();
      fx_.motor(motor)->StopMotion(false);
      stopFlag() = true;
    });
    timer->start();
    return timer;
  };
  // During a Tamble move (slow enough to be caught).
  fx_.chain().setTimeScale(1);
  fx_.update(2, [](EmulatedMotor& m) { m.variables["Pr"] = "9000000"; });
  auto tamble = stopWhen(2, [] { return true; });
  EXPECT_FALSE(fx_.motor(2)->home(250, 1, false, -1, -1));
  EXPECT_EQ(fx_.lines(2).back(), "z=0");
  EXPECT_FALSE(stopFlag());
  // During the index approach of a Drivon homing: after the second index read.
  fx_.chain().setTimeScale(20);
  auto drivon = stopWhen(1, [&] {
    const Lines lines = fx_.lines(1);
    return std::count(lines.begin(), lines.end(), "RI") == 2;
  });
  EXPECT_FALSE(fx_.motor(1)->home(100, -1, true, 500000, 100));
  const Lines lines = withoutPolls(fx_.lines(1));
  EXPECT_EQ(lines.back(), "z=0");
  EXPECT_EQ(lines[lines.size() - 2], "S");
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "O=-100"), 0) << "no origin taken";
  EXPECT_FALSE(stopFlag());
  const std::string text = log();
  EXPECT_NE(text.find("] MotorHome (2) Error -> Exiting WaitForStop command. Code = 14 "),
            std::string::npos);
  EXPECT_NE(text.find("] MotorHome (1) Error -> Exiting WaitForStop command. Code = 14 "),
            std::string::npos);
}

TEST_F(MotorHomingTest, AStopRequestedBeforeTheHomingDoesNotEndIt) {
  stopFlag() = true;
  EXPECT_TRUE(fx_.motor(2)->home(250, 1, false, -1, -1));
  EXPECT_FALSE(stopFlag());
}

}  // namespace
}  // namespace korrin
