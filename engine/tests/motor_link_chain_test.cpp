// The motor link against the chain emulator on a pseudo-terminal: finding the chain's rate,
// addressing the motors, switching rates, echoes and replies through the chain.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

#include "engine/dri_exception.h"
#include "engine/motor_link.h"
#include "platform/event_pump.h"
#include "platform/posix_serial_port.h"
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

// The POSIX port of the emulator's pseudo-terminal, counting every byte the link writes.
class CountingPort : public tavlo::SerialPort {
 public:
  CountingPort(std::unique_ptr<tavlo::SerialPort> port, std::atomic<size_t>& written)
      : port_(std::move(port)), written_(written) {}
  const std::string& deviceName() const override { return port_->deviceName(); }
  int nativeHandle() const override { return port_->nativeHandle(); }
  bool applyLineSettings(const tavlo::SerialLineSettings& settings) override {
    return port_->applyLineSettings(settings);
  }
  bool setQueueSizes(size_t input, size_t output) override {
    return port_->setQueueSizes(input, output);
  }
  bool setTimeouts(const tavlo::SerialTimeouts& timeouts) override {
    return port_->setTimeouts(timeouts);
  }
  tavlo::SerialIoResult read(std::span<uint8_t> buffer) override { return port_->read(buffer); }
  tavlo::SerialIoResult write(std::span<const uint8_t> data) override {
    const tavlo::SerialIoResult r = port_->write(data);
    written_ += r.count;
    return r;
  }
  uint32_t takeLineErrors() override { return port_->takeLineErrors(); }
  size_t bytesWaiting() override { return port_->bytesWaiting(); }
  size_t bytesUnsent() override { return port_->bytesUnsent(); }
  void purge() override { port_->purge(); }
  void purgeInput() override { port_->purgeInput(); }
  void purgeOutput() override { port_->purgeOutput(); }

 private:
  std::unique_ptr<tavlo::SerialPort> port_;
  std::atomic<size_t>& written_;
};

class MotorLinkChainTest : public ::testing::Test {
 protected:
  // The link's own waits (the pacing with echo off, the last probe's wait, the settling before
  // late echoes are dropped) first wait until the emulator has answered every byte written, so
  // that they never race the emulator's thread on a loaded machine; what is left of each wait
  // covers only the kernel passing the answer on.
  MotorLinkChainTest()
      : link_(
            [this](const std::string& name, int& error) -> std::unique_ptr<tavlo::SerialPort> {
              std::unique_ptr<tavlo::SerialPort> port = tavlo::PosixSerialPort::open(name, error);
              if (!port) return nullptr;
              return std::make_unique<CountingPort>(std::move(port), written_);
            },
            [this](std::chrono::milliseconds duration) {
              if (chain_) chain_->waitForAnswered(written_);
              std::this_thread::sleep_for(duration);
            }) {}

  // A link on the emulator's port with waits short enough for a fast suite: a failed echo costs
  // 7 × 2 + 250 ms. The read time-out is also the settling time before the link empties the
  // queues of late echoes.
  void useChain(MotorChainEmulator& chain, int32_t maxMotors) {
    chain_ = &chain;
    link_.setPortName(chain.portName());
    link_.setMaxMotors(maxMotors);
    link_.setReadTimeout(200);
    link_.setEchoTimeoutMul(2);
    link_.setEchoTimeoutConst(250);
  }
  // Waits until the emulator has answered everything sent so far, then drops what came back,
  // so a fault of one step cannot leak bytes into the next.
  void settle() {
    link_.sleep(std::chrono::milliseconds(20));
    link_.clearBuffer();
  }

  tavlo::testing::ScopedSettingsFolders settings_;
  std::atomic<size_t> written_{0};
  MotorChainEmulator* chain_ = nullptr;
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
  // The echoes that come back get a wait that no load exceeds; the two that cannot come back
  // (motors 2 and 3 still pass nothing on) cost it once each.
  link_.setEchoTimeoutConst(2000);
  EXPECT_EQ(codeOf([&] { link_.addressMotorChain(); }), EngineCode::CannotEstablishLink);
  // Found at the chain rate and addressed up to MaxMotors, not given up earlier.
  EXPECT_EQ(ratesHeard(chain), (std::vector<int32_t>{9600}));
  const std::string heard = chain.receivedBytes();
  EXPECT_NE(heard.find("\x80SADDR2\r"), std::string::npos);
  EXPECT_EQ(heard.find("\x80SADDR3\r"), std::string::npos);
  EXPECT_EQ(chain.motor(2).address, 2);
  EXPECT_EQ(chain.motor(3).address, 0);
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
  settle();
  chain.corruptNextReturnedByte();
  EXPECT_EQ(codeOf([&] { link_.sendCommand("1G", -1, false); }), EngineCode::InvalidEcho);
  settle();
  chain.updateMotor(2, [](EmulatedMotor& m) { m.baudRate = 19200; });
  EXPECT_EQ(codeOf([&] { link_.sendCommand("1G", -1, false); }), EngineCode::NoEcho)
      << "a motor at another rate passes garbage";
  settle();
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

// The kernel hands a freed pseudo-terminal number to the next one made on the machine, often
// another test process's chain. A link that outlives its chain and opens its port name again
// must find nothing there, not take and lock the next chain's port.
TEST(MotorChainPort, TheNameOfAChainThatIsGoneReachesNoOtherChain) {
  std::string goneName;
  { goneName = MotorChainEmulator().portName(); }
  MotorChainEmulator next;
  int error = 0;
  EXPECT_TRUE(tavlo::PosixSerialPort::open(goneName, error) == nullptr)
      << goneName << " still opens a terminal";
  EXPECT_EQ(error, ENOENT);
  const auto port = tavlo::PosixSerialPort::open(next.portName(), error);
  EXPECT_NE(port, nullptr) << "the next chain's port is free (error " << error << ")";
}

}  // namespace
}  // namespace dri
