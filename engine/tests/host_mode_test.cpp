// The host-mode engine against a scripted port: exact frames, slot closing, clock steps,
// firmware checks, the start, status decoding, the end of host mode and the guards.
#include "engine/host_mode_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "engine/dri_exception.h"
#include "engine/dri_host.h"
#include "engine/engine_boundary.h"
#include "testsupport/scripted_serial_port.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

// Runs the body and reduces its outcome to one number, so a test can compare success and failure
// with the same EXPECT_EQ. A normal return gives NoError, CDRIException carries its own code, and
// AutomationError is mapped by engineCodeOf. An exception of another type passes through and fails
// the test.
template <class Body>
int32_t codeOf(Body&& body) {
  try {
    body();
  } catch (const CDRIException& e) {
    return e.code();
  } catch (const tavlo::AutomationError& e) {
    return engineCodeOf(e);
  }
  return EngineCode::NoError;
}

std::string big(uint32_t v) {
  // The braces build the string from a list of four characters, so zero bytes are kept: 0x180
  // becomes 00 00 01 80.
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}
std::string addressByte(int32_t m) {
  return std::string(1, static_cast<char>(0x80 + m));
}
// A negative position travels in two's complement: -2 becomes FF FF FF FE after the address byte
// and FA.
std::string pos(int32_t m, int32_t p) {
  return addressByte(m) + "\xFA" + big(static_cast<uint32_t>(p));
}
// The clock is cut to 24 bits but still fills four bytes, so the first of them is zero. Clock 1152
// (0x480) gives 80 FB 00 00 04 80.
std::string clk(int32_t c) {
  return addressByte(0) + "\xFB" + big(static_cast<uint32_t>(c) & 0xFFFFFF);
}
std::string cmd(int32_t m, const std::string& text) {
  return addressByte(m) + text + "\r";
}
// A status reply in the clock form.
std::string clockForm(int32_t free, uint32_t clock = 0) {
  // The second byte holds the free slots with its top bit set, so free must lie in 0 to 127. The
  // substr drops the top byte of the clock: 17 free slots at clock 0x123456 give F9 91 12 34 56.
  return std::string("\xF9") + static_cast<char>(0x80 | free) + big(clock).substr(1);
}
// A status reply in the status form.
std::string statusForm(uint8_t bits, int32_t free) {
  // Five bytes like the clock form, but the second holds error bits, and the tests keep them below
  // 0x80, the bit that clockForm sets. The free count is a signed byte, so -3 goes out as FD. The
  // zeros are added as characters because a string literal would end at them.
  return std::string("\xF9") + static_cast<char>(bits) + static_cast<char>(free) + '\0' + '\0';
}

class HostModeTest : public ::testing::Test {
 protected:
  // The empty function replaces the link's waits, so pacing costs the tests no time. The engine
  // works on the same link that the tests set up.
  HostModeTest() : link_(line_.opener(), [](std::chrono::milliseconds) {}), engine_(link_) {
    link_.open();
  }

  // A chain of motorCount motors, echo on, nothing recorded yet.
  void chainOf(int32_t motorCount) {
    link_.initRS485(motorCount, 0);
    link_.setRS485(false);
    link_.clearBuffer();  // the echoes of what went out with echo off
    link_.setEcho(true);
    // Tests compare the whole record with expected bytes, so what the chain's setup sent has to be
    // gone before the engine writes.
    line_.clearRecord();
  }
  // Initializes n axes whose RSP reply is rsp, with a buffer of `buffer` slots.
  void initialize(int32_t n, const std::string& rsp = "24576/416", int32_t buffer = 30) {
    // Each axis is asked for RSP, but only motor 1 for its buffer at the end, hence the single
    // answer to Q. These replies are scripted anew on each call, so a test that wants another Q
    // reply has to set it after calling this.
    for (int32_t m = 1; m <= n; ++m)
      line_.answer(addressByte(m) + "RSP", rsp + "\r");
    line_.answer(addressByte(1) + "Q", clockForm(buffer));
    engine_.initialize(n);
    line_.clearRecord();
  }
  // The expected bytes of a broadcast meant for the axes alone: each motor numbered above the axes
  // is put to sleep first and woken afterwards. With 3 motors and 2 axes, "G" becomes SLEEP to 3,
  // G to address 0, WAKE to 3. When every motor is an axis, just the broadcast remains.
  std::string toAxes(const std::string& text, int32_t axes) {
    std::string bytes;
    for (int32_t a = axes + 1; a <= link_.motorCount(); ++a)
      bytes += cmd(a, "SLEEP");
    bytes += cmd(0, text);
    for (int32_t a = axes + 1; a <= link_.motorCount(); ++a)
      bytes += cmd(a, "WAKE");
    return bytes;
  }

  tavlo::testing::ScopedSettingsFolders settings_;
  // The order of these members matters: the link is built on the line and the engine on the link,
  // and destruction runs the other way round, so neither outlives what it uses.
  tavlo::testing::ScriptedSerialLine line_;
  CMotorLink link_;
  CHostModeEngine engine_;
};

TEST_F(HostModeTest, PositionAndClockFramesCarryTheirValuesMostSignificantByteFirst) {
  chainOf(2);
  initialize(2);
  engine_.writePosition(1, -2);
  EXPECT_EQ(line_.written(), "\x81\xFA\xFF\xFF\xFF\xFE");
  line_.clearRecord();
  // A non-zero motor switches to direct mode: the frame goes to that address, low 24 bits only.
  engine_.writeClock(2, 0x1234567);
  // The explicit length keeps the zero byte, at which a plain literal would end. 0x1234567 loses
  // its top digit and leaves 23 45 67.
  EXPECT_EQ(line_.written(), std::string("\x82\xFB\x00\x23\x45\x67", 6));
  EXPECT_TRUE(engine_.directMode());
  line_.clearRecord();
  engine_.writePosition(1, 5);
  // With slots in use, a second position for axis 1 would first bring out a position for axis 2.
  // Here the two frames follow each other directly.
  engine_.writePosition(1, 6);
  EXPECT_EQ(line_.written(), pos(1, 5) + pos(1, 6)) << "direct mode keeps no slots";
  EXPECT_EQ(codeOf([&] { engine_.endHostMode(); }), EngineCode::InvalidOperationMode);
  EXPECT_EQ(codeOf([&] { engine_.syncMotors(); }), EngineCode::InvalidOperationMode);
}

TEST_F(HostModeTest, InitializeSendsItsLinesAndChecksTheFirmware) {
  chainOf(2);
  struct Case {
    const char* rsp;
    bool autoClock;
    const char* extraLines;  // what follows "MP" and "PID1" besides the RSP exchange
    int32_t code;
  };
  // The number after the slash decides who counts clocks: 416 and 476 give autoClock, 415, 475 and
  // 420 do not, and 420 also brings the Zs and RBs lines. A reply without a slash is accepted, but
  // a zero or empty value before the slash is refused.
  const Case cases[] = {
      {"24576/416", true, "MD", EngineCode::NoError},
      {"24576/4165x", true, "MD", EngineCode::NoError},
      {"24576/476", true, "MD", EngineCode::NoError},
      {"416", true, "MD", EngineCode::NoError},
      {"24576/415", false, "MD", EngineCode::NoError},
      {"24576/475", false, "MD", EngineCode::NoError},
      {"24576/420", false, "Zs MD RBs", EngineCode::NoError},
      {"0/416", true, "", EngineCode::MotorHostModeNotSupported},
      {"/416", true, "", EngineCode::MotorHostModeNotSupported},
  };
  for (const Case& c : cases) {
    line_.clearRecord();
    line_.answer("\x81RSP", std::string(c.rsp) + "\r");
    // Used by the 420 case alone: a reply of 0 lets initialization go on, while the 1 scripted
    // after the loop makes the same firmware fail.
    line_.answer("\x81RBs", "0\r");
    line_.answer("\x81Q", clockForm(30));
    EXPECT_EQ(codeOf([&] { engine_.initialize(1); }), c.code) << c.rsp;
    if (c.code != EngineCode::NoError) continue;
    EXPECT_EQ(engine_.autoClock(), c.autoClock) << c.rsp;
    std::string expected = cmd(1, "MP") + cmd(1, "PID1") + cmd(1, "RSP");
    // Cuts the list at its blanks into one frame per word, so "Zs MD RBs" adds three. At the last
    // word find returns npos, substr takes all that is left and rest becomes empty, which ends the
    // loop.
    for (std::string_view rest = c.extraLines; !rest.empty();) {
      const size_t blank = rest.find(' ');
      expected += cmd(1, std::string(rest.substr(0, blank)));
      rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
    }
    EXPECT_EQ(line_.written(), expected + cmd(1, "Q")) << c.rsp;
  }
  // Firmware without host mode.
  line_.answer("\x81RSP", "24576/420\r");
  line_.answer("\x81RBs", "1\r");
  // Written out instead of using codeOf because the message is checked too. FAIL covers a call
  // that returns normally.
  try {
    engine_.initialize(1);
    FAIL() << "no host mode";
  } catch (const CDRIException& e) {
    EXPECT_EQ(e.code(), EngineCode::MotorHostModeNotSupported);
    EXPECT_EQ(e.message(), "Motor(1):Host Mode not supported!");
  }
  EXPECT_FALSE(engine_.initialized()) << "a failed initialization leaves the engine unusable";
}

TEST_F(HostModeTest, InitializeRefusesBadAxisCountsDifferentRatesAndTinyBuffers) {
  chainOf(2);
  EXPECT_EQ(codeOf([&] { engine_.initialize(0); }), EngineCode::InvalidData);
  EXPECT_EQ(codeOf([&] { engine_.initialize(7); }), EngineCode::InvalidData);
  // Both counts are refused before a byte goes out, so a bad argument does not disturb the motors.
  EXPECT_EQ(line_.written(), "");

  line_.answer("\x81RSP", "24576/416\r");
  // One unit of difference from motor 1 is enough for the refusal.
  line_.answer("\x82RSP", "24577/416\r");
  EXPECT_EQ(codeOf([&] { engine_.initialize(2); }), EngineCode::DifferentSampleRates);

  line_.answer("\x82RSP", "24576/416\r");
  line_.answer("\x81Q", clockForm(3));
  EXPECT_EQ(codeOf([&] { engine_.initialize(2); }), EngineCode::MotorHostModeNotSupported)
      << "a buffer of 3 could never let the end of host mode wait for 4 free slots";
  line_.answer("\x81Q", clockForm(4));
  engine_.initialize(2);
  EXPECT_EQ(engine_.trajectorySlots(), 4);
  // The number before the slash is in units of 1/100000 ms: 24576 means 0.24576 ms a sample, or
  // about 4069 samples a second.
  EXPECT_DOUBLE_EQ(engine_.sampleRate(), 1000.0 / 0.24576);
  EXPECT_EQ(codeOf([&] { engine_.setTrajectorySlots(2); }), EngineCode::InvalidData);
  EXPECT_EQ(codeOf([&] { engine_.setPidFactor(3); }), EngineCode::InvalidData);
  engine_.setPidFactor(4);
  EXPECT_EQ(engine_.pidFactor(), 4);
}

TEST_F(HostModeTest, TheDrainAllowanceKeepsToThePeriodsMotorsReport) {
  chainOf(1);
  struct Case {
    const char* rsp;
    std::chrono::milliseconds allowance;  // twice 1024 clocks, plus half a second for the polls
  };
  // The second row is 2048 x 0.02457 = 50.3 ms, rounded up to 51. The held rows show the limits:
  // 5120 ms over 2048 clocks is 2.5 ms a clock, and 21 ms is about 0.01 ms a clock. Without
  // limits, the extreme replies would give a wait without practical end or none beyond the half
  // second.
  const Case cases[] = {
      {"24576/416", std::chrono::milliseconds(504 + 500)},  // 2 x 1024 x 0.24576 ms, rounded up
      {"2457/416", std::chrono::milliseconds(51 + 500)},
      {"1e300/416", std::chrono::milliseconds(5120 + 500)},  // held at the longest period
      {"1e-300/416", std::chrono::milliseconds(21 + 500)},   // held at the shortest period
  };
  for (const Case& c : cases) {
    initialize(1, c.rsp);
    EXPECT_EQ(engine_.drainAllowance(), c.allowance) << c.rsp;
  }
  // The sample rate reports what the motor said.
  initialize(1, "1e300/416");
  // The limits apply to the allowance alone: 1e300 units are 1e295 ms, and the rate is computed
  // from that unheld value.
  EXPECT_DOUBLE_EQ(engine_.sampleRate(), 1000.0 / 1e295);
}

TEST_F(HostModeTest, ClosingASlotRepeatsTheLastPositionOfAMissingAxis) {
  chainOf(2);
  initialize(2, "24576/415");  // the engine sends every clock
  engine_.writePosition(1, 10);
  engine_.writePosition(2, 20);
  engine_.writeClock(0, 0);
  engine_.writePosition(1, 11);
  engine_.writePosition(2, 21);
  engine_.writeClock(0, 128);
  engine_.writePosition(1, 12);
  engine_.writePosition(1, 13);  // axis 1 again: the slot closes with axis 2 at 21
  // Clocks 0 and 128 set a step of 128, so the slot that the engine closes itself gets 256. The
  // last position of axis 1 stays in a slot still open.
  EXPECT_EQ(line_.written(), pos(1, 10) + pos(2, 20) + clk(0) + pos(1, 11) + pos(2, 21) + clk(128) +
                                 pos(1, 12) + pos(2, 21) + clk(256) + pos(1, 13));
  // Address 0 on a half-written slot closes it first, then sets every axis.
  line_.clearRecord();
  engine_.writePosition(0, 99);
  engine_.writePosition(2, 98);
  // Axis 2 is missing beside 13, so 21 is repeated and the slot closes at 384. Address 0 then
  // fills the next slot for both axes, which is why 98 for axis 2 closes it at 512 before going
  // out.
  EXPECT_EQ(line_.written(), pos(2, 21) + clk(384) + pos(0, 99) + clk(512) + pos(2, 98));
  // Five slots were closed, at clocks 0, 128, 256, 384 and 512. The sixth, holding 98, is still
  // open and not yet counted.
  EXPECT_EQ(engine_.freeSlots(), 30 - 5);

  // Motors that count clocks themselves get no clock frame for a closed slot.
  initialize(2, "24576/416");
  engine_.writePosition(1, 10);
  engine_.writePosition(2, 20);
  engine_.writeClock(0, 0);
  engine_.writePosition(1, 11);
  engine_.writePosition(2, 21);
  engine_.writeClock(0, 128);
  engine_.writePosition(1, 12);
  engine_.writePosition(1, 13);
  // The same calls as above lose just clk(256). The clocks that the caller writes still go out.
  EXPECT_EQ(line_.written(), pos(1, 10) + pos(2, 20) + clk(0) + pos(1, 11) + pos(2, 21) + clk(128) +
                                 pos(1, 12) + pos(2, 21) + pos(1, 13));
}

TEST_F(HostModeTest, ClockStepsMustBePowersOfTwo) {
  chainOf(1);
  struct Case {
    std::vector<int32_t> clocks;
    int32_t code;  // of the last clock
    int32_t step;  // after it
  };
  // The step is the difference from the previous clock: 320 - 256 = 64 is accepted, 640 - 256 =
  // 384 is refused as no power of two. A clock running backwards is refused and leaves the step at
  // 128, whereas the refused 384 is what clockStep then reports.
  const Case cases[] = {
      {{0, 128, 256}, EngineCode::NoError, 128},
      {{0, 128, 256, 0}, EngineCode::InvalidTimeDelta, 128},
      {{0, 128, 256, 320}, EngineCode::NoError, 64},
      {{0, 128, 256, 640}, EngineCode::InvalidTimeDelta, 384},
      {{0, 512}, EngineCode::NoError, 512},
      {{0, 0x1000000}, EngineCode::NoError, 0x1000000},
  };
  for (const Case& c : cases) {
    initialize(1, "24576/415");
    int32_t code = EngineCode::NoError;
    for (int32_t clock : c.clocks)
      code = codeOf([&] { engine_.writeClock(0, clock); });
    EXPECT_EQ(code, c.code) << c.clocks.back();
    EXPECT_EQ(engine_.clockStep(), c.step) << c.clocks.back();
  }
  // A clock wider than 24 bits goes out with its low 24 bits.
  line_.clearRecord();
  initialize(1, "24576/415");
  engine_.writeClock(0, 0);
  engine_.writeClock(0, 0x1000000);
  const std::string written = line_.written();
  // The last six bytes are the frame of the second clock: 0x1000000 has nothing in its low 24
  // bits, so it reads as zero although the step was 2^24.
  EXPECT_EQ(written.substr(written.size() - 6), std::string("\x80\xFB\x00\x00\x00\x00", 6));
}

TEST_F(HostModeTest, TheMotionStartsWithOneGWhenTheBudgetIsNearlyUsed) {
  chainOf(2);
  initialize(1);  // buffer and budget 30
  const std::string go = toAxes("G", 1);
  size_t slotsBeforeGo = 0;
  for (int32_t slot = 1; slot <= 29; ++slot) {
    engine_.writePosition(1, slot);
    // Two clocks are enough to set the step. From then on each new position for the same axis
    // closes the slot before it.
    if (slot <= 2) engine_.writeClock(0, (slot - 1) * 128);
    // Ends up as the last slot written before "G" appeared. When slot 29 begins, 28 slots are
    // closed and 30 - 28 = 2 are free.
    if (line_.written().find(go) == std::string::npos) slotsBeforeGo = slot;
  }
  // "G" goes out at the start of the slot that finds 2 free slots: the 29th.
  EXPECT_EQ(slotsBeforeGo, 28u);
  const std::string written = line_.written();
  // The start has to come directly before the position of slot 29, not merely somewhere in the
  // record.
  EXPECT_EQ(written.find(go), written.rfind(pos(1, 29)) - go.size());
  EXPECT_TRUE(engine_.started());

  // A short path never starts by itself; Run starts it once.
  initialize(1);
  for (int32_t slot = 1; slot <= 10; ++slot) {
    engine_.writePosition(1, slot);
    if (slot <= 2) engine_.writeClock(0, (slot - 1) * 128);
  }
  EXPECT_EQ(line_.written().find(cmd(0, "G")), std::string::npos);
  line_.clearRecord();
  engine_.run();
  engine_.run();
  EXPECT_EQ(line_.written(), go) << "the second Run sends nothing";
}

TEST_F(HostModeTest, StatusRepliesAreDecodedInBothForms) {
  chainOf(1);
  struct Case {
    std::string reply;
    bool started;
    int32_t code;
    int32_t free;
  };
  // An empty status is an error only once the motion was started, and before that even 0x40 is
  // passed over. With 0x0C both 0x04 and 0x08 are set, and 0x04 wins. The last reply does not
  // begin with F9, so it is no status at all: the count stays at the 30 from initialize and the
  // engine stays usable.
  const Case cases[] = {
      {clockForm(17, 0x123456), true, EngineCode::NoError, 17},
      {statusForm(0x00, 12), false, EngineCode::NoError, 12},
      {statusForm(0x40, -3), false, EngineCode::NoError, -3},
      {statusForm(0x00, 12), true, EngineCode::MotorHostModeFailed, 12},
      {statusForm(0x04, 5), true, EngineCode::MotorInvalidTimeDelta, 5},
      {statusForm(0x0C, 5), true, EngineCode::MotorInvalidTimeDelta, 5},
      {statusForm(0x08, 5), true, EngineCode::MotorInvalidPosDelta, 5},
      {statusForm(0x10, 5), true, EngineCode::MotorInvalidDataSpace, 5},
      {statusForm(0x20, 5), true, EngineCode::MotorBufferOverflow, 5},
      {statusForm(0x40, 5), true, EngineCode::MotorBufferUnderflow, 5},
      {statusForm(0x01, 5), true, EngineCode::MotorHostModeFailed, 5},
      {statusForm(0x02, 5), true, EngineCode::MotorHostModeFailed, 5},
      {"\xF8" + clockForm(5).substr(1), false, EngineCode::MotorCannotGetStatus, 30},
  };
  for (const Case& c : cases) {
    initialize(1);
    if (c.started) engine_.run();
    // Has to follow initialize, which needs its own Q reply to learn the size of the buffer.
    line_.answer("\x81Q", c.reply);
    try {
      EXPECT_EQ(engine_.checkStatus(1), c.free);
      // Reached when checkStatus returns normally, so it fails a case that should have thrown.
      EXPECT_EQ(c.code, EngineCode::NoError);
      EXPECT_TRUE(engine_.initialized());
    } catch (const CDRIException& e) {
      EXPECT_EQ(e.code(), c.code) << int{static_cast<uint8_t>(c.reply[1])};
      EXPECT_EQ(e.motor(), 1);
      EXPECT_EQ(engine_.initialized(), c.code == EngineCode::MotorCannotGetStatus)
          << "a failed trajectory leaves the engine not initialized";
      EXPECT_EQ(engine_.freeSlots(), c.free);
    }
  }
  EXPECT_EQ(CDRIException(EngineCode::MotorBufferUnderflow, 1).message(),
            "Motor(1):Buffer underflow!");
}

TEST_F(HostModeTest, StatusQueriesAnswerFromTheLastPollThenPollAgain) {
  chainOf(1);
  initialize(1);
  // Right after the poll of initialize: no exchange.
  EXPECT_EQ(engine_.currentClock(1), 0);
  EXPECT_EQ(line_.written(), "");
  line_.answer("\x81Q", clockForm(25, 0x010203));
  // 25 rather than the 30 seen by initialize shows that a new reply was fetched before the call
  // returned.
  EXPECT_EQ(engine_.slotsNeeded(1), 25);
  EXPECT_EQ(engine_.currentClock(1), 0x010203);
  EXPECT_EQ(line_.written(), cmd(1, "Q") + cmd(1, "Q"));
  // A failing poll does not reach CurrentClock's caller.
  line_.answer("\x81Q", std::string("\xF8\x80\x00\x00\x00", 5));
  // The clock of the last good reply is kept. slotsNeeded below meets the same bad reply and
  // passes the error on.
  EXPECT_EQ(engine_.currentClock(1), 0x010203);
  EXPECT_EQ(codeOf([&] { engine_.slotsNeeded(1); }), EngineCode::MotorCannotGetStatus);
}

TEST_F(HostModeTest, EndHostModeClosesPositionsAndStartsTheFinalMove) {
  chainOf(3);  // motor 3 is no axis: it sleeps through every broadcast
  initialize(2);
  engine_.writePosition(1, 100);
  engine_.writePosition(2, 200);
  engine_.writeClock(0, 0);
  engine_.writePosition(1, 101);
  engine_.writePosition(2, 201);
  engine_.writeClock(0, 128);
  line_.clearRecord();
  line_.answer("\x81Q", clockForm(30));
  line_.answer("\x82Q", clockForm(30));
  engine_.endHostMode();
  const std::string closing = pos(1, 101) + pos(2, 201);
  // The final move starts once each axis has reported its buffer drained.
  EXPECT_EQ(line_.written(), closing + clk(1152) + closing + clk(2176) + closing + clk(3200) +
                                 closing + clk(4224) + toAxes("G", 2) + toAxes("MP", 2) +
                                 cmd(1, "P=101") + cmd(2, "P=201") + cmd(1, "Q") + cmd(2, "Q") +
                                 toAxes("G", 2));
  EXPECT_EQ(engine_.clockStep(), 128) << "the step is put back";

  // Right after initialize the first closing clock is 1024 - 128 = 896: no power of two.
  initialize(2);
  EXPECT_EQ(codeOf([&] { engine_.endHostMode(); }), EngineCode::InvalidTimeDelta);
  EXPECT_EQ(engine_.clockStep(), 128);
}

// The workstation stalls for longer than the drain allowance while it polls motor 2; motor 1
// drained meanwhile. Its count from before the stall does not make it a motor that stopped: only
// a reply asked for after its allowance ran out does.
TEST_F(HostModeTest, AStallOfTheWorkstationIsNoMotorThatStoppedDraining) {
  chainOf(2);
  initialize(2, "1e-300/416");  // the shortest allowance, 521 ms
  engine_.writePosition(1, 100);
  engine_.writePosition(2, 200);
  engine_.writeClock(0, 0);
  engine_.writePosition(1, 101);
  engine_.writePosition(2, 201);
  engine_.writeClock(0, 128);
  // The first reply fits a buffer that has not drained: two slots written and four closing ones
  // leave 30 - 6 = 24 free. The second, 30, is given when motor 1 is asked again.
  line_.answerInTurn("\x81Q", {clockForm(24), clockForm(30)});
  line_.answer("\x82Q", clockForm(30));
  bool stalled = false;
  line_.onWrite([&](std::string_view bytes) {
    // The flag limits the stall to the first query of motor 2. Later writes pass without delay.
    if (stalled || bytes.find("\x82Q") == std::string_view::npos) return;
    stalled = true;
    // 521 + 100 = 621 ms, so the allowance of motor 1 has surely run out when the engine goes on.
    std::this_thread::sleep_for(engine_.drainAllowance() + std::chrono::milliseconds(100));
  });
  line_.clearRecord();
  EXPECT_EQ(codeOf([&] { engine_.endHostMode(); }), EngineCode::NoError);
  EXPECT_TRUE(stalled);
  // Motor 1 is asked once more after the stall, and its 30 allows the final start. Motor 2 had
  // already reported an empty buffer and is not asked again.
  EXPECT_TRUE(line_.written().ends_with(cmd(1, "Q") + cmd(2, "Q") + cmd(1, "Q") + toAxes("G", 2)));
}

TEST_F(HostModeTest, SyncMotorsBeginsANewTrajectoryAtClockZero) {
  chainOf(2);
  initialize(2);
  engine_.writePosition(1, 100);
  engine_.writePosition(2, 200);
  engine_.writeClock(0, 0);
  engine_.writePosition(1, 101);
  engine_.writePosition(2, 201);
  engine_.writeClock(0, 128);
  line_.answer("\x81Q", clockForm(30));
  line_.answer("\x82Q", clockForm(30));
  line_.clearRecord();
  engine_.syncMotors();
  // Two closing slots, 512 clocks apart, follow clock 128: 640 and 1152. "G" starts the waiting
  // motion, each axis is polled until drained, and then S and MD begin anew. The final Q to motor
  // 1 reads the buffer again.
  EXPECT_EQ(line_.written(), pos(1, 101) + pos(2, 201) + clk(640) + pos(1, 101) + pos(2, 201) +
                                 clk(1152) + toAxes("G", 2) + cmd(1, "Q") + cmd(2, "Q") +
                                 toAxes("S", 2) + toAxes("MD", 2) + cmd(1, "Q"));
  EXPECT_FALSE(engine_.started());
  EXPECT_EQ(engine_.bufferSize(), 30);
  line_.clearRecord();
  engine_.writePosition(1, 7);
  engine_.writeClock(0, 0);
  // Clock 0 closes the slot without a position for axis 2, which is filled with 0 and not with the
  // 201 of the trajectory before.
  EXPECT_EQ(line_.written(), pos(1, 7) + pos(2, 0) + clk(0))
      << "the other axes start again at position 0";
  EXPECT_TRUE(std::isinf(engine_.sampleRate()));
}

TEST(HostModeMembersTest, MembersNeedAnInitializedEngine) {
  tavlo::testing::ScopedSettingsFolders settings;
  tavlo::testing::ScriptedSerialLine line;
  DRIHost host(line.opener(), [](std::chrono::milliseconds) {});
  // A closed port is reported before an engine is created, as the next line checks.
  EXPECT_EQ(codeOf([&] { host.initialize(1); }), EngineCode::PortNotOpen);
  EXPECT_FALSE(host.hasHostModeEngine());
  // Each of these members refuses to work and creates no engine on the way, which the later check
  // of hasHostModeEngine confirms.
  for (auto member : std::initializer_list<std::function<void()>>{
           [&] { host.writePosition(1, 0); }, [&] { host.writeClock(0, 0); },
           [&] { host.slotsNeeded(1); }, [&] { host.currentClock(1); },
           [&] { host.checkStatus(1); }, [&] { host.sampleRate(1); }, [&] { host.endHostMode(); },
           [&] { host.run(); }, [&] { host.syncMotors(); }})
    EXPECT_EQ(codeOf(member), EngineCode::HostModeNotInitialized);
  EXPECT_TRUE(host.buffered());
  host.setBuffered(false);
  EXPECT_TRUE(host.buffered());
  EXPECT_FALSE(host.hasHostModeEngine());
  EXPECT_EQ(host.trajectorySlots(), 19);
  EXPECT_TRUE(host.hasHostModeEngine()) << "created by TrajectorySlots";
  EXPECT_EQ(codeOf([&] { host.setTrajectorySlots(1); }), EngineCode::InvalidData);
  EXPECT_EQ(codeOf([&] { host.setPidFactor(16); }), EngineCode::InvalidData);
  // An engine that exists is still not an initialized one: the code is the same as before
  // trajectorySlots created it.
  EXPECT_EQ(codeOf([&] { host.run(); }), EngineCode::HostModeNotInitialized);
}

}  // namespace
}  // namespace dri
