// The tuner's link on an emulated daisy chain: initializing chains of 0 to 5 motors (and too
// many for the limit), gains written and read back, the motor-off bit read through a, and the
// port hand-over with a port that another program holds.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "platform/posix_serial_port.h"
#include "platform/window_messages.h"
#include "tuner/port_handover.h"
#include "tuner/serial_exception.h"
#include "tuner/tests/tuner_chain_fixture.h"

namespace tuner {
namespace {

using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainEmulator;
using testing::TunerChainFixture;

// Drives links against an emulated chain of motors and checks both what the link returns and the
// state the motors are left in. Each test builds its own fixture, which supplies the port, the
// device and the emulator, and a link is opened before it sends a command. The gains and motor-off
// tests start with motors that have addresses, while the first two let InitDaisyChain give them.
// The last test uses no link: it runs a PortHandover on the fixture's device and measures real
// time.
TEST(ChainLinkTest, InitializesChainsOfEachLengthWithOneReportPerMotor) {
  for (int motors : {0, 1, 3, 5}) {
    TunerChainFixture f({.motors = motors});
    for (int m = 1; m <= motors; ++m)
      f.chain().updateMotor(
          m, [m](auto& motor) { motor.rspReply = "R" + std::to_string(m) + "/416"; });
    const auto link = f.link().makeInterface();
    link->Open(f.portName());
    // The old entry shows that InitDaisyChain empties the list first, which matters most with 0
    // motors, where no report would replace it.
    std::vector<std::string> replies = {"stale"};
    EXPECT_EQ(link->InitDaisyChain(replies, 5), motors);
    EXPECT_EQ(link->motorCount(), motors);
    std::vector<std::string> expected;
    for (int m = 1; m <= motors; ++m)
      expected.push_back("R" + std::to_string(m) + "/416");
    EXPECT_EQ(replies, expected) << motors << " motors: the echo of RSP is skipped";
    for (int m = 1; m <= motors; ++m) {
      const auto motor = f.chain().motor(m);
      EXPECT_EQ(motor.address, m);
      EXPECT_FALSE(motor.asleep) << "the chain is woken at the end";
    }
  }
}

TEST(ChainLinkTest, AChainThatStillFailsTheProbeAtTheLimitFailsBeforeTheNextAddress) {
  struct Case {
    int motors;
    // The last motor loses its power once it is put to sleep: the probe still fails after it.
    bool lastGoesDead;
    std::string message;
    int lastAddress;  // the highest address given
  };
  const Case cases[] = {
      {5, true, "Failed to initialize daisy chain.", 5},
      // Five rounds of ECHO reach five motors only: the sixth never passes the first report on.
      {6, false, "Communications timeout.", 1},
  };
  for (const Case& c : cases) {
    TunerChainFixture f({.motors = c.motors});
    if (c.lastGoesDead)
      f.chain().setCommandHandler([](EmulatedMotor& motor, const std::string& command) {
        // Motor 5 dies at its SLEEP, when it already has its address, so SADDR5 is still heard
        // while the probe goes on failing.
        if (command == "SLEEP" && motor.address == 5) motor.dead = true;
        return std::optional<std::string>();
      });
    const auto link = f.link().makeInterface();
    link->Open(f.portName());
    std::vector<std::string> replies;
    try {
      link->InitDaisyChain(replies, 5);
      // This records a failure without leaving the test, so the next case still runs. Only
      // CSerialException is caught; an EndlessAnswerError would escape and fail the test.
      ADD_FAILURE() << c.motors << " motors passed a limit of five";
    } catch (const CSerialException& e) {
      EXPECT_EQ(e.GetErrorMessage(), c.message) << c.motors;
    }
    const std::string heard = f.chain().receivedBytes();
    // The two searches fix the point where the link gave up: SADDR5 but no SADDR6 in the first
    // case, SADDR1 but no SADDR2 in the second.
    EXPECT_NE(heard.find("SADDR" + std::to_string(c.lastAddress)), std::string::npos);
    EXPECT_EQ(heard.find("SADDR" + std::to_string(c.lastAddress + 1)), std::string::npos);
  }
}

TEST(ChainLinkTest, GainsWrittenToOneMotorAreReadBackAndTheOthersKeepTheirs) {
  TunerChainFixture f({.motors = 3, .addressed = true});
  const auto link = f.link().makeInterface();
  link->Open(f.portName());
  link->SetAddress(2);
  // The eight values all differ, so two gains that were swapped would show, and -40 covers the
  // sign.
  const GainTexts written = {{"KP", "120"}, {"KI", "3"},  {"KD", "900"}, {"KL", "2000"},
                             {"KS", "4"},   {"KV", "77"}, {"KA", "15"},  {"KG", "-40"}};
  link->WriteAllGains(written);
  EXPECT_TRUE(link->echo());
  GainTexts read;
  link->ReadAllGains(read);
  EXPECT_EQ(read, written);
  for (int other : {1, 3})
    EXPECT_EQ(f.chain().motor(other).variables.count("KP"), 0u) << other;
  // Checked after ReadAllGains, because reading a value goes through a and has to restore it.
  EXPECT_EQ(f.chain().motor(2).variables.at("a"), "0") << "a keeps its value";
}

TEST(ChainLinkTest, TheMotorOffBitReadsThroughA) {
  TunerChainFixture f({.motors = 1, .addressed = true});
  const auto link = f.link().makeInterface();
  link->Open(f.portName());
  link->SetAddress(1);
  link->SetEcho(true);
  // G comes first and OFF second, so the bit must change from 0 to 1 between the readings. Each
  // round copies it into a again, since GetValue sees only a.
  for (const char* before : {"G", "OFF"}) {
    link->SendCommand(1, before);
    link->SendCommand(1, "a=Bo");
    EXPECT_EQ(link->GetValue("a"), std::string(before) == "OFF" ? "1" : "0") << before;
  }
}

TEST(ChainLinkTest, TheHandOverWaitsForAHeldPortWithinItsLimitAndGoesOn) {
  TunerChainFixture f({.motors = 1});
  tavlo::WindowMessageRecorder recorder;
  PortHandover handover(f.device(), f.link().limits);

  handover.suspend(f.portName());
  EXPECT_EQ(f.opens(), 1) << "a free port is opened and closed once";
  EXPECT_FALSE(f.device().isOpen());

  int error = 0;
  // This second opening plays the other program. It stays in scope to the end of the test, so the
  // port is never released while suspend waits.
  const auto held = tavlo::PosixSerialPort::open(f.portName(), error);
  ASSERT_NE(held, nullptr);
  const auto start = std::chrono::steady_clock::now();
  handover.suspend(f.portName());
  const auto waited = std::chrono::steady_clock::now() - start;
  // The lower bound shows that suspend waits for the port, the upper one that it gives up and
  // returns.
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::seconds(20));
  // The count still includes the opening of the free port, so 3 means at least two tries while the
  // port was held.
  EXPECT_GE(f.opens(), 1 + 2) << "tried again every poll";
  handover.resume();
  EXPECT_EQ(recorder.sentNames(),
            (std::vector<std::string>{"DRISuspendMsg", "DRISuspendMsg", "DRIResumeMsg"}));
  EXPECT_TRUE(handover.registered());
}

}  // namespace
}  // namespace tuner
