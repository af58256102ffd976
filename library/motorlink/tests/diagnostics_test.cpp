// The chain repair sequence over the real engine and the chain emulator: the health check of
// each motor family, the echo and limit-switch repairs, the reconnection, the bound on every
// move's wait and the operator's Stop.
#include "library/motorlink/diagnostics.h"

#include <gtest/gtest.h>

#include <QTimer>

#include "library/foundation/error_codes.h"
#include "library/foundation/library_flags.h"
#include "library/foundation/library_links.h"
#include "library/motorlink/motor.h"
#include "platform/automation_error.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/motor_wait_clock.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainFixture;
using Lines = std::vector<std::string>;

// The bound of a repair move's wait in these tests, on a clock that advances 50 ms a reading.
constexpr int32_t kMoveTimeOut = 2;
// Every motor of these tests answers: a long read time-out costs nothing, and the default
// (400 ms) was missed by a loaded machine, which turned the answer into a repair failure.
constexpr int32_t kLoadedMachineReadTimeout = 3000;

// What a motor's emulator is reset to between cases: standing at 0, every knob off.
void standStill(EmulatedMotor& m) {
  m.position = 0;
  m.statusBits = 0;
  m.ignoresMotion = false;
  m.echoProblem = false;
  m.trajectoryStuck = false;
  m.positionErrorAtEnd = false;
  m.leftLimit.reset();
  m.rightLimit.reset();
  m.variables.erase("Pr");
  m.variables.erase("Pl");
}

class DiagnosticsTest : public ::testing::Test {
 protected:
  explicit DiagnosticsTest(std::vector<int16_t> types = {1, 1, 1})
      : fx_({.types = types, .readTimeout = kLoadedMachineReadTimeout}) {
    // The waits' bound counts polls (40 of them), the moves run on real time: a thousandfold
    // speed-up still let 40 quick polls of a loaded machine pass within one move of half a
    // millisecond. Here every move of these tests is over within a microsecond, before the
    // second poll, so only a move that never ends meets the bound.
    fx_.chain().setTimeScale(1e9);
  }
  std::string log() { return fx_.lib().logText(); }
  bool logged(const std::string& line) {
    return log().find("] " + line + "\r\n") != std::string::npos;
  }
  size_t count(const std::string& line) {
    const std::string text = log();
    size_t n = 0;
    for (size_t at = text.find("] " + line + "\r\n"); at != std::string::npos;
         at = text.find("] " + line + "\r\n", at + 1))
      ++n;
    return n;
  }
  // The targets motor i was sent since the last clearing.
  Lines targets(int index) {
    Lines result;
    for (const std::string& line : fx_.lines(index))
      if (line.starts_with("P=")) result.push_back(line.substr(2));
    return result;
  }
  // The lines of the log from the first that holds the text on.
  std::string logFrom(const std::string& text) {
    const std::string all = log();
    const size_t at = all.find(text);
    return at == std::string::npos ? std::string() : all.substr(at);
  }

  MotorChainFixture fx_;
  tavlo::testing::ScopedMotorWaitClock clock_{50ms};
  int reconnections_ = 0;
  Diagnostics diagnostics_{[this](int32_t, const std::string&) {
                             ++reconnections_;
                             fx_.releaseConnection();
                             fx_.connect();
                           },
                           kMoveTimeOut};
};

TEST_F(DiagnosticsTest, AChainThatWorksPassesTheFirstCheck) {
  EXPECT_TRUE(diagnostics_.diagnose(9600, fx_.chain().portName()));
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(targets(m), (Lines{"500", "0", "0"})) << m;
    EXPECT_EQ(count("Motor " + std::to_string(m) + " is healthy."), 1u);
  }
  EXPECT_TRUE(logged("Motors are working ok. Diagnostics is successful."));
  EXPECT_FALSE(logged("Trying various diagnostics..."));
  EXPECT_EQ(reconnections_, 0);
}

// Motor 1 Drivon, 2 of no type, 3 to 5 Vandry actuators.
class HealthCheckTest : public DiagnosticsTest {
 protected:
  HealthCheckTest() : DiagnosticsTest({1, 0, 2, 2, 2}) {}
};

TEST_F(HealthCheckTest, EachFamilyIsMovedAsFarAsItCan) {
  const struct {
    const char* name;
    int motor;
    std::function<void(EmulatedMotor&)> setUp;
    Lines targets;
    bool healthy;
    // A line the check logs ({name}: the motor's name).
    std::string logLine = {};
  } cases[] = {
      {"Drivon", 1, [](EmulatedMotor&) {}, {"500", "0", "0"}, true},
      {"Drivon from 700",
       1,
       [](EmulatedMotor& m) { m.position = 700; },
       {"1200", "700", "700"},
       true},
      {"Drivon that ignores moves",
       1,
       [](EmulatedMotor& m) { m.ignoresMotion = true; },
       {"500"},
       false},
      {"no type", 2, [](EmulatedMotor&) {}, {}, false},
      {"actuator between its ends",
       3,
       [](EmulatedMotor& m) {
         m.variables["Pr"] = "5000";
         m.variables["Pl"] = "-5000";
       },
       {"500", "0", "0"},
       true},
      {"actuator at its positive end",
       3,
       [](EmulatedMotor& m) {
         m.position = 5000;
         m.variables["Pr"] = "5000";
         m.variables["Pl"] = "-5000";
       },
       {"4500", "5000"},
       true},
      {"actuator at both ends",
       3,
       [](EmulatedMotor& m) {
         m.variables["Pr"] = "0";
         m.variables["Pl"] = "0";
       },
       {"-500", "0"},
       true},
      {"actuator at its negative end",
       3,
       [](EmulatedMotor& m) {
         m.position = -5000;
         m.variables["Pr"] = "5000";
         m.variables["Pl"] = "-5000";
       },
       {"-4500", "-5000"},
       true},
      {"actuator whose end is no number",
       3,
       [](EmulatedMotor& m) { m.variables["Pr"] = "x1"; },
       {},
       false,
       "Got error while checking health of motor {name} ->"},
      {"position error after the first move",
       1,
       [](EmulatedMotor& m) { m.positionErrorAtEnd = true; },
       {"500"},
       false,
       "Got error while checking health of motor {name} ->"},
      {"trajectory bit that never clears",
       1,
       [](EmulatedMotor& m) { m.trajectoryStuck = true; },
       {"500"},
       false,
       "Motor {name} didn't stop within 2 seconds."},
  };
  for (const auto& c : cases) {
    fx_.update(c.motor, [&](EmulatedMotor& m) {
      standStill(m);
      c.setUp(m);
    });
    fx_.clearLines();
    EXPECT_EQ(diagnostics_.isMotorHealthy(*fx_.motor(c.motor)), c.healthy) << c.name;
    EXPECT_EQ(targets(c.motor), c.targets) << c.name;
    if (!c.logLine.empty()) {
      std::string line = c.logLine;
      line.replace(line.find("{name}"), 6, fx_.motor(c.motor)->name());
      EXPECT_NE(log().find(line), std::string::npos) << c.name << ": " << line;
    }
  }
}

TEST_F(DiagnosticsTest, AnEchoProblemIsResetAndThePassEndsThere) {
  fx_.update(2, [](EmulatedMotor& m) { m.echoProblem = true; });
  EXPECT_TRUE(diagnostics_.diagnose(9600, fx_.chain().portName()));
  EXPECT_EQ(targets(2), (Lines{"500", "500", "0", "0"})) << "ignored, then moved after the reset";
  const std::string repair = logFrom("Trying various diagnostics...");
  for (const char* line :
       {"Motor 1 is healthy.", "Motor 2 has echo problem. Resetting...", "Motor 2 is healthy.",
        "Motor 3 is healthy.", "Cleared the Echo error status."})
    EXPECT_NE(repair.find(line), std::string::npos) << line;
  EXPECT_EQ(count("Motor 2 still is not healthy..."), 1u);
  EXPECT_FALSE(logged("Trying another diagnostics..."));
  EXPECT_EQ(reconnections_, 0);
}

TEST_F(DiagnosticsTest, AMotorOnItsSwitchIsMovedOffIt) {
  // On the negative switch: the check's move back runs into it and faults.
  fx_.update(1, [](EmulatedMotor& m) { m.leftLimit = 0; });
  EXPECT_TRUE(diagnostics_.diagnose(9600, fx_.chain().portName()));
  EXPECT_TRUE(logged("Motor 1 has negative limit problem. Resetting & moving away..."));
  EXPECT_TRUE(logged("Moved the motors away from the limit switch."));
  EXPECT_EQ(fx_.chain().motor(1).position, 2000);
  EXPECT_EQ(reconnections_, 0);
}

TEST_F(DiagnosticsTest, TheLimitRepairTakesTheNegativeSwitchFirstAndPushesAWideZone) {
  const struct {
    const char* name;
    std::function<void(EmulatedMotor&)> setUp;
    std::string logLine;
    std::string away;
    // The velocity-mode push (a start and at once a decelerating stop) follows.
    bool pushed;
  } cases[] = {
      {"negative switch", [](EmulatedMotor& m) { m.leftLimit = 0; },
       "Motor 1 has negative limit problem. Resetting & moving away...", "2000", false},
      {"positive switch", [](EmulatedMotor& m) { m.rightLimit = 0; },
       "Motor 1 has positive limit problem. Resetting & moving away...", "-2000", false},
      // Its positive switch holds it where it is, so the push follows.
      {"both switches", [](EmulatedMotor& m) { m.leftLimit = m.rightLimit = 0; },
       "Motor 1 has negative limit problem. Resetting & moving away...", "2000", true},
      {"a negative zone wider than the move", [](EmulatedMotor& m) { m.leftLimit = 3000; },
       "Motor 1 has negative limit problem. Resetting & moving away...", "2000", true},
      {"a positive zone wider than the move", [](EmulatedMotor& m) { m.rightLimit = -3000; },
       "Motor 1 has positive limit problem. Resetting & moving away...", "-2000", true},
  };
  for (const auto& c : cases) {
    fx_.update(1, [&](EmulatedMotor& m) {
      standStill(m);
      c.setUp(m);
    });
    fx_.clearLines();
    const size_t before = count(c.logLine);
    diagnostics_.repairLimitSwitches();
    EXPECT_EQ(count(c.logLine), before + 1) << c.name;
    const Lines lines = fx_.lines(1);
    const auto reset = std::find(lines.begin(), lines.end(), "ZS");
    ASSERT_NE(reset, lines.end()) << c.name;
    const auto away = std::find(reset, lines.end(), "P=" + c.away);
    EXPECT_NE(away, lines.end()) << c.name;
    const std::string opposite = c.away[0] == '-' ? c.away.substr(1) : "-" + c.away;
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "P=" + opposite), lines.end()) << c.name;
    // The push: its start ("G" after the buffered velocity is read) and at once "X".
    const auto push = std::find(away, lines.end(), "Ry");
    EXPECT_EQ(push != lines.end(), c.pushed) << c.name;
    if (c.pushed && push != lines.end()) {
      ASSERT_LT(push + 2, lines.end()) << c.name;
      EXPECT_EQ(*(push + 1), "G") << c.name;
      EXPECT_EQ(*(push + 2), "X") << c.name;
    }
  }
}

TEST_F(DiagnosticsTest, AFaultAfterACheckMoveLeavesTheOtherMotorsTested) {
  fx_.update(1, [](EmulatedMotor& m) { m.positionErrorAtEnd = true; });
  EXPECT_FALSE(diagnostics_.checkAllMotors());
  EXPECT_NE(log().find("Got error while checking health of motor " + fx_.motor(1)->name() + " ->"),
            std::string::npos);
  EXPECT_TRUE(logged("Motor 1 still is not healthy..."));
  EXPECT_TRUE(logged("Motor 2 is healthy."));
  EXPECT_TRUE(logged("Motor 3 is healthy."));
}

TEST_F(DiagnosticsTest, AStuckTrajectoryBitEndsEveryWaitWithinTheBound) {
  fx_.update(2, [](EmulatedMotor& m) { m.trajectoryStuck = true; });
  EXPECT_FALSE(diagnostics_.diagnose(9600, fx_.chain().portName()));
  // Each check of motor 2 tried its first move and gave up on it: before the repairs, after each
  // of the two, and on the new connection.
  EXPECT_EQ(count("Motor " + fx_.motor(2)->name() + " didn't stop within 2 seconds."), 4u);
  EXPECT_EQ(count("Motor 2 still is not healthy..."), 4u);
  EXPECT_EQ(count("Motor 3 is healthy."), 4u);
  EXPECT_EQ(reconnections_, 1);
  EXPECT_TRUE(log().ends_with("] Trying another diagnostics...\r\n"));
}

TEST_F(DiagnosticsTest, TheReconnectionChecksTheNewMotors) {
  const std::weak_ptr<Motor> old = fx_.motor(1);
  EXPECT_TRUE(diagnostics_.refreshSerialConnection(9600, fx_.chain().portName()));
  EXPECT_EQ(reconnections_, 1);
  EXPECT_TRUE(old.expired()) << "nothing holds the motors of the old connection";
  const std::string after = logFrom("Refreshing the serial connection... ");
  for (int m = 1; m <= 3; ++m) {
    EXPECT_NE(after.find("Motor " + std::to_string(m) + " is healthy."), std::string::npos);
    EXPECT_EQ(targets(m), (Lines{"500", "0", "0"})) << m;
  }
}

TEST_F(DiagnosticsTest, WithoutMotorsNothingMovesAndThePassFails) {
  fx_.releaseConnection();
  // The reconnection finds no motors either.
  Diagnostics diagnostics([this](int32_t, const std::string&) { ++reconnections_; }, kMoveTimeOut);
  EXPECT_FALSE(diagnostics.checkAllMotors());
  EXPECT_FALSE(diagnostics.repairEchoErrors());
  EXPECT_FALSE(diagnostics.repairLimitSwitches());
  EXPECT_FALSE(diagnostics.diagnose(9600, "none"));
  EXPECT_EQ(reconnections_, 1);
  EXPECT_EQ(fx_.chain().receivedBytes(), "");
  const std::string pass = logFrom("Trying various diagnostics...");
  size_t at = 0;
  for (const char* line :
       {"Trying various diagnostics...", "Trying another diagnostics...",
        "Refreshing the serial connection... ", "Trying another diagnostics..."}) {
    at = pass.find(line, at);
    ASSERT_NE(at, std::string::npos) << line;
    ++at;
  }
  EXPECT_EQ(pass.find("healthy"), std::string::npos);
}

TEST_F(DiagnosticsTest, TheOperatorsStopEndsTheRepair) {
  // Motor 1 never finishes its first move; the Stop comes during that wait.
  fx_.update(1, [](EmulatedMotor& m) { m.trajectoryStuck = true; });
  QTimer::singleShot(0, [] { libraryFlags()->programStop = true; });
  try {
    diagnostics_.diagnose(9600, fx_.chain().portName());
    FAIL() << "the Stop ends the pass";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorCodes::USER_INTERRUPTION);
    EXPECT_EQ(e.description(), "The chain repair was stopped.");
  }
  EXPECT_EQ(targets(1), Lines{"500"});
  EXPECT_EQ(targets(2), Lines{}) << "no further motor moves";
  EXPECT_EQ(targets(3), Lines{});
  EXPECT_FALSE(libraryFlags()->programStop);
  EXPECT_EQ(log().find("healthy"), std::string::npos);

  // A Stop pressed before the repair does not end it.
  fx_.update(1, [](EmulatedMotor& m) { m.trajectoryStuck = false; });
  libraryFlags()->programStop = true;
  EXPECT_TRUE(diagnostics_.diagnose(9600, fx_.chain().portName()));
}

}  // namespace
}  // namespace korrin
