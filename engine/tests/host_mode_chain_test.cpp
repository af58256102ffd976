// Host mode through the host object into the chain emulator's trajectory buffers: a long stream
// at a realistic time scale, frames whose bytes look like address bytes or CR, motors that stop
// draining, faults the motors report.
#include <gtest/gtest.h>

#include <functional>

#include "engine/dri_host.h"
#include "engine/engine_boundary.h"
#include "platform/event_pump.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

using tavlo::testing::EmulatedMotor;
using tavlo::testing::EmulatedTrajectory;
using tavlo::testing::MotorChainEmulator;
using namespace std::chrono_literals;

template <class Body>
int32_t engineCodeOfCall(Body&& body) {
  try {
    body();
  } catch (const tavlo::AutomationError& e) {
    return engineCodeOf(e);
  }
  return EngineCode::NoError;
}

class HostModeChainTest : public ::testing::Test {
 protected:
  void connect(MotorChainEmulator& chain, int32_t capacity, const std::string& rsp) {
    for (int m = 1; m <= chain.motorCount(); ++m)
      chain.updateMotor(m, [&](EmulatedMotor& motor) {
        motor.trajectory.capacity = capacity;
        motor.rspReply = rsp;
      });
    host_.openPort(chain.portName());
  }
  // Writes one slot of every axis; the first two slots carry their clocks.
  void writeSlot(int32_t index, const std::vector<int32_t>& positions) {
    for (size_t a = 0; a < positions.size(); ++a)
      host_.writePosition(static_cast<int32_t>(a + 1), positions[a]);
    if (index < 2) host_.writeClock(0, index * 128);
  }

  tavlo::testing::ScopedSettingsFolders settings_;
  DRIHost host_;
};

TEST_F(HostModeChainTest, ALongTwoAxisStreamRunsWithoutUnderflow) {
  MotorChainEmulator chain({.motors = 2, .addressed = true});
  // Step 128 at the standard sample period is 31.5 ms a slot, run in real time: with the largest
  // buffer a motor reports, 127 slots, the streaming thread has four seconds of slack, which a
  // heavily loaded machine keeps within (at four times the speed, a second of slack was missed
  // when many tests started at once). Four buffers' worth of slots make the stream long.
  connect(chain, 127, "24576/416");
  // Every motor answers: long time-outs cost nothing, and the defaults were missed on a loaded
  // machine under the thread sanitizer, which turned a late echo into a failed run.
  host_.setTimeout(3000);
  host_.setEchoTimeoutConst(3000);
  host_.initialize(2);
  EXPECT_EQ(host_.trajectorySlots(), 127);
  constexpr int32_t kSlots = 500;
  const auto position = [](int32_t i, int32_t axis) { return axis == 1 ? i * 10 : -i * 7; };
  for (int32_t i = 0; i < kSlots; ++i)
    writeSlot(i, {position(i, 1), position(i, 2)});
  EXPECT_GE(kSlots, host_.trajectorySlots()) << "long enough to start by itself";
  host_.endHostMode();

  for (int m = 1; m <= 2; ++m) {
    const EmulatedTrajectory t = chain.motor(m).trajectory;
    EXPECT_EQ(t.statusBits, 0) << "motor " << m << ": no underflow, no overflow";
    // Every slot, then three closing slots that repeat the last position.
    ASSERT_EQ(t.slotLog.size(), static_cast<size_t>(kSlots + 3)) << m;
    for (int32_t i = 0; i < kSlots; ++i) {
      ASSERT_EQ(t.slotLog[i].position, position(i, m)) << m << " slot " << i;
      const int64_t clock = i < kSlots - 1 ? int64_t{i} * 128 : int64_t{kSlots - 2} * 128 + 1024;
      ASSERT_EQ(t.slotLog[i].clock, clock) << m << " slot " << i;
    }
    for (int32_t i = kSlots; i < kSlots + 3; ++i) {
      EXPECT_EQ(t.slotLog[i].position, position(kSlots - 1, m));
      EXPECT_EQ(t.slotLog[i].clock, t.slotLog[i - 1].clock + 1024);
    }
    EXPECT_EQ(chain.motor(m).position, position(kSlots - 1, m)) << "the final positioning";
    EXPECT_FALSE(chain.motor(m).trajectory.hostMode);
  }
}

TEST_F(HostModeChainTest, FrameBytesThatLookLikeAddressBytesOrCrStayData) {
  MotorChainEmulator chain({.motors = 2, .addressed = true});
  // Twelve slots and the four closing ones stay within the 19 the engine buffers before it
  // starts the motion, so every frame is in the motors before they run. The motors run them in a
  // third of a second, which a stalled machine may take before its positioning command follows
  // the start: they do not count the end of their slots as an underflow (the long stream covers
  // underflow), so nothing here depends on how fast the engine is.
  chain.setTimeScale(4.0);
  connect(chain, 30, "24576/415");  // every clock goes out as a frame
  for (int m = 1; m <= 2; ++m)
    chain.updateMotor(m, [](EmulatedMotor& motor) { motor.trajectory.detectUnderflow = false; });
  host_.initialize(2);
  const std::vector<int32_t> tricky = {0x0D0D0D0D, static_cast<int32_t>(0xFAFBF9FFu), 0x7F80810D,
                                       -1,         static_cast<int32_t>(0x80000000u), 0x0000000D};
  constexpr int32_t kSlots = 12;
  for (int32_t i = 0; i < kSlots; ++i)
    writeSlot(i, {tricky[i % tricky.size()], tricky[(i + 1) % tricky.size()]});
  for (int m = 1; m <= 2; ++m)
    EXPECT_FALSE(chain.motor(m).trajectory.running) << "all frames sent before the start";
  host_.endHostMode();
  for (int m = 1; m <= 2; ++m) {
    const EmulatedTrajectory t = chain.motor(m).trajectory;
    ASSERT_EQ(t.slotLog.size(), static_cast<size_t>(kSlots + 3)) << m;
    for (int32_t i = 0; i < kSlots; ++i)
      EXPECT_EQ(t.slotLog[i].position, tricky[(i + m - 1) % tricky.size()]) << m << " " << i;
    EXPECT_EQ(t.slotLog[5].clock, 5 * 128);
    EXPECT_EQ(t.statusBits, 0);
  }
}

TEST_F(HostModeChainTest, MotorsThatStopDrainingFailWithinTheirAllowance) {
  MotorChainEmulator chain({.motors = 2, .addressed = true});
  // A short sample period keeps the allowance near its polling margin (about 0.55 s).
  connect(chain, 12, "2457/416");
  host_.initialize(2);
  for (int m = 1; m <= 2; ++m)
    chain.updateMotor(m, [](EmulatedMotor& motor) { motor.trajectory.drains = false; });
  const auto start = tavlo::MonotonicClock::now();
  try {
    for (int32_t i = 0; i < 100; ++i)
      writeSlot(i, {i, i});
    FAIL() << "the buffers never drain";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(engineCodeOf(e), EngineCode::MotorHostModeFailed);
    EXPECT_GE(engineMotorOf(e), 1);
  }
  EXPECT_LT(tavlo::MonotonicClock::now() - start, 5s);

  // The end of host mode waits for the buffers too, also bounded.
  host_.initialize(2);
  for (int32_t i = 0; i < 5; ++i)
    writeSlot(i, {i, i});
  EXPECT_EQ(engineCodeOfCall([&] { host_.endHostMode(); }), EngineCode::MotorHostModeFailed);
}

// Two axes stream until the motion starts; then motor 1 stops draining while motor 2 goes on.
// Slots of 126 ms (step 512 at the standard period) keep motor 1's buffer nearly full for seconds
// whatever the load. Motor 2 could run dry while the engine waits for motor 1, and its underflow
// would end the wait first: it is not reported.
class StalledAxisTest : public HostModeChainTest {
 protected:
  StalledAxisTest() {
    connect(chain_, 30, "24576/416");
    chain_.updateMotor(2, [](EmulatedMotor& motor) { motor.trajectory.detectUnderflow = false; });
    host_.initialize(2);
    // "G" goes out with the 29th slot.
    for (int32_t i = 0; i < 29; ++i) {
      host_.writePosition(1, i);
      host_.writePosition(2, -i);
      if (i < 2) host_.writeClock(0, i * 512);
    }
    chain_.updateMotor(1, [](EmulatedMotor& motor) { motor.trajectory.drains = false; });
  }
  // Runs the call, which must fail with code 26 for motor 1 within a bounded time.
  void expectMotor1Failed(const std::function<void()>& call) {
    const auto start = tavlo::MonotonicClock::now();
    try {
      call();
      ADD_FAILURE() << "motor 1 never drained";
    } catch (const tavlo::AutomationError& e) {
      EXPECT_EQ(engineCodeOf(e), EngineCode::MotorHostModeFailed);
      EXPECT_EQ(engineMotorOf(e), 1);
      EXPECT_EQ(e.description(), "Motor(1):Host Mode failed!");
    }
    EXPECT_LT(tavlo::MonotonicClock::now() - start, 10s);
  }

  MotorChainEmulator chain_{{.motors = 2, .addressed = true}};
};

TEST_F(StalledAxisTest, SyncMotorsFailsForTheAxisThatStoppedWhileTheOtherDrains) {
  expectMotor1Failed([&] { host_.syncMotors(); });
  EXPECT_GT(chain_.motor(1).trajectory.queue.size(), 2u) << "motor 1 never reached the end";
}

TEST_F(StalledAxisTest, WritingWaitsOnTheFullestBufferAndFailsBeforeItOverflows) {
  expectMotor1Failed([&] {
    for (int32_t i = 29; i < 100; ++i) {
      host_.writePosition(1, i);
      host_.writePosition(2, -i);
    }
  });
  EXPECT_EQ(chain_.motor(1).trajectory.statusBits & 0x20, 0) << "no slot beyond motor 1's buffer";
  EXPECT_LE(chain_.motor(1).trajectory.queue.size(), 30u);
}

TEST_F(HostModeChainTest, FaultsTheMotorsReportEndTheTrajectory) {
  MotorChainEmulator chain({.motors = 1, .addressed = true});
  connect(chain, 30, "24576/416");
  host_.initialize(1);
  for (int32_t i = 0; i < 5; ++i)
    writeSlot(i, {i});
  host_.run();
  chain.updateMotor(1, [](EmulatedMotor& motor) { motor.trajectory.faultBits = 0x40; });
  EXPECT_EQ(engineCodeOfCall([&] { host_.checkStatus(1); }), EngineCode::MotorBufferUnderflow);
  EXPECT_EQ(engineCodeOfCall([&] { host_.writePosition(1, 0); }),
            EngineCode::HostModeNotInitialized);
  // A new trajectory begins with Initialize.
  chain.updateMotor(1, [](EmulatedMotor& motor) { motor.trajectory.faultBits = 0; });
  host_.initialize(1);
  EXPECT_EQ(host_.checkStatus(1), 30);
  EXPECT_NEAR(host_.sampleRate(1), 1000.0 / 0.24576, 1e-9);
}

}  // namespace
}  // namespace dri
