// The one-motor object against a scripted port: its addressing rule, the frames of its members,
// the checks that send nothing, and its life after the host.
#include "engine/dri_motor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/dri_host.h"
#include "engine/engine_boundary.h"
#include "engine/reply_numbers.h"
#include "testsupport/scripted_serial_port.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

// Checks the object that speaks for one motor and sends its frames through the host that made it.
// The fixture opens a scripted port, makes motor 1 the default and takes objects for motors 1 and
// 2, so tests can compare the exact bytes of unaddressed and addressed frames. An address byte is
// 0x80 plus the motor number, and 0x80 itself reaches all motors. The parsing of numbers in
// replies is tested first and needs no port.
template <class Body>
int32_t engineCodeOfCall(Body&& body) {
  try {
    body();
  } catch (const tavlo::AutomationError& e) {
    return engineCodeOf(e);
  }
  return EngineCode::NoError;
}

TEST(ReplyNumbersTest, ReadTheNumberAtTheStartOfAReply) {
  struct IntegerCase {
    const char* reply;
    int32_t value;
  };
  // Leading blanks and one sign are accepted, and reading stops at the first character that is not
  // a digit. A blank after the sign therefore leaves no number and gives 0. Values beyond 32 bits
  // are held at the nearest limit instead of wrapping.
  const IntegerCase integers[] = {
      {"1234", 1234},
      {"  -12abc", -12},
      {"+7", 7},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"99999999999", INT32_MAX},
      {"-99999999999", INT32_MIN},
      {"-2147483648", INT32_MIN},
  };
  for (const auto& c : integers)
    EXPECT_EQ(replyInteger(c.reply), c.value) << c.reply;
  struct DecimalCase {
    const char* text;
    double value;
  };
  // An exponent counts only when digits follow it, so "12e" gives 12. "0x10" stops at the x and
  // gives 0, and the words inf and nan are not taken as numbers, unlike with strtod.
  const DecimalCase decimals[] = {
      {"4000", 4000}, {" 24576.5x", 24576.5},
      {"1e3", 1000},  {"2.5E-1/", 0.25},
      {".5", 0.5},    {"0x10", 0},
      {"inf", 0},     {"nan", 0},
      {"-", 0},       {"", 0},
      {"12e", 12},
  };
  for (const auto& c : decimals)
    EXPECT_DOUBLE_EQ(leadingDecimal(c.text), c.value) << c.text;
}

class DRIMotorTest : public ::testing::Test {
 protected:
  DRIMotorTest() : host_(std::make_unique<DRIHost>(line_.opener(), [](auto) {})) {
    host_->openPort("Com1");
    // The default motor 1, no address pending.
    host_->writeCmd("1ECHO");
    line_.clearRecord();
    motor1_ = host_->getMotor(1);
    motor2_ = host_->getMotor(2);
  }

  tavlo::testing::ScopedSettingsFolders settings_;
  tavlo::testing::TempFolder temp_;
  tavlo::testing::ScriptedSerialLine line_;
  // Held by pointer so that a test can destroy the host while the motor objects live on.
  std::unique_ptr<DRIHost> host_;
  std::shared_ptr<IDRIMotor> motor1_;
  std::shared_ptr<IDRIMotor> motor2_;
};

TEST_F(DRIMotorTest, TheDefaultMotorGoesUnaddressedAndAnyOtherWithItsAddressByte) {
  line_.answer("RP", "123\r");
  line_.answer("\x82RP", "-5\r");
  EXPECT_EQ(motor1_->getPosition(), 123);
  EXPECT_EQ(motor2_->getPosition(), -5);
  motor1_->go();
  EXPECT_EQ(line_.written(), "RP\r\x82RP\r\x81G\r") << "after motor 2 motor 1 is addressed again";

  line_.clearRecord();
  // The answer is keyed to "Ra" without an address, because only the first line of each pair
  // carries one. All three reads return 777, so the written bytes are what tells them apart.
  line_.answer("Ra", "777\r");
  EXPECT_EQ(motor2_->p(), 777);
  EXPECT_EQ(motor2_->v(), 777);
  EXPECT_EQ(motor2_->a(), 777);
  // The literals are split after \x82 because a following a or A is a hexadecimal digit and would
  // be read as part of the escape.
  EXPECT_EQ(line_.written(),
            "\x82"
            "a=P\rRa\r\x82"
            "a=V\rRa\r\x82"
            "a=A\rRa\r");

  line_.clearRecord();
  line_.answer("\x82RV", "40\r");
  line_.answer("\x82RA", "9\r");
  EXPECT_EQ(motor2_->getSpeed(), 40);
  EXPECT_EQ(motor2_->getAcceleration(), 9);
  motor2_->setP(-1);
  motor2_->setV(100);
  motor2_->setA(0);
  motor2_->setPositionMode();
  motor2_->setVelocityMode();
  motor2_->stop(0);
  motor2_->stop(1);
  // A motor number in the text wins over the object's own: "3G" sent through motor 2 goes out with
  // 0x83 and without 0x82. The null command after it adds no bytes.
  motor2_->writeCommand("3G");
  motor2_->writeCommand(std::nullopt);
  EXPECT_EQ(line_.written(),
            "\x82RV\r\x82RA\r\x82P=-1\r\x82V=100\r\x82"
            "A=0\r\x82MP\r\x82MV\r\x82S\r\x82X\r\x83G\r");
}

TEST_F(DRIMotorTest, GoToSendsItsLinesOrNothingWhenRefused) {
  motor2_->goTo(1000, 100, 10);
  EXPECT_EQ(line_.written(), "\x82MP\rP=1000\rV=100\rA=10\rG\r");
  line_.clearRecord();
  struct Refused {
    int32_t velocity, acceleration;
  };
  // Both values must be above zero here, although setA(0) is accepted on its own. The check comes
  // before the first line, so a refused move leaves no half-sent sequence.
  for (const Refused r : {Refused{0, 10}, Refused{100, 0}, Refused{-1, -1}})
    EXPECT_EQ(engineCodeOfCall([&] { motor2_->goTo(5, r.velocity, r.acceleration); }),
              EngineCode::InvalidData);
  EXPECT_EQ(engineCodeOfCall([&] { motor2_->setA(-1); }), EngineCode::InvalidData);
  EXPECT_EQ(engineCodeOfCall([&] { motor2_->getResponseOf(std::nullopt); }),
            EngineCode::InvalidData);
  EXPECT_EQ(line_.written(), "");
}

TEST_F(DRIMotorTest, TheRateExchangeFillsVersionAndSampleRateOnce) {
  line_.answer("\x82RSP", "4000/4.40\r");
  EXPECT_DOUBLE_EQ(motor2_->sampleRate(), 25000.0);
  EXPECT_EQ(motor2_->version(), "4.40");
  EXPECT_EQ(line_.written(), "\x82RSP\r") << "one exchange for both";

  // Another object for the same motor keeps its own copy; a reply without "/" is the version
  // and its leading number the rate; no number gives an infinite rate.
  line_.answer("\x81RSP", "4000\r");
  auto other = host_->getMotor(1);
  EXPECT_EQ(other->version(), "4000");
  EXPECT_DOUBLE_EQ(other->sampleRate(), 25000.0);
  line_.answer("\x83RSP", "abc/1.0\r");
  // "abc" reads as 0, and the rate comes from dividing by that number, so the result is infinity
  // and not an error.
  EXPECT_TRUE(std::isinf(host_->getMotor(3)->sampleRate()));
}

TEST_F(DRIMotorTest, WaitForStopAsksUntilTheMotorReportsZero) {
  line_.answerInTurn("\x82RBt", {"1\r", "1\r", "0\r"});
  motor2_->waitForStop();
  EXPECT_EQ(line_.written(), "\x82RBt\r\x82RBt\r\x82RBt\r");
  // Only 1 keeps the polling going and only 0 ends it. A reply such as 2 raises an error, so the
  // loop does not go on asking.
  line_.answer("\x81RBt", "2\r");
  EXPECT_EQ(engineCodeOfCall([&] { motor1_->waitForStop(); }), EngineCode::InvalidData);
}

TEST_F(DRIMotorTest, TheObjectForAllMotorsWritesButDoesNotRead) {
  auto all = host_->getMotor(0);
  all->go();
  EXPECT_EQ(line_.written(), "\x80G\r");
  line_.clearRecord();
  // Reading needs a single answering motor, so each of these calls is refused before a byte goes
  // out.
  for (auto read : std::initializer_list<std::function<void()>>{
           [&] { all->getPosition(); }, [&] { all->p(); }, [&] { all->version(); },
           [&] { all->sampleRate(); }, [&] { all->waitForStop(); },
           [&] { all->getResponseOf("RP"); }, [&] { all->upload(temp_.file("u")); }})
    EXPECT_EQ(engineCodeOfCall(read), EngineCode::MoreThanOneMotor);
  EXPECT_EQ(line_.written(), "");
  // A download to all motors is allowed (here it stops at the missing file).
  EXPECT_EQ(engineCodeOfCall([&] { all->download(temp_.file("missing.dvx")); }),
            EngineCode::CannotOpenFile);
  EXPECT_EQ(engineCodeOfCall([&] { all->download(std::nullopt); }), EngineCode::InvalidData);
}

TEST_F(DRIMotorTest, AMotorThatOutlivesItsHostFailsWithCode8) {
  // The motor objects do not keep the host alive. They must notice that it is gone and report a
  // closed port.
  host_.reset();
  EXPECT_FALSE(line_.isOpen()) << "the host's end closes the port";
  EXPECT_EQ(engineCodeOfCall([&] { motor2_->getPosition(); }), EngineCode::PortNotOpen);
  EXPECT_EQ(engineCodeOfCall([&] { motor1_->go(); }), EngineCode::PortNotOpen);
  EXPECT_EQ(engineCodeOfCall([&] { motor2_->goTo(1, 1, 1); }), EngineCode::PortNotOpen);
  EXPECT_EQ(line_.written(), "");
}

}  // namespace
}  // namespace dri
