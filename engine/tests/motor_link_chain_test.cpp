// The motor link against the chain emulator on a pseudo-terminal: finding the chain's rate,
// addressing the motors, switching rates, echoes and replies through the chain.
#include <gtest/gtest.h>

#include <thread>

#include "engine/dri_exception.h"
#include "engine/motor_link.h"
#include "platform/event_pump.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainEmulator;
using namespace std::chrono_literals;

template <class Body>
int32_t codeOf(Body&& body) {
  try {
    body();
  } catch (const CDRIException& e) {
    return e.code();
  }
  return EngineCode::NoError;
}

// The rates the emulator heard frames at, in order, repeats folded.
std::vector<int32_t> ratesHeard(const MotorChainEmulator& chain) {
  std::vector<int32_t> rates;
  for (const auto& r : chain.received())
    if (rates.empty() || rates.back() != r.baudRate) rates.push_back(r.baudRate);
  return rates;
}

std::string heardAt(const MotorChainEmulator& chain, int32_t rate) {
  std::string bytes;
  for (const auto& r : chain.received())
    if (r.baudRate == rate) bytes += r.bytes;
  return bytes;
}

class MotorLinkChainTest : public ::testing::Test {
 protected:
  // A link on the emulator's port with waits short enough for a fast suite and long enough for
  // a loaded machine: a failed echo costs 7 × 2 + 250 ms. The read time-out is also the settling
  // time before the link empties the queues of late echoes.
  void useChain(MotorChainEmulator& chain, int32_t maxMotors) {
    link_.setPortName(chain.portName());
    link_.setMaxMotors(maxMotors);
    link_.setReadTimeout(200);
    link_.setEchoTimeoutMul(2);
    link_.setEchoTimeoutConst(250);
  }
  // Waits until the emulator has answered everything sent so far, then drops what came back,
  // so a fault of one step cannot leak bytes into the next.
  void settle(MotorChainEmulator& chain, size_t bytesSent) {
    chain.waitForReceived(bytesSent);
    link_.sleep(std::chrono::milliseconds(20));
    link_.clearBuffer();
  }

  tavlo::testing::ScopedSettingsFolders settings_;
  CMotorLink link_;
};

TEST_F(MotorLinkChainTest, EstablishChainFindsMotorsAtAFallbackRateAndBringsThemToTheChainRate) {
  MotorChainEmulator chain({.motors = 3, .baudRate = 19200});
  useChain(chain, 3);
  link_.establishChain();

  // 9600 first; as a fallback it is skipped, so 38400 and then 19200 follow.
  EXPECT_EQ(ratesHeard(chain), (std::vector<int32_t>{9600, 38400, 19200, 9600}));
  EXPECT_NE(heardAt(chain, 19200)
                .find("\x80"
                      "BAUD9600\r"),
            std::string::npos);
  EXPECT_EQ(link_.lineRate(), 9600);
  EXPECT_EQ(chain.portBaudRate(), 9600);
  EXPECT_TRUE(link_.echoMode());
  EXPECT_EQ(link_.defaultMotor(), 1);
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(chain.motor(m).baudRate, 9600) << m;
    EXPECT_TRUE(chain.motor(m).echo) << m;
  }
  // The chain answers at the chain rate now: the default motor was selected again there.
  EXPECT_EQ(heardAt(chain, 9600).substr(heardAt(chain, 9600).size() - 6),
            "\x81"
            "ECHO\r");
}

TEST_F(MotorLinkChainTest, AChainRateMissingFromTheFallbacksIsTriedFirstThenAllFive) {
  MotorChainEmulator chain({.motors = 1, .baudRate = 2400});
  useChain(chain, 1);
  link_.changeBaudRate(57600);  // port closed: only the chain rate
  link_.establishChain();
  EXPECT_EQ(ratesHeard(chain),
            (std::vector<int32_t>{57600, 38400, 9600, 19200, 4800, 2400, 57600}));
  EXPECT_EQ(chain.motor(1).baudRate, 57600);
  EXPECT_EQ(link_.lineRate(), 57600);
}

TEST_F(MotorLinkChainTest, NoMotorAtAnyRateFailsWithThePortOpenAtTheChainRate) {
  MotorChainEmulator chain({.motors = 2, .baudRate = 115200});
  useChain(chain, 2);
  EXPECT_EQ(codeOf([&] { link_.establishChain(); }), EngineCode::CannotEstablishLink);
  EXPECT_EQ(ratesHeard(chain), (std::vector<int32_t>{9600, 38400, 19200, 4800, 2400}));
  EXPECT_TRUE(link_.isOpen());
  EXPECT_EQ(link_.lineRate(), 9600);
  EXPECT_EQ(chain.portBaudRate(), 9600);
  EXPECT_EQ(link_.defaultMotor(), 1) << "the default motor as before";
}

TEST_F(MotorLinkChainTest, AddressMotorChainNumbersTheMotorsInChainOrder) {
  MotorChainEmulator chain({.motors = 3});
  useChain(chain, 10);
  link_.addressMotorChain();
  EXPECT_EQ(link_.motorCount(), 3);
  EXPECT_EQ(link_.defaultMotor(), 0);
  EXPECT_TRUE(link_.echoMode());
  const std::string heard = chain.receivedBytes();
  size_t at = 0;
  for (const char* frame : {"\x80SADDR1\r", "\x80SADDR2\r", "\x80SADDR3\r"}) {
    at = heard.find(frame, at);
    EXPECT_NE(at, std::string::npos) << frame;
  }
  EXPECT_EQ(heard.find("\x80SADDR4\r"), std::string::npos);
  for (int m = 1; m <= 3; ++m) {
    const EmulatedMotor motor = chain.motor(m);
    EXPECT_EQ(motor.address, m);
    EXPECT_TRUE(motor.echo) << m;
    EXPECT_FALSE(motor.asleep) << m;
  }

  // Each motor now answers to its own address, its reply passing the motors after it.
  chain.setCommandHandler(
      [](EmulatedMotor& motor, const std::string& command) -> std::optional<std::string> {
        if (command == "RP") return std::to_string(motor.address * 1000);
        return std::nullopt;
      });
  EXPECT_EQ(link_.sendCommandGetReply("2RP", -1, true), "2000");
  EXPECT_EQ(link_.sendCommandGetReply("RP", -1, true), "2000");
  EXPECT_EQ(link_.sendCommandGetReply("3RP", -1, true), "3000");
}

TEST_F(MotorLinkChainTest, AddressMotorChainFailsWhenTheChainIsLongerThanMaxMotors) {
  MotorChainEmulator chain({.motors = 3});
  useChain(chain, 2);
  EXPECT_EQ(codeOf([&] { link_.addressMotorChain(); }), EngineCode::CannotEstablishLink);
  link_.setMaxMotors(0);
  EXPECT_EQ(codeOf([&] { link_.addressMotorChain(); }), EngineCode::CannotEstablishLink)
      << "a MaxMotors of 0 ends too";
}

TEST_F(MotorLinkChainTest, ChangeBaudRateSwitchesMotorsAndPort) {
  MotorChainEmulator chain({.motors = 2, .addressed = true});
  useChain(chain, 2);
  link_.open();
  link_.setDefaultMotor(2);
  chain.clearReceived();
  link_.changeBaudRate(19200);
  EXPECT_EQ(ratesHeard(chain), (std::vector<int32_t>{9600, 19200}));
  EXPECT_EQ(heardAt(chain, 9600),
            "\x80"
            "BAUD19200\r");
  EXPECT_EQ(heardAt(chain, 19200),
            "\x82"
            "ECHO\r");
  EXPECT_EQ(chain.motor(1).baudRate, 19200);
  EXPECT_EQ(chain.motor(2).baudRate, 19200);
  EXPECT_EQ(link_.defaultMotor(), 2);
}

TEST_F(MotorLinkChainTest, EchoFaultsOfTheChainBecomeTheirCodes) {
  MotorChainEmulator chain({.motors = 2, .addressed = true});
  useChain(chain, 2);
  link_.open();
  chain.dropReturnedBytes(1);
  EXPECT_EQ(codeOf([&] { link_.sendCommand("1G", -1, false); }), EngineCode::NoEcho);
  settle(chain, 3);
  chain.corruptNextReturnedByte();
  EXPECT_EQ(codeOf([&] { link_.sendCommand("1G", -1, false); }), EngineCode::InvalidEcho);
  settle(chain, 6);
  chain.updateMotor(2, [](EmulatedMotor& m) { m.baudRate = 19200; });
  EXPECT_EQ(codeOf([&] { link_.sendCommand("1G", -1, false); }), EngineCode::NoEcho)
      << "a motor at another rate passes garbage";
  settle(chain, 9);
  chain.updateMotor(2, [](EmulatedMotor& m) { m.baudRate = 9600; });
  chain.updateMotor(1, [](EmulatedMotor& m) { m.mute = true; });
  chain.setCommandHandler(
      [](EmulatedMotor&, const std::string& command) -> std::optional<std::string> {
        if (command == "RP") return "7";
        return std::nullopt;
      });
  EXPECT_EQ(codeOf([&] { link_.sendCommandGetReply("1RP", -1, false); }), EngineCode::NoResponse);
  EXPECT_EQ(link_.sendCommandGetReply("2RP", -1, false), "7");
}

TEST_F(MotorLinkChainTest, PollLineCompletesALineWhoseCrComesInALaterRead) {
  MotorChainEmulator chain({.motors = 1, .addressed = true});
  useChain(chain, 1);
  link_.open();
  const auto waitForBytes = [&](size_t n) {
    return tavlo::pumpEventsUntil(
        tavlo::MonotonicClock::now() + 5s, [&] { return link_.bytesAvailable() >= n; }, 1ms);
  };
  chain.sendToPort("AB");
  ASSERT_TRUE(waitForBytes(2));
  EXPECT_FALSE(link_.pollLine());
  chain.sendToPort("\r");
  ASSERT_TRUE(waitForBytes(1));
  ASSERT_TRUE(link_.pollLine());
  EXPECT_EQ(link_.polledLine(), "AB");
}

TEST_F(MotorLinkChainTest, ASecondOpeningOfTheSameDeviceIsRefused) {
  MotorChainEmulator chain;
  useChain(chain, 1);
  link_.open();
  CMotorLink other;
  other.setPortName(chain.portName());
  EXPECT_EQ(codeOf([&] { other.open(); }), EngineCode::CannotOpenPort);
  EXPECT_FALSE(other.isOpen());
  link_.close();
  EXPECT_EQ(codeOf([&] { other.open(); }), EngineCode::NoError);
}

}  // namespace
}  // namespace dri
