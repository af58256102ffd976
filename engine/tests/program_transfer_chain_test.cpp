// Program transfer through the host object into the chain emulator: round trip, downloads to
// every motor with and without RCKS, motors without memory, clearing a program.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/dri_host.h"
#include "engine/engine_boundary.h"
#include "engine/program_transfer.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainEmulator;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A compiled program as the compiler writes it: header, four label slots, LF-ended lines.
const std::string kProgram =
    "$4000000254000015000000000400000000000000000a=1\nPRINT(\"done\",#13)\nEND\n";

class ProgramTransferChainTest : public ::testing::Test {
 protected:
  void connect(MotorChainEmulator& chain) {
    // Waits short enough for a fast suite, long enough for a loaded machine.
    host_.setTimeout(200);
    host_.setEchoTimeoutMul(2);
    host_.setEchoTimeoutConst(250);
    host_.setMaxMotors(chain.motorCount());
    host_.openPort(chain.portName());
  }

  tavlo::testing::ScopedSettingsFolders settings_;
  tavlo::testing::TempFolder temp_;
  DRIHost host_;
};

TEST_F(ProgramTransferChainTest, ADownloadedProgramUploadsBackWithCrLfLineEnds) {
  MotorChainEmulator chain({.motors = 2, .addressed = true});
  connect(chain);
  host_.download(2, temp_.write("p.dvx", kProgram));
  EXPECT_EQ(chain.motor(2).program, kProgram);
  EXPECT_EQ(chain.motor(1).program, "") << "motor 1 slept through the load";
  EXPECT_FALSE(chain.motor(1).asleep);

  const std::string uploaded = temp_.file("up.txt");
  host_.upload(2, uploaded);
  std::string expected;
  for (char c : kProgram)
    expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(readFile(uploaded), expected);

  // The program runs: what it prints comes back.
  EXPECT_EQ(host_.getResponseOf("2RUN"), "done");
}

TEST_F(ProgramTransferChainTest, ADownloadToAllMotorsReachesEveryOneAlsoAfterAProbe) {
  MotorChainEmulator chain({.motors = 3});
  connect(chain);
  ASSERT_EQ(host_.addressMotorChain(), 3);
  // Motor 2 does not know RCKS: it is probed, which leaves only it awake until the chain is
  // woken again.
  chain.updateMotor(2, [](EmulatedMotor& m) { m.rcksReply = "OK"; });
  host_.download(0, temp_.write("p.dvx", kProgram));
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(chain.motor(m).program, kProgram) << m;
    EXPECT_FALSE(chain.motor(m).asleep) << m;
  }
}

TEST_F(ProgramTransferChainTest, AMotorWithoutMemoryIsRefusedAndADownloadToAllNamesIt) {
  MotorChainEmulator chain({.motors = 2});
  connect(chain);
  ASSERT_EQ(host_.addressMotorChain(), 2);
  chain.updateMotor(2, [](EmulatedMotor& m) {
    m.rcksReply = "OK";
    m.hasMemory = false;
  });
  const std::string file = temp_.write("p.dvx", kProgram);
  try {
    host_.download(0, file);
    FAIL() << "motor 2 has no memory";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.description(), "The motor with address \"2\" has no EEPROM");
    EXPECT_EQ(engineCodeOf(e), EngineCode::NoEeprom);
    EXPECT_EQ(engineMotorOf(e), 2);
  }
  // The clean-up downloaded the empty program to all motors.
  const std::string empty(kEmptyProgram.substr(0, kEmptyProgram.size() - 3));
  EXPECT_EQ(chain.motor(1).program, empty);

  try {
    host_.download(2, file);
    FAIL() << "motor 2 has no memory";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.description(), "The motor has no EEPROM!");
    EXPECT_EQ(engineMotorOf(e), 0);
  }
}

TEST_F(ProgramTransferChainTest, ClearEEPROMLeavesTheEmptyProgram) {
  MotorChainEmulator chain({.motors = 1, .addressed = true});
  connect(chain);
  chain.updateMotor(1, [](EmulatedMotor& m) { m.program = "old program"; });
  host_.clearEEPROM(1);
  EXPECT_EQ(chain.motor(1).program, std::string(kEmptyProgram.substr(0, 48)));
}

}  // namespace
}  // namespace dri
