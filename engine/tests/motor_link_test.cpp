// The motor link against a scripted port: exact bytes, time-outs, retries and line errors.
#include "engine/motor_link.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "engine/dri_exception.h"
#include "engine/engine_log.h"
#include "platform/settings_store.h"
#include "testsupport/scripted_serial_port.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

using tavlo::SerialTimeouts;
using tavlo::SerialLineError::Break;
using tavlo::SerialLineError::Framing;
using tavlo::SerialLineError::InputOverflow;
using tavlo::SerialLineError::IoError;
using tavlo::SerialLineError::OutputFull;
using tavlo::SerialLineError::Overrun;
using tavlo::SerialLineError::Parity;

// Runs the body and turns a thrown CDRIException into its engine code, or NoError when nothing is
// thrown, so that a refusal can be compared with EXPECT_EQ. An exception of another type passes
// through and fails the test.
template <class Body>
int32_t codeOf(Body&& body) {
  try {
    body();
  } catch (const CDRIException& e) {
    return e.code();
  }
  return EngineCode::NoError;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class MotorLinkTest : public ::testing::Test {
 protected:
  // The link gets its port from the scripted line and its sleep function from the lambda, which
  // records the requested milliseconds and returns at once. The tests can therefore check waits
  // without spending the time.
  MotorLinkTest()
      : link_(line_.opener(),
              [this](std::chrono::milliseconds d) { sleeps_.push_back(d.count()); }) {}
  // The log is a process-wide singleton that outlives the fixture. This body runs before temp_ is
  // destroyed, so the log has let go of a file in that folder by then and later tests start with
  // logging off.
  ~MotorLinkTest() override {
    EngineLog::instance().setFileName("");
    EngineLog::instance().setFlags(0);
  }

  // Opens the link and forgets what the opening did.
  void openLink() {
    link_.open();
    line_.clearRecord();
    sleeps_.clear();
  }

  // The order of the members matters. The link reads its settings while it is constructed and
  // keeps using line_ and sleeps_, so link_ stands last: it is built after them and destroyed
  // before them.
  tavlo::testing::ScopedSettingsFolders settings_;
  tavlo::testing::TempFolder temp_;
  tavlo::testing::ScriptedSerialLine line_;
  std::vector<int64_t> sleeps_;
  CMotorLink link_;
};

TEST(SplitAddressTest, TakesTheLeadingMotorNumberOffAndRefusesWhatNoAddressByteCanHold) {
  struct Case {
    const char* text;
    int32_t address;
    const char* rest;
  };
  // An address of -1 means that the text had no leading digits. The rest ends before the first CR
  // or LF, and 127 is the highest number accepted.
  const Case cases[] = {
      {"2V=1000", 2, "V=1000"},
      {"0BAUD9600", 0, "BAUD9600"},
      {"RP", -1, "RP"},
      {"12", 12, ""},
      {"3RP\rX", 3, "RP"},
      {"RP\nG", -1, "RP"},
      {"127G", 127, "G"},
      {"007G", 7, "G"},
      {"", -1, ""},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(CMotorLink::splitAddress(text), c.address) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
  // 128 is the first number refused, and a leading zero does not hide it. The long row has more
  // digits than a 64-bit integer holds, so the range check must not depend on a conversion that
  // has already overflowed.
  for (const char* refused : {"200G", "128", "0128X", "99999999999999999999999G"}) {
    std::string text = refused;
    EXPECT_EQ(codeOf([&] { CMotorLink::splitAddress(text); }), EngineCode::InvalidData) << refused;
  }
}

TEST_F(MotorLinkTest, CommandLinesBecomeAddressedFrames) {
  openLink();
  // A text of digits alone is a frame without a command: the address byte 0x80 + 12 = 0x8C and the
  // CR. The last argument true also makes motor 12 the default.
  link_.sendCommand("12", -1, true);
  EXPECT_EQ(line_.written(), "\x8C\r");
  EXPECT_EQ(link_.defaultMotor(), 12);

  line_.clearRecord();
  link_.sendCommand("2V=1000", -1, false);
  // The motor can come from the text or from the second argument; -1 with no number in the text
  // sends no address byte. With the last argument false the default stays 12 whatever motor was
  // addressed.
  link_.sendCommand("RP", 5, false);
  link_.sendCommand("RP", -1, false);
  EXPECT_EQ(line_.written(), "\x82V=1000\r\x85RP\rRP\r");
  EXPECT_EQ(link_.defaultMotor(), 12);

  // An address beyond 127 would wrap into a text byte ("200G" as "HG"): refused, nothing sent.
  line_.clearRecord();
  EXPECT_EQ(codeOf([&] { link_.sendCommand("200G", -1, true); }), EngineCode::InvalidData);
  // The limit also holds for a motor passed as an argument: 128 + 128 is 256, which would wrap to
  // a zero byte.
  EXPECT_EQ(codeOf([&] { link_.sendCommand("G", 128, false); }), EngineCode::InvalidData);
  EXPECT_EQ(codeOf([&] { link_.setDefaultMotor(300); }), EngineCode::InvalidData);
  EXPECT_EQ(line_.written(), "");
  EXPECT_EQ(link_.defaultMotor(), 12);
}

TEST_F(MotorLinkTest, APendingAddressSendsTheDefaultMotorsAddressByteOnce) {
  openLink();
  // The first command that updates the default carries the default motor's address byte.
  link_.sendCommand("RP", -1, true);
  link_.sendCommand("RP", -1, true);
  EXPECT_EQ(line_.written(), "\x81RP\rRP\r");
  EXPECT_FALSE(link_.addressPending());

  line_.clearRecord();
  // Addressing motor 3 without making it the default leaves the default's address pending. The
  // next command that updates the default has to send 0x81 first, and the one after it goes
  // without an address again.
  link_.sendCommand("3RP", -1, false);
  EXPECT_TRUE(link_.addressPending());
  link_.sendCommand("RP", -1, true);
  link_.sendCommand("RP", -1, true);
  EXPECT_EQ(line_.written(), "\x83RP\r\x81RP\rRP\r");
  EXPECT_EQ(link_.defaultMotor(), 1);
}

TEST_F(MotorLinkTest, FramesAreCutSoTheyHoldAtMost255Bytes) {
  openLink();
  // The limit of 255 counts the address byte and the CR. Without an address 254 characters fit
  // (254 + 1), with one 253 (1 + 253 + 1), and a raw frame has no CR, so 254 fit after the
  // address.
  const std::string longText(300, 'A');
  link_.sendFrame(-1, longText, FrameKind::Text);
  EXPECT_EQ(line_.written(), std::string(254, 'A') + "\r");
  line_.clearRecord();
  link_.sendFrame(5, longText, FrameKind::Text);
  EXPECT_EQ(line_.written(), "\x85" + std::string(253, 'A') + "\r");
  line_.clearRecord();
  link_.sendFrame(5, longText, FrameKind::Raw);
  EXPECT_EQ(line_.written(), "\x85" + std::string(254, 'A'));
  line_.clearRecord();
  // The explicit length 5 keeps the NUL inside the string. Built from the literal alone, the
  // string would already end at AB and the cut in sendFrame would go untested.
  link_.sendFrame(-1, std::string("AB\0CD", 5), FrameKind::Text);
  EXPECT_EQ(line_.written(), "AB\r") << "a text ends at its NUL";
}

TEST_F(MotorLinkTest, WritesGoOutInChunksOfEightEachCheckedAgainstItsEcho) {
  openLink();
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  link_.write(twenty);
  EXPECT_EQ(line_.writeCalls(), (std::vector<std::string>{"ABCDEFGH", "IJKLMNOP", "QRST"}));
  // Each echo is read with the echo time-outs: (10 + 1) * 12000 / 9600 ms a byte and 100 ms.
  const SerialTimeouts echo = line_.timeouts().back();
  // 11 * 12000 / 9600 is 13.75, and the integer division leaves 13.
  EXPECT_EQ(echo.readMultiplier, 13u);
  EXPECT_EQ(echo.readConstant, 100u);

  // An echo one byte short runs into the time-out and counts as missing. An echo of full length
  // with a wrong byte, as in the next case, gets a code of its own.
  line_.setEcho([](std::string_view b) { return std::string(b.substr(0, b.size() - 1)); });
  EXPECT_EQ(codeOf([&] { link_.write(twenty); }), EngineCode::NoEcho);
  line_.setEcho([](std::string_view b) {
    std::string e(b);
    // Flips D to d in the first chunk, so the length is right and one byte differs.
    e[3] ^= 0x20;
    return e;
  });
  line_.clearRecord();
  EXPECT_EQ(codeOf([&] { link_.write(twenty); }), EngineCode::InvalidEcho);
  EXPECT_EQ(line_.written(), "ABCDEFGH") << "nothing more after a bad echo";
  // With an empty function the port echoes nothing. A write that sent even one byte would now fail
  // with NoEcho, so NoError shows that nothing went out.
  line_.setEcho({});
  EXPECT_EQ(codeOf([&] { link_.write(""); }), EngineCode::NoError)
      << "an empty write sends nothing";
}

TEST_F(MotorLinkTest, AFailedWriteCallIsLoggedAndRetriedOnceThenFailsWithItsErrorNumber) {
  const std::string log = temp_.file("engine.log");
  EngineLog::instance().setFileName(log);
  EngineLog::instance().setFlags(LogSource::Link);
  openLink();

  // The port takes 3 of the 8 bytes and then reports EIO. The retry must go on with the remaining
  // 5; starting over would send ABC twice.
  line_.queueWriteFault({3, EIO});
  link_.sendCommand("ABCDEFG", -1, false);
  EXPECT_EQ(line_.written(), "ABCDEFG\r") << "the rest follows the retry";
  EXPECT_EQ(line_.lineSettings().size(), 1u) << "line settings applied again before the retry";
  EXPECT_NE(readFile(log).find("WriteFile Error, n=3/8, Try#:1"), std::string::npos);

  // Two different error numbers show which one is reported: the exception carries that of the last
  // attempt, in motor() and in the message.
  line_.queueWriteFault({0, EIO});
  line_.queueWriteFault({0, EPIPE});
  try {
    link_.sendCommand("RP", -1, false);
    FAIL() << "two failed calls in one write";
  } catch (const CDRIException& e) {
    EXPECT_EQ(e.code(), EngineCode::WriteError);
    EXPECT_EQ(e.motor(), EPIPE);
    EXPECT_EQ(e.message(), "Error(" + std::to_string(EPIPE) + ") writing to serial port!");
  }

  // The failure count belongs to one write: a later write gets its retry again.
  line_.queueWriteFault({0, EIO});
  EXPECT_EQ(codeOf([&] { link_.sendCommand("RP", -1, false); }), EngineCode::NoError);

  // One byte taken with no error number is a short write. It fails at once instead of being
  // retried; a retry would have succeeded, since no further fault is queued.
  line_.queueWriteFault({1, 0});
  try {
    link_.sendCommand("RP", -1, false);
    FAIL() << "a short write";
  } catch (const CDRIException& e) {
    EXPECT_EQ(e.code(), EngineCode::WriteError);
    EXPECT_EQ(e.motor(), 0);
  }

  // With no retries allowed, a single fault is final.
  link_.setTxMaxRetry(0);
  line_.queueWriteFault({0, EIO});
  EXPECT_EQ(codeOf([&] { link_.sendCommand("RP", -1, false); }), EngineCode::WriteError);
}

TEST_F(MotorLinkTest, LineErrorsRaiseTheFirstInTheirOrderOfPrecedence) {
  struct Case {
    uint32_t mask;
    int32_t code;
  };
  // Each of the first six rows combines the expected error with errors that rank below it, so
  // together the rows fix the whole order. The bit 0x8000 matches none of the named errors and
  // gives the unknown code.
  const Case cases[] = {
      {Framing | Parity | Overrun | Break, EngineCode::FramingError},
      {Parity | Overrun | Break, EngineCode::ParityError},
      {Overrun | Break | InputOverflow, EngineCode::CharacterOverrun},
      {Break | InputOverflow, EngineCode::BreakCondition},
      {InputOverflow | IoError, EngineCode::InputOverflow},
      {IoError | OutputFull, EngineCode::IoError},
      {OutputFull, EngineCode::OutputOverflow},
      {0x8000, EngineCode::UnknownCommError},
  };
  for (const Case& c : cases)
    EXPECT_EQ(codeOf([&] { CMotorLink::raiseLineError(c.mask); }), c.code) << c.mask;

  openLink();
  line_.feed("x");
  line_.addLineErrors(Parity);
  EXPECT_EQ(codeOf([&] { link_.readByte(); }), EngineCode::ParityError);
  // Raising an error also clears it. If Parity were still set here, it would win over Break.
  line_.addLineErrors(Break);
  EXPECT_EQ(codeOf([&] { link_.bytesAvailable(); }), EngineCode::BreakCondition);
  line_.addLineErrors(Framing);
  link_.clearBuffer();  // clears the errors without raising them
  EXPECT_EQ(link_.bytesAvailable(), 0u);
}

TEST_F(MotorLinkTest, CharDelayIsOneAndAHalfCharacterTimes) {
  struct Case {
    int32_t rate;
    uint8_t parity;
    int32_t ms;
  };
  // The values follow from 9 bits a character, 10 with parity, rounded up to whole milliseconds.
  // At 9600 baud 1.5 * 9 / 9.6 is 1.41, so 2; at 300 baud with parity 1.5 * 10 / 0.3 is exactly
  // 50.
  const Case cases[] = {{9600, dri_none, 2}, {2400, dri_none, 6},  {38400, dri_none, 1},
                        {4800, dri_even, 4}, {19200, dri_mark, 1}, {300, dri_odd, 50}};
  for (const Case& c : cases) {
    // The port is closed here, so the rate is stored without any command to the motors.
    link_.changeBaudRate(c.rate);
    link_.setParity(c.parity);
    EXPECT_EQ(link_.charDelay(), c.ms) << c.rate << " " << int{c.parity};
  }
  EXPECT_EQ(codeOf([&] { link_.changeBaudRate(0); }), EngineCode::InvalidData);
  // A refused rate leaves the previous one in place, here that of the last row.
  EXPECT_EQ(link_.lineRate(), 300);
}

TEST_F(MotorLinkTest, TimeOutsFollowTheReadModeAndTheSettings) {
  openLink();
  constexpr uint32_t atOnce = SerialTimeouts::kReturnAtOnce;
  struct Case {
    int32_t readMode;
    int32_t echoMul, echoConst, txMul, txConst, maxMotors;
    SerialTimeouts expected;
  };
  // Read mode 0 returns at once, -1 waits for an echo, and a positive mode is the wait in
  // milliseconds. An echo multiplier of -1 is computed from the motor limit: 10 motors give 13, 3
  // motors give 4 * 12000 / 9600 = 5. A transmit constant of -1 becomes twice the transmit
  // multiplier, so 3 gives 6 and 0 gives 0.
  const Case cases[] = {
      {0, -1, 100, -1, -1, 10, {atOnce, 0, 0, 1, 2}},
      {-1, -1, 100, -1, -1, 10, {0, 13, 100, 1, 2}},
      {-1, -1, 100, -1, -1, 3, {0, 5, 100, 1, 2}},
      {-1, 7, 40, -1, -1, 10, {0, 7, 40, 1, 2}},
      {250, -1, 100, -1, -1, 10, {0, 0, 250, 1, 2}},
      {250, -1, 100, 3, -1, 10, {0, 0, 250, 3, 6}},
      {250, -1, 100, 3, 10, 10, {0, 0, 250, 3, 10}},
      {250, -1, 100, 0, -1, 10, {0, 0, 250, 0, 0}},
      // Values no caller should pass must not become waits of weeks.
      {-7, -1, 100, -9, -9, 10, {atOnce, 0, 0, 1, 2}},
      {-1, -5, -5, -1, -1, 10, {0, 13, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    link_.setEchoTimeoutMul(c.echoMul);
    link_.setEchoTimeoutConst(c.echoConst);
    link_.setTxTimeoutMul(c.txMul);
    link_.setTxTimeoutConst(c.txConst);
    link_.setMaxMotors(c.maxMotors);
    link_.setTimeouts(c.readMode);
    EXPECT_EQ(line_.timeouts().back(), c.expected) << c.readMode << " " << c.echoMul;
  }
  line_.refuseTimeouts(true);
  EXPECT_EQ(codeOf([&] { link_.setTimeouts(0); }), EngineCode::CannotSetTimeout);
}

TEST_F(MotorLinkTest, WithEchoOffEachWriteWaitsTwiceItsTransmitTime) {
  openLink();
  link_.setEcho(false);
  // The literal is split because a hex escape takes in every hex digit that follows: the E and C
  // of ECHO would become part of \x80.
  EXPECT_EQ(line_.written(),
            "\x80"
            "ECHO_OFF\r");
  // 10 bytes as chunks of 8 and 2 at 9600 baud, 9 bits each: 7.5 and 1.875 ms twice over,
  // rounded up; then the 100 ms settling.
  EXPECT_EQ(sleeps_, (std::vector<int64_t>{15, 4, 100}));
  EXPECT_EQ(line_.purges(), 1);

  sleeps_.clear();
  line_.clearRecord();
  link_.write("ABCDEFGHIJKLMNOPQRST");
  // The last chunk has 4 bytes: 4 * 9 / 9.6 is 3.75 ms, doubled 7.5, rounded up to 8.
  EXPECT_EQ(sleeps_, (std::vector<int64_t>{15, 15, 8}));
  EXPECT_EQ(line_.timeouts().size(), 0u) << "no echo is read";
}

TEST_F(MotorLinkTest, SwitchingTheEchoOnRetriesWhileMotorsStillPassNothingOn) {
  openLink();
  link_.setRS485(true);
  // On an RS-485 chain the echo cannot be switched on. The refusal comes before anything is sent.
  EXPECT_EQ(codeOf([&] { link_.setEcho(true); }), EngineCode::InvalidData);
  EXPECT_EQ(line_.written(), "");
  link_.setRS485(false);

  int silent = 3;
  // The first three write calls get no echo and the fourth does. The frame has 6 bytes and so fits
  // one chunk, which makes one write call one attempt.
  line_.setEcho([&](std::string_view b) { return silent-- > 0 ? std::string() : std::string(b); });
  link_.setEcho(true);
  EXPECT_EQ(line_.writeCalls(), std::vector<std::string>(4,
                                                         "\x80"
                                                         "ECHO\r"));
  // The settling wait of 100 ms follows failed attempts as well as the one that succeeds.
  EXPECT_EQ(sleeps_, (std::vector<int64_t>{100, 100, 100, 100}));

  // Motor count (10) + 2 attempts in all, then the code 6 stands.
  line_.clearRecord();
  line_.setEcho({});
  EXPECT_EQ(codeOf([&] { link_.setEcho(true); }), EngineCode::NoEcho);
  EXPECT_EQ(line_.writeCalls().size(), 12u);
}

TEST_F(MotorLinkTest, RepliesAreReadByteByByteWithinTheReadTimeOut) {
  openLink();
  // The reply ends at the CR, which is not returned. The 34 behind it stays for the next read,
  // which finds no CR, times out and uses those bytes up.
  line_.feed("12\r34");
  EXPECT_EQ(link_.readReply(256, true), "12");
  EXPECT_EQ(line_.timeouts().back(), (SerialTimeouts{0, 0, 400, 1, 2}));
  EXPECT_EQ(codeOf([&] { link_.readReply(256, true); }), EngineCode::NoResponse);
  line_.feed("xyz\rw");
  // With the last argument false a reply ends by count alone, so the CR comes back as an ordinary
  // byte in the second read.
  EXPECT_EQ(link_.readReply(2, false), "xy");
  EXPECT_EQ(link_.readReply(3, false), "z\rw");

  line_.queueReply("1234\r");
  EXPECT_EQ(link_.sendCommandGetReply("2RP", -1, true), "1234");
  EXPECT_EQ(link_.defaultMotor(), 2);

  // A read that times out loses what it had received: the ab does not turn up in front of the abc
  // fed next.
  line_.feed("ab");
  EXPECT_EQ(codeOf([&] { link_.readExact(3); }), EngineCode::NoResponse);
  line_.feed("abc");
  EXPECT_EQ(link_.readExact(3), "abc");
  // After an exact read the port is back to returning at once, whereas readReply leaves its 400 ms
  // in force.
  EXPECT_EQ(line_.timeouts().back().readInterval, SerialTimeouts::kReturnAtOnce);
}

TEST_F(MotorLinkTest, PollLineAssemblesLinesWithoutWaiting) {
  openLink();
  // A line without its CR yet is kept between calls, so the AB is still there when the C and the
  // CR arrive.
  line_.feed("AB");
  EXPECT_FALSE(link_.pollLine());
  line_.feed("C\rXY");
  ASSERT_TRUE(link_.pollLine());
  EXPECT_EQ(link_.polledLine(), "ABC");
  EXPECT_FALSE(link_.pollLine()) << "bytes after the CR of the same read are dropped";
  line_.feed(std::string(300, 'x'));
  EXPECT_FALSE(link_.pollLine());  // 256 bytes without CR: the buffer is discarded
  line_.feed("\r");
  ASSERT_TRUE(link_.pollLine());
  // Of the 300 bytes 256 were discarded, and the remaining 44 begin the next line.
  EXPECT_EQ(link_.polledLine(), std::string(44, 'x'));
}

// A port the user may not open says which and what group may; other refusals keep the code's
// text.
TEST_F(MotorLinkTest, APortTheUserMayNotOpenNamesItselfAndItsGroup) {
  tavlo::testing::TempFolder folder;
  // The device is a real file, so the path has an owner and a group although the open itself is
  // scripted to fail.
  const std::string device = folder.write("ttyUSB7", "");
  link_.setPortName(device);
  for (int error : {EACCES, EPERM, EBUSY, ENOENT}) {
    SCOPED_TRACE(error);
    line_.refuseNextOpen(error);
    try {
      link_.open();
      // Unlike FAIL, this does not leave the function, so the remaining error numbers are still
      // tried.
      ADD_FAILURE() << "the port opened";
    } catch (const CDRIException& e) {
      EXPECT_EQ(e.code(), EngineCode::CannotOpenPort);
      if (error == EACCES || error == EPERM) {
        EXPECT_NE(e.message().find("The serial port " + device + " cannot be opened"),
                  std::string::npos)
            << e.message();
        EXPECT_NE(e.message().find("Only members of the group "), std::string::npos);
      } else {
        EXPECT_EQ(e.message(), CDRIException::tableMessage(EngineCode::CannotOpenPort, 0));
      }
    }
  }
}

TEST_F(MotorLinkTest, OpeningFailuresLeaveThePortAsTheirCodeSays) {
  line_.refuseNextOpen(EBUSY);
  EXPECT_EQ(codeOf([&] { link_.open(); }), EngineCode::CannotOpenPort);
  EXPECT_FALSE(link_.isOpen());
  line_.refuseLineSettings(true);
  EXPECT_EQ(codeOf([&] { link_.open(); }), EngineCode::CannotOpenPort);
  // When the line settings are refused, the port that was already opened is closed again.
  EXPECT_FALSE(line_.isOpen());
  line_.refuseLineSettings(false);
  line_.refuseTimeouts(true);
  EXPECT_EQ(codeOf([&] { link_.open(); }), EngineCode::CannotSetTimeout);
  // Refused time-outs are different: open() throws, yet the port stays open, and the caller has to
  // close it.
  EXPECT_TRUE(link_.isOpen());
  EXPECT_EQ(line_.openedNames().back(), "Com1");
  link_.close();
  EXPECT_FALSE(line_.isOpen());
  EXPECT_EQ(link_.portHandle(), -1);
  EXPECT_EQ(codeOf([&] { link_.clearBuffer(); }), EngineCode::PortNotOpen);
  EXPECT_EQ(codeOf([&] { link_.sendCommand("RP", -1, false); }), EngineCode::PortNotOpen);
}

TEST_F(MotorLinkTest, OpeningAppliesTheLineSettingsAndEmptiesTheQueues) {
  link_.setParity(dri_even);
  link_.changeBaudRate(19200);
  EXPECT_EQ(line_.openedNames().size(), 0u) << "a closed port only stores the rate";
  EXPECT_EQ(link_.chainRate(), 19200);
  // Bytes that arrived before the opening must not be taken for the reply to a later command.
  line_.feed("stale");
  link_.open();
  EXPECT_EQ(line_.lineSettings().back(),
            (tavlo::SerialLineSettings{19200, 8, tavlo::SerialParity::Even, 0}));
  EXPECT_EQ(line_.pendingInput(), "");
}

TEST_F(MotorLinkTest, ChangingTheRateOfAnOpenPortSwitchesTheMotorsFirst) {
  openLink();
  link_.changeBaudRate(19200);
  // The motors have to receive the BAUD command at the old rate, since they could not read it once
  // the port had changed. The ECHO command that follows is addressed to motor 1, which remains the
  // default.
  EXPECT_EQ(line_.written(),
            "\x80"
            "BAUD19200\r\x81"
            "ECHO\r");
  EXPECT_EQ(line_.lineSettings().back().baudRate, 19200);
  EXPECT_EQ(link_.defaultMotor(), 1);
  EXPECT_EQ(link_.lineRate(), 19200);

  // A channel makes it an OCHN command; a failed send is ignored.
  link_.initRS485(3, 1);
  line_.clearRecord();
  link_.setParity(dri_mark);
  // Two faults are needed because one failed write call is retried. The first command then fails
  // without a byte sent, and the change still goes on to ECHO_OFF.
  line_.queueWriteFault({0, EIO});
  line_.queueWriteFault({0, EIO});
  link_.changeBaudRate(38400);
  EXPECT_EQ(line_.written(),
            "\x80"
            "ECHO_OFF\r");
  link_.setParity(dri_even);
  line_.clearRecord();
  link_.changeBaudRate(9600);
  // The command carries the channel 1, the parity letter E and the new rate. A chain then gets
  // ECHO_OFF where a link with echo gets ECHO.
  EXPECT_EQ(line_.written(),
            "\x80"
            "OCHN(RS4,1,E,9600,0,8,C)\r\x80"
            "ECHO_OFF\r");
}

TEST_F(MotorLinkTest, InitRS485PreparesAChainWithoutEcho) {
  openLink();
  link_.initRS485(3, 0);
  EXPECT_EQ(line_.written(),
            "\x80WAKE\r\x80"
            "ECHO_OFF\r\x80"
            "END\r\x80"
            "ECHO_OFF\r");
  // The chain takes its motor count from the first argument, and the default motor becomes 0 in
  // place of 1.
  EXPECT_EQ(link_.motorCount(), 3);
  EXPECT_TRUE(link_.isRS485());
  EXPECT_FALSE(link_.echoMode());
  EXPECT_EQ(link_.defaultMotor(), 0);
}

// This test does without the fixture because the settings must be stored before a link is
// constructed: they are read in the constructor.
TEST(MotorLinkSettingsTest, ReadsItsSettingsAndKeepsTimeOutsWithinBounds) {
  tavlo::testing::ScopedSettingsFolders folders;
  tavlo::testing::TempFolder temp;
  const std::string log = temp.file("link.log");
  {
    tavlo::SettingsKey key =
        tavlo::SettingsStore::create(kLinkSettingsKey, tavlo::SettingsScope::Machine);
    key.setNumber("TxMaxRetry", 4);
    // A negative transmit multiplier falls back to -1, the computed value, while the valid
    // constant 30 is kept. The zeros for the echo fall back too, to -1 and 100.
    key.setNumber("TxTimeoutMul", -5);
    key.setNumber("TxTimeoutConst", 30);
    key.setNumber("EchoTimeoutMul", 0);
    key.setNumber("EchoTimeoutConst", 0);
    key.setText("LogFileName", log);
    key.setNumber("LogFlags", 0x10001);
    ASSERT_TRUE(key.sync());
  }
  tavlo::testing::ScriptedSerialLine line;
  {
    // The scripted line is declared outside this block, so it outlives the link that uses it.
    CMotorLink link(line.opener());
    EXPECT_EQ(link.txMaxRetry(), 4);
    EXPECT_EQ(link.txTimeoutMul(), -1);
    EXPECT_EQ(link.txTimeoutConst(), 30);
    EXPECT_EQ(link.echoTimeoutMul(), -1);
    EXPECT_EQ(link.echoTimeoutConst(), 100);
    EXPECT_EQ(EngineLog::instance().flags(), 0x10001u);
    EXPECT_EQ(EngineLog::instance().fileName(), log);
    // The defaults of what the settings do not hold.
    EXPECT_EQ(link.portName(), "Com1");
    EXPECT_EQ(link.lineRate(), 9600);
    EXPECT_EQ(link.readTimeout(), 400);
    EXPECT_EQ(link.maxMotors(), 10);
    EXPECT_EQ(link.motorCount(), 10);
    EXPECT_TRUE(link.echoMode());
    EXPECT_TRUE(link.addressPending());
    EXPECT_EQ(link.defaultMotor(), 1);
  }
  EXPECT_NE(readFile(log).find("********** IDRIHost Object created."), std::string::npos);
  // No fixture destructor resets the shared log here, so the test does it before its temporary
  // folder goes away.
  EngineLog::instance().setFileName("");
  EngineLog::instance().setFlags(0);
}

}  // namespace
}  // namespace dri
