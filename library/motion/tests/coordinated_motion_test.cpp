// Line and path runs on a real chain: the slides connected to the motor-chain emulator on a
// pseudo-terminal, whose motors keep host-mode trajectory buffers draining on a fast time
// scale; paths sampled by the engine's real generator.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/idri_cmotion.h"
#include "library/context/library.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/user.h"
#include "library/model/coordinate_system.h"
#include "library/model/coordinates.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/sample_clocks.h"
#include "library/motion/coordinated_run.h"
#include "library/motion/imotion.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/communication.h"
#include "library/motorlink/imotor.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::EmulatedMotor;
using tavlo::testing::EmulatedTrajectory;
using tavlo::testing::MotorChainEmulator;
using tavlo::testing::MotorChainFixture;
using tavlo::testing::TempLibrary;

// Axis numbers start at 1, so axes[0] goes to axis 1: point({3000, -1500, 700}) sets axes 1 to 3.
// The axis and the current axis get the same value, and axes beyond the vector's length keep what
// Node::create() gave them.
std::shared_ptr<Node> point(std::vector<int32_t> axes, const std::string& name = {}) {
  auto node = Node::create();
  node->setName(name);
  for (size_t i = 0; i < axes.size(); ++i) {
    node->setAxis(static_cast<int16_t>(i + 1), axes[i]);
    node->setCurrentAxis(static_cast<int16_t>(i + 1), axes[i]);
  }
  return node;
}

// Points are added in the given order, so the first one is where a plain path starts. The nodes
// stay unnamed, which is why the arc test, whose start is found by name, builds its path by hand.
std::shared_ptr<NodePath> path(const std::vector<std::vector<int32_t>>& points,
                               const std::string& name = "stored") {
  auto p = NodePath::create();
  p->setName(name);
  for (const auto& axes : points)
    p->addNode(point(axes));
  return p;
}

// The error number and description of a call (0 when it succeeds).
std::pair<int32_t, std::string> outcome(const std::function<void()>& call) {
  // Just AutomationError is turned into a result. Another exception type passes through and fails
  // the test instead of looking like an expected error.
  try {
    call();
    return {0, ""};
  } catch (const tavlo::AutomationError& e) {
    return {e.number(), e.description()};
  }
}

// Each test gets its own library and emulated chain, already connected. The tests act through
// slides() or driver() and then judge the run by three traces: the bytes the chain received, the
// slots each motor logged and the library's log.
class CoordinatedMotionTest : public ::testing::Test {
 protected:
  // The vector's length sets the number of motors and its values their types: {1, 1, 2} makes a
  // chain of three whose third motor has type 2.
  explicit CoordinatedMotionTest(std::vector<int16_t> types = {1, 1, 1})
      : chain_({.motors = static_cast<int>(types.size())}) {
    tavlo::testing::loadFreshSettings(lib_, MotorChainFixture::typingSql(types));
    lib_.library().user()->setUserRole(UserRoles::DEVELOPER);
    // Slots run 20 times faster than on the motors; a buffer of 30 slots.
    chain_.setTimeScale(20.0);
    // These runs check what the library streams, not that this workstation keeps ahead of the
    // motors: a path shorter than the buffer is started before its closing slots go out, and
    // at this time scale the motors run dry within tens of milliseconds, so a loaded machine
    // would make them report an underflow. Keeping up is covered by the engine's own tests.
    for (int m = 1; m <= static_cast<int>(types.size()); ++m)
      chain_.updateMotor(m, [](EmulatedMotor& motor) { motor.trajectory.detectUnderflow = false; });
    // The link opens at 9600, the rate a finished run must return to. Clearing afterwards drops
    // whatever the opening sent, so a test can compare receivedBytes() with an empty string.
    slides().openConnection(9600, chain_.portName());
    chain_.clearReceived();
  }

  LinearSlides& slides() { return *lib_.library().linearSlides(); }
  IMotion& driver() { return *slides().getMotion(); }
  std::string logText() const { return lib_.logText(); }
  // The text must fill the line from the end of its "] " prefix to the line break. To match just
  // part of a line, tests search logText() directly.
  bool logged(const std::string& line) const {
    return logText().find("] " + line + "\r\n") != std::string::npos;
  }
  // The address byte 0x80 stands in a literal of its own because a hex escape takes in all hex
  // digits after it, and the B of "BAUD9600" is one. A single motor is addressed by 0x80 + m.
  static std::string broadcast(const std::string& command) { return "\x80" + command + "\r"; }
  EmulatedTrajectory trajectory(int m) const { return chain_.motor(m).trajectory; }
  // The samples the generator made for the last run, axis by axis.
  std::vector<int32_t> samples(int16_t axis) const {
    // Samples are numbered from 1 up to and including count(). The const_cast is needed because
    // slides() is not const; the loop just reads the generator.
    std::vector<int32_t> values;
    const auto& generator = *const_cast<CoordinatedMotionTest*>(this)->slides().getPath();
    for (int32_t i = 1; i <= generator.count(); ++i)
      values.push_back(generator.nodeAt(i)->axis(axis));
    return values;
  }
  // The positions that reached a motor's buffer, without the closing slots of host mode's end.
  std::vector<int32_t> streamed(int m) const {
    std::vector<int32_t> values;
    const EmulatedTrajectory t = trajectory(m);
    for (const auto& slot : t.slotLog)
      values.push_back(slot.position);
    // A completed run of 10 samples logs 13 slots, and dropping the last three leaves 10. A run
    // cut short has no closing slots, so the stop tests look at slotLog itself; this helper would
    // take real samples away there.
    if (values.size() >= 3) values.resize(values.size() - 3);
    return values;
  }
  // A generator holding n samples (axis 1: 100 i, axis 2: -50 i, axis 3: 7 i) and their clocks,
  // as a generation leaves it.
  std::shared_ptr<NodePath> samplesOf(int32_t n, const std::string& name = "samples") {
    // The samples go into the slides' own generator, so slides().getPath() gives them back after
    // the run. The event test relies on this to build the log line it expects.
    auto generator = slides().getPath();
    auto nodes = tavlo::Collection::create();
    for (int32_t i = 1; i <= n; ++i)
      nodes->add(tavlo::Variant(point({100 * i, -50 * i, 7 * i})));
    generator->setNodes(nodes);
    generator->setName(name);
    return generator;
  }
  // Sample i gets clock 128 * (i - 1), so three samples lie at 0, 128 and 256.
  static SampleClocks clocksOf(int32_t n) {
    std::vector<int32_t> clocks;
    for (int32_t i = 0; i < n; ++i)
      clocks.push_back(128 * i);
    return SampleClocks(1, clocks);
  }
  // Streams n samples through the driver.
  void run(int32_t n, double eventTriggerPercentage = 0) {
    // Calling the driver directly skips path generation and the move to the start, so the number
    // of samples is exactly n. Tests that depend on a given sample number use this instead of
    // drawPath().
    driver().runPath(samplesOf(n), clocksOf(n), eventTriggerPercentage);
  }
  // Runs the action after the given number of further passes of the thread's events (a queued
  // call that queues itself again: one pass each).
  static void afterYields(int passes, std::function<void()> action) {
    // The queued call waits until the thread handles its events, so the action runs inside a run
    // that yields between samples. With passes = 3 the first two passes queue the call again and
    // the third runs the action. Whatever the action captures by reference must still exist then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [passes, action = std::move(action)]() mutable {
          if (passes <= 1)
            action();
          else
            afterYields(passes - 1, std::move(action));
        },
        Qt::QueuedConnection);
  }
  LibraryFlags& flags() { return lib_.library().flags(); }
  // Entries without bytes are skipped, so a rate counts when data really arrived at it. Entries
  // removed by clearReceived() are no longer seen.
  bool sawRate(int32_t rate) const {
    for (const auto& r : chain_.received())
      if (r.baudRate == rate && !r.bytes.empty()) return true;
    return false;
  }

  // The null start makes the slides read their current point from the motors. The last argument is
  // slowToEnd.
  void line(std::vector<int32_t> to, double maxSpeed = 20, double acceleration = 2) {
    slides().drawLine(point(std::move(to)), nullptr, maxSpeed, acceleration, true);
  }

  // Members are built in this order and destroyed in reverse, so the library exists for the whole
  // life of the emulated chain.
  TempLibrary lib_;
  MotorChainEmulator chain_;
};

TEST_F(CoordinatedMotionTest, ALineStreamsItsSamplesThroughHostMode) {
  line({3000, -1500, 700});
  const int32_t n = slides().getPath()->count();
  // The number of samples depends on the generator, so the test asks for a minimum and then
  // compares each motor's slots with what the generator holds. The two slot clocks read below also
  // need at least two slots.
  ASSERT_GE(n, 3);
  for (int m = 1; m <= 3; ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(streamed(m), samples(static_cast<int16_t>(m)));
    const EmulatedTrajectory t = trajectory(m);
    EXPECT_EQ(t.slotLog[0].clock, 0);
    EXPECT_EQ(t.slotLog[1].clock, 128);
    EXPECT_FALSE(t.hostMode);
    EXPECT_EQ(chain_.motor(m).baudRate, 9600);
  }
  const auto received = chain_.received();
  bool coordinatedRate = false;
  for (const auto& r : received)
    coordinatedRate |= r.baudRate == 38400;
  EXPECT_TRUE(coordinatedRate);
  const std::string bytes = chain_.receivedBytes();
  // The first search shows that a reset was sent at all. The later one starts at the position of
  // BAUD9600, so a reset sent before the return to 9600 cannot satisfy it.
  const size_t firstReset = bytes.find(broadcast("ZS"));
  const size_t back = bytes.find(broadcast("BAUD9600"));
  ASSERT_NE(firstReset, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  EXPECT_NE(bytes.find(broadcast("ZS"), back), std::string::npos) << "reset after 9600";
  EXPECT_TRUE(logged("Hostmode ended"));
  EXPECT_TRUE(logged("Runpath done"));
}

// The developer's lines of a run, in order: the driver's creation, each axis's position of every
// sample, the clocks of the first two samples, the end of host mode and of the run.
TEST_F(CoordinatedMotionTest, ARunLogsEverySampleAndTheFirstTwoClocksInOrder) {
  run(3);
  std::vector<std::string> expected = {"Initializing korrin.Motion"};
  for (int32_t i = 1; i <= 3; ++i) {
    for (const auto& [axis, value] : {std::pair{1, 100 * i}, {2, -50 * i}, {3, 7 * i}})
      expected.push_back("Writing position j = " + std::to_string(axis) +
                         " val = " + std::to_string(value));
    // The third sample's clock would be 128 * 2 = 256. It gets no line, which the last check of
    // the test confirms.
    if (i <= 2)
      expected.push_back("Wrote Time " + std::to_string(i) + " = " + std::to_string(128 * (i - 1)));
  }
  expected.insert(expected.end(), {"Hostmode ended", "Runpath done"});
  const std::string text = logText();
  size_t at = 0;
  for (const std::string& line : expected) {
    // Each search starts where the previous line was found, so a line that appears too early is
    // missed and the test fails. This works because no two expected lines are equal: a repeated
    // one would match the same place twice.
    at = text.find("] " + line + "\r\n", at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << text;
  }
  EXPECT_FALSE(logged("Wrote Time 3 = 256"));
}

// Fewer samples than the trajectory buffer holds never start by themselves: the driver starts
// them. The budget is read from the engine (the buffer size once host mode is initialised).
TEST_F(CoordinatedMotionTest, OnlyAPathShorterThanTheBufferIsStartedExplicitly) {
  // 29 and 30 lie on either side of the limit: 29 samples leave the buffer short and need the
  // explicit start, while 30 fill it. 45 shows a path that needs more slots than the buffer has at
  // once.
  for (const int32_t n : {10, 29, 30, 45}) {
    SCOPED_TRACE(n);
    // The log is emptied for each case, as the line of an earlier case would otherwise still be
    // there to find.
    std::filesystem::resize_file(lib_.file("logs/logs.txt"), 0);
    run(n);
    const int32_t budget =
        std::dynamic_pointer_cast<dri::IDRICMotion>(slides().getCommunication()->getObject())
            ->trajectorySlots();
    EXPECT_EQ(budget, 30);
    EXPECT_EQ(logText().find("Sending explicity run command since path.nodes.count = " +
                             std::to_string(n) + " < than 30") != std::string::npos,
              n < 30);
    // The slot log covers the latest run alone: after the case of 10 samples, the next one must
    // show 29 and not 39.
    EXPECT_EQ(streamed(1).size(), static_cast<size_t>(n));
    EXPECT_EQ(streamed(1).back(), 100 * n);
    EXPECT_EQ(chain_.motor(1).position, 100 * n) << "the trajectory ran to its end";
  }
}

TEST_F(CoordinatedMotionTest, ACachedPathStreamsTheSameClocks) {
  auto stored = path({{0, 0, 0}, {4000, 0, 0}, {4000, 3000, 0}});
  // The same node path object, with its key, is drawn twice. The second call must report a cache
  // hit and stream what the first one did.
  stored->setKey(7);
  slides().drawPath(stored, 20, 2, true, 0, 0);
  // Positions and clocks of the first run are copied here because the second run replaces the
  // motor's slot log.
  const std::vector<int32_t> freshPositions = streamed(1);
  const EmulatedTrajectory fresh = trajectory(1);
  // Back at the start, the same path again from the cache.
  for (int m = 1; m <= 3; ++m)
    chain_.updateMotor(m, [](EmulatedMotor& motor) { motor.position = 0; });
  std::filesystem::resize_file(lib_.file("logs/logs.txt"), 0);
  slides().drawPath(stored, 20, 2, true, 0, 0);
  EXPECT_NE(logText().find("Found PathCache for "), std::string::npos);
  // The path ends at 4000, 3000, far more than the 20 counts allowed from its start. Without
  // setting the positions back to 0, the second call would first move to the start.
  EXPECT_EQ(logText().find("Not at the starting point"), std::string::npos);
  const EmulatedTrajectory cached = trajectory(1);
  EXPECT_EQ(streamed(1), freshPositions);
  ASSERT_GE(cached.slotLog.size(), 2u);
  EXPECT_EQ(cached.slotLog[0].clock, fresh.slotLog[0].clock);
  EXPECT_EQ(cached.slotLog[1].clock, fresh.slotLog[1].clock);
  EXPECT_EQ(cached.slotLog[1].clock, 128);
}

TEST(EventSampleTest, HalvesGoToTheEvenSampleAndOnlyA32BitOverflowFails) {
  struct Case {
    double percentage;
    int32_t count;
    int32_t sample;
  };
  // The sample is percentage * count / 100, with halves going to the even number: 50% of 7 is 3.5
  // and gives 4, 50% of 5 is 2.5 and gives 2. The result is not limited to the count, so 200% of 7
  // gives 14.
  const Case cases[] = {{50, 7, 4},   {50, 5, 2},          {0, 7, 0},          {100, 7, 7},
                        {200, 7, 14}, {50, 100000, 50000}, {100, 70000, 70000}};
  for (const Case& c : cases)
    EXPECT_EQ(coordinated_run::eventSample(c.percentage, c.count), c.sample) << c.percentage;
  // 1e12 percent of 7 is 7e10, above the 32-bit maximum of 2147483647.
  EXPECT_THROW(coordinated_run::eventSample(1e12, 7), tavlo::AutomationError);
}

TEST_F(CoordinatedMotionTest, TheEventFiresOnceAtItsSampleWithThePathsName) {
  struct Case {
    double percentage;
    int32_t count;
    int32_t sample;  // 0: none
  };
  // 200% of 7 gives sample 14. The run ends at 7, so the event does not fire, just as with 0%.
  const Case cases[] = {{50, 7, 4}, {50, 5, 2}, {0, 7, 0}, {100, 7, 7}, {200, 7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(tavlo::doubleToText(c.percentage) + "% of " + std::to_string(c.count));
    std::vector<std::pair<std::string, size_t>> events;
    auto connection = driver().motionEvent.connect(
        [&](const std::string& name) { events.emplace_back(name, trajectory(1).slotLog.size()); });
    run(c.count, c.percentage);
    if (c.sample == 0) {
      EXPECT_TRUE(events.empty());
      continue;
    }
    ASSERT_EQ(events.size(), 1u);
    // The name handed to the handler is the one samplesOf() gave the generator.
    EXPECT_EQ(events[0].first, "samples");
    EXPECT_TRUE(logged("Raising event from motion class for " + std::to_string(c.sample) + "/" +
                       std::to_string(c.count) + " at -> " +
                       slides().getPath()->nodeAt(c.sample)->toString()))
        << logText();
  }
  // Beyond 32 bits: error 8 before host mode, nothing sent.
  chain_.clearReceived();
  // The sample number is worked out before anything is sent, so this failure leaves the chain
  // untouched. The description keeps the prefix that runPath puts before its errors.
  const auto [number, description] = outcome([&] { run(7, 1e12); });
  EXPECT_EQ(number, ErrorCodes::MOTION_INTERRUPTED);
  EXPECT_TRUE(description.starts_with("RunPath Error->")) << description;
  EXPECT_EQ(chain_.receivedBytes(), "");
}

TEST_F(CoordinatedMotionTest, PauseFromTheEventHoldsTheNextSampleUntilCleared) {
  auto connection = driver().motionEvent.connect([&](const std::string&) {
    // The handler runs in the middle of the run, on the same thread. The pause therefore has to be
    // lifted by a queued call, which gets its turn while the run yields.
    slides().PauseMotion(true);
    afterYields(4, [&] { slides().PauseMotion(false); });
  });
  // 500 / 9 is about 55.56%, and that share of 9 samples is sample 5, where the event fires.
  run(9, 100.0 * 5 / 9);
  // The pause set at sample 5 takes hold at the next one. Sample 6 (600) goes out once and is
  // repeated three times while the pause lasts, then 700 follows. That makes 12 slots for 9
  // samples, with none lost.
  const std::vector<int32_t> expected = {100, 200, 300, 400, 500, 600,
                                         600, 600, 600, 700, 800, 900};
  EXPECT_EQ(streamed(1), expected);
}

TEST_F(CoordinatedMotionTest, PauseFromTheFirstSamplesNeverRepeatsThem) {
  // Set during sample 1's yield: samples 1 and 2 go once, sample 3 is held.
  afterYields(1, [&] {
    slides().PauseMotion(true);
    afterYields(3, [&] { slides().PauseMotion(false); });
  });
  run(5);
  const std::vector<int32_t> s = streamed(1);
  // Five samples and at least one repeat make six slots. The exact number of repeats is left open;
  // the checks ask that the repeat is of sample 3 and that the run still reaches 500.
  ASSERT_GE(s.size(), 6u);
  EXPECT_EQ(s[0], 100);
  EXPECT_EQ(s[1], 200);
  EXPECT_EQ(s[2], 300);
  EXPECT_EQ(s[3], 300);
  EXPECT_EQ(s.back(), 500);
}

TEST_F(CoordinatedMotionTest, PauseBeforeTheRunSendsNothingUntilCleared) {
  slides().PauseMotion(true);
  // An empty optional means the queued action did not run; an empty string means it ran and found
  // nothing sent. A plain string could not tell the two apart.
  std::optional<std::string> sentWhilePaused;
  afterYields(3, [&] {
    sentWhilePaused = chain_.receivedBytes();
    slides().PauseMotion(false);
  });
  run(5);
  ASSERT_TRUE(sentWhilePaused.has_value());
  EXPECT_EQ(*sentWhilePaused, "");
  // A pause that is set before the run delays its start and adds no repeated slots, unlike one set
  // while samples stream.
  EXPECT_EQ(streamed(1).size(), 5u);
}

TEST_F(CoordinatedMotionTest, AStopFromTheEventEndsTheRunAndSendsNoFurtherSample) {
  size_t slotsAtStop = 0;
  auto connection = driver().motionEvent.connect([&](const std::string&) {
    slotsAtStop = trajectory(1).slotLog.size();
    slides().stopMotors(false);
  });
  // 25% of 20 is sample 5, so five slots have been written when the handler asks for the stop.
  // With 20 samples the buffer of 30 does not fill, and the explicit start would have come after
  // the last sample. That is why the trajectory is not running afterwards.
  const auto [number, description] = outcome([&] { run(20, 25); });
  EXPECT_EQ(number, ErrorCodes::MOTION_INTERRUPTED);
  EXPECT_EQ(description, "RunPath Error->Motion stopped");
  EXPECT_EQ(trajectory(1).slotLog.size(), slotsAtStop) << "no position after the stop";
  EXPECT_EQ(slotsAtStop, 5u);
  EXPECT_FALSE(trajectory(1).running) << "the buffered trajectory never started";
  EXPECT_FALSE(flags().motionStop) << "the run took the request";
  EXPECT_FALSE(slides().coordinatedMotionStreaming());
}

TEST_F(CoordinatedMotionTest, AStopWhilePausedEndsTheRunBeforeAnythingMoves) {
  slides().PauseMotion(true);
  // The pause is lifted after the run has returned, so it is the stop that ends the wait here.
  // Neither the rate change to 38400 nor any slot may have happened by then.
  afterYields(2, [&] { slides().stopMotors(true); });
  const auto [number, description] = outcome([&] { run(5); });
  slides().PauseMotion(false);
  EXPECT_EQ(number, ErrorCodes::MOTION_INTERRUPTED);
  EXPECT_EQ(description, "RunPath Error->Motion stopped");
  EXPECT_TRUE(trajectory(1).slotLog.empty());
  EXPECT_FALSE(sawRate(38400));
}

// A fault of motor 3 at the first sample of a path too short to start by itself.
struct FaultOutcome {
  // The number stays 0 when the call does not throw, so a run that survives the fault fails the
  // first check of runWithFault().
  int32_t number = 0;
  std::string description;
  // What the chain received from the fault until the error reached the caller.
  std::string bytes;
};

class MidStreamFaultTest : public CoordinatedMotionTest {
 protected:
  FaultOutcome runWithFault(const std::function<void(EmulatedMotor&)>& fault) {
    // The handler injects the fault while samples stream. It clears the received bytes first, so
    // commands from the start of the run cannot be taken for the reaction to the fault.
    auto connection = driver().motionEvent.connect([&](const std::string&) {
      chain_.clearReceived();
      chain_.updateMotor(3, fault);
    });
    FaultOutcome result;
    try {
      slides().drawPath(path({{0, 0, 0}, {6000, 0, 0}}), 10, 1, true, 0, 10);
    } catch (const tavlo::AutomationError& e) {
      // The bytes are read as soon as the error arrives, so they hold what the driver sent on its
      // own before it gave the error to the caller.
      result = {e.number(), e.description(), chain_.receivedBytes()};
    }
    EXPECT_EQ(result.number, ErrorCodes::MOTION_INTERRUPTED);
    EXPECT_TRUE(result.description.starts_with("RunPath Error->")) << result.description;
    // This line belongs to a normal end of host mode, so a faulted run must not write it.
    EXPECT_FALSE(logged("Hostmode ended"));
    EXPECT_FALSE(slides().coordinatedMotionStreaming());
    return result;
  }
};

TEST_F(MidStreamFaultTest, AFaultBitStopsAndResetsTheMotorsAndLeavesTheChainAt9600) {
  const FaultOutcome result = runWithFault([](EmulatedMotor& m) { m.trajectory.faultBits = 0x02; });
  // Each search begins at the previous find, which checks the order stop, reset, return to 9600.
  // If one is missing, its npos makes the later searches fail too. The stop's pattern cannot match
  // the reset, as in "ZS" the address byte is followed by Z.
  const size_t stop = result.bytes.find(broadcast("S"));
  const size_t reset = result.bytes.find(broadcast("ZS"), stop);
  const size_t back = result.bytes.find(broadcast("BAUD9600"), reset);
  EXPECT_NE(stop, std::string::npos) << result.bytes;
  EXPECT_NE(reset, std::string::npos);
  EXPECT_NE(back, std::string::npos) << "9600 before the error reaches the caller";
  for (int m = 1; m <= 3; ++m) {
    EXPECT_FALSE(trajectory(m).running) << m;
    EXPECT_EQ(chain_.motor(m).baudRate, 9600) << m;
  }
}

// A motor that stops answering breaks the echo of every broadcast: the stop and the reset still
// reach the chain and the return to 9600 is tried, but the chain cannot confirm it.
TEST_F(MidStreamFaultTest, AMotorThatStopsAnsweringStillGetsTheStopAndReset) {
  const FaultOutcome result = runWithFault([](EmulatedMotor& m) { m.dead = true; });
  const size_t stop = result.bytes.find(broadcast("S"));
  EXPECT_NE(stop, std::string::npos) << result.bytes;
  EXPECT_NE(result.bytes.find(broadcast("ZS"), stop), std::string::npos);
  // The search takes the beginning of the rate command, which is enough to show the attempt. The
  // literal is split so that the hex escape ends before the B and A of BAUD.
  EXPECT_NE(result.bytes.find("\x80"
                              "BAUD96"),
            std::string::npos)
      << "the return was tried";
  EXPECT_FALSE(trajectory(1).running);
}

TEST_F(CoordinatedMotionTest, SwitchingToTheUserSystemMidRunChangesNoPosition) {
  auto connection = driver().motionEvent.connect(
      [&](const std::string&) { lib_.library().coordinates()->setSystem(USER_SYSTEM); });
  // 25% of 8 is sample 2, so samples 3 to 8 are sent after the switch. They must keep the values
  // they had in the world system.
  run(8, 25);
  lib_.library().coordinates()->setSystem(WORLD_SYSTEM);
  EXPECT_EQ(streamed(1), (std::vector<int32_t>{100, 200, 300, 400, 500, 600, 700, 800}));
}

TEST_F(CoordinatedMotionTest, ARunFromTheEventIsRefusedAndTheOuterOneCompletes) {
  std::pair<int32_t, std::string> nested;
  std::string bytesBefore;
  auto connection = driver().motionEvent.connect([&](const std::string&) {
    bytesBefore = chain_.receivedBytes();
    // The handler is called from inside the outer run. outcome() catches the refusal there, so the
    // exception does not travel back through the driver and end the run being tested.
    nested = outcome([&] { slides().drawLine(point({10, 10, 10}), nullptr, 20, 2, true); });
    EXPECT_EQ(chain_.receivedBytes(), bytesBefore) << "the refusal sends nothing";
    const auto other = outcome([&] {
      slides().drawPath(path({{0, 0, 0}, {900, 0, 0}}), 20, 2, true, 0, 0);
    });
    EXPECT_EQ(other.first, ErrorCodes::MOTION_INTERRUPTED);
  });
  // The event comes halfway, so the outer run still has samples to send after both refusals.
  // Reaching 6000 shows that these went out.
  slides().drawPath(path({{0, 0, 0}, {6000, 0, 0}}), 10, 1, true, 0, 50);
  EXPECT_EQ(nested.first, ErrorCodes::MOTION_INTERRUPTED);
  EXPECT_NE(nested.second.find("coordinated motion is running"), std::string::npos);
  EXPECT_EQ(chain_.motor(1).position, 6000) << "the outer run went on";
  EXPECT_TRUE(logged("Hostmode ended"));
}

// Only the stops reach the chain while samples stream: a poll or a raw command from a handler
// fails with 8 and is not sent.
TEST_F(CoordinatedMotionTest, DuringTheStreamOnlyStopsReachTheChain) {
  std::pair<int32_t, std::string> query, raw;
  bool streamingSeen = false;
  auto connection = driver().motionEvent.connect([&](const std::string&) {
    streamingSeen = slides().coordinatedMotionStreaming();
    // Cleared here so that the next check sees just what the query and the raw command might send.
    chain_.clearReceived();
    query = outcome([&] { slides().motors()->itemAs<IMotor>(1)->position(); });
    raw = outcome([&] { slides().getCommunication()->WriteCommand("2V=1000"); });
    EXPECT_EQ(chain_.receivedBytes(), "");
    // The stop goes out as a broadcast X while the stream is still open, and it also ends the run,
    // hence the "Motion stopped" error expected below.
    slides().stopMotors(true);
    EXPECT_NE(chain_.receivedBytes().find(broadcast("X")), std::string::npos);
  });
  const auto [number, description] = outcome([&] { run(10, 50); });
  EXPECT_TRUE(streamingSeen);
  EXPECT_EQ(query.first, ErrorCodes::MOTION_INTERRUPTED);
  // The error text names the refused command: 1RP is the position query of motor 1.
  EXPECT_NE(query.second.find("1RP"), std::string::npos) << query.second;
  EXPECT_EQ(raw.first, ErrorCodes::MOTION_INTERRUPTED);
  EXPECT_NE(raw.second.find("2V=1000"), std::string::npos) << raw.second;
  EXPECT_EQ(description, "RunPath Error->Motion stopped");
  EXPECT_FALSE(slides().coordinatedMotionStreaming());
  // After the run the link takes commands again.
  EXPECT_NO_THROW(slides().motors()->itemAs<IMotor>(1)->position());
}

TEST_F(CoordinatedMotionTest, TheStartTestComparesTwentyCounts) {
  // An offset of 20 counts still passes as being at the start; 21 causes a move there first. The
  // offset is on axis 2, so the test also shows that axes after the first are compared.
  for (const int32_t away : {20, 21}) {
    SCOPED_TRACE(away);
    chain_.updateMotor(2, [away](EmulatedMotor& m) { m.position = away; });
    std::filesystem::resize_file(lib_.file("logs/logs.txt"), 0);
    slides().drawPath(path({{0, 0, 0}, {3000, 0, 0}}), 20, 2, true, 0, 0);
    EXPECT_EQ(logged("Not at the starting point, moving there..."), away > 20);
    EXPECT_TRUE(logged("Diff for axis 2 is = " + std::to_string(away)));
    // The path leaves motor 1 at 3000. Without this the next case would be off its start on axis 1
    // as well, and axis 2 would no longer decide the result.
    chain_.updateMotor(1, [](EmulatedMotor& m) { m.position = 0; });
  }
}

TEST_F(CoordinatedMotionTest, AnArcPathStartsAtItsPointNamedStart) {
  auto arc = NodePath::create();
  arc->setPathType(ARC_PATH);
  // The centre comes first in the list on purpose. If the first node were taken as the start, axis
  // 1 would be 5000 counts away and a move to the start would be logged.
  arc->addNode(point({5000, 5000, 0}, "center"));
  arc->addNode(point({0, 0, 0}, "start"));
  arc->addNode(point({2000, 0, 0}, "end"));
  std::filesystem::resize_file(lib_.file("logs/logs.txt"), 0);
  // The result is ignored: an error from generating or running the arc does not matter here, as
  // the checks read the log lines of the start test.
  outcome([&] { slides().drawPath(arc, 20, 2, true, 0, 0); });
  EXPECT_FALSE(logged("Not at the starting point, moving there..."));
  EXPECT_TRUE(logged("Diff for axis 1 is = 0"));
}

TEST_F(CoordinatedMotionTest, RunsThatHaveNothingToDoSendNothing) {
  struct Case {
    std::string what;
    std::function<void()> call;
    std::string line;
    // 0 stands for cases that log their line and return normally; the path whose points coincide
    // raises an error as well.
    int32_t error;
  };
  const Case cases[] = {
      {"a path of 1 point",
       [&] {
         slides().drawPath(path({{100, 0, 0}}), 20, 2, true, 0, 0);
       },
       "Can't run path with nodes < 2", 0},
      {"a line to where the slides are",
       [&] {
         slides().drawLine(point({0, 0, 0}), point({0, 0, 0}), 20, 2, true);
       },
       "Attempt to draw line with both end points being same!", 0},
      {"a path whose points coincide",
       [&] {
         slides().drawPath(path({{0, 0, 0}, {0, 0, 0}}), 20, 2, true, 0, 0);
       },
       "Invalid data for path generation", ErrorCodes::MOTION_INTERRUPTED},
      {"a generation of 1 sample", [&] { run(1); },
       "Path doesn't have sufficient (>=2) node values. Check that the speed is greater than "
       "zero.",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::resize_file(lib_.file("logs/logs.txt"), 0);
    chain_.clearReceived();
    const auto [number, description] = outcome(c.call);
    EXPECT_EQ(number, c.error) << description;
    EXPECT_NE(logText().find(c.line), std::string::npos) << logText();
    EXPECT_TRUE(trajectory(1).slotLog.empty());
    EXPECT_FALSE(sawRate(38400));
  }
  // The log is emptied before each case, so this line comes from the last one, the run of 1
  // sample. Such a run still reports its end, so a case added after it would change what is
  // checked here.
  EXPECT_TRUE(logged("Runpath done"));
}

TEST_F(CoordinatedMotionTest, ALineWithoutAStartReadsTheCurrentPointFirst) {
  // Motor 1 already stands at the target, so the start that is read back equals the end and the
  // call stops before streaming.
  chain_.updateMotor(1, [](EmulatedMotor& m) { m.position = 1000; });
  // Through the member table with every default: fromNode none, maxSpeed 5, acceleration 0.01,
  // slowToEnd true.
  tavlo::Variant toNode[] = {tavlo::Variant(point({1000, 0, 0}))};
  tavlo::invokeMember(slides(), "drawLine", tavlo::MemberKind::Method, toNode);
  EXPECT_TRUE(logged("drawLine : toNode = " + point({1000, 0, 0})->toString() +
                     " maxSpeed = 5, acceleration= 0.01,slowToEnd = True"))
      << logText();
  const std::string bytes = chain_.receivedBytes();
  for (int m = 1; m <= 3; ++m) {
    // The query's address byte is 0x80 plus the motor number, so motor 1 is asked with 0x81.
    const std::string query = std::string(1, static_cast<char>(0x80 + m)) + "RP\r";
    const size_t first = bytes.find(query);
    ASSERT_NE(first, std::string::npos) << m;
    // Starting one byte after the first find makes this a second, separate query.
    EXPECT_NE(bytes.find(query, first + 1), std::string::npos) << "read twice";
  }
  EXPECT_TRUE(logged("Attempt to draw line with both end points being same!"));
}

TEST(CurrentPointTest, WithoutMotorsItIsTheNamedPointAtZero) {
  TempLibrary lib;
  // No settings are loaded and no link is opened here. The call goes through the member table,
  // which returns a general object, and the cast below gives null if that is not a Node.
  const auto node = tavlo::getMember(*lib.library().linearSlides(), "getCurrentPoint").toObject();
  const auto current = std::dynamic_pointer_cast<Node>(node);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->name(), "CURRENT_POINT");
  for (int16_t i = 1; i <= 8; ++i)
    EXPECT_EQ(current->axis(i), 0);
}

class TambleChainTest : public CoordinatedMotionTest {
 protected:
  // The type 2 motor comes last, the position the driver accepts.
  TambleChainTest() : CoordinatedMotionTest({1, 1, 2}) {}
};

TEST_F(TambleChainTest, TheTambleAtTheEndTakesNoPart) {
  // Each sample has values for three axes, but the third motor must get none of them.
  run(6);
  EXPECT_EQ(streamed(1).size(), 6u);
  EXPECT_EQ(streamed(2).size(), 6u);
  EXPECT_TRUE(trajectory(3).slotLog.empty());
}

class TambleFirstTest : public CoordinatedMotionTest {
 protected:
  // The order is reversed: a type 1 motor follows one of type 2.
  TambleFirstTest() : CoordinatedMotionTest({2, 1}) {}
};

TEST_F(TambleFirstTest, AMotorAfterATambleIsLoggedAndNothingIsSent) {
  // The driver logs this case and returns without an error, so the call needs no outcome(). The
  // empty byte check shows that it gave up before talking to the chain.
  run(6);
  EXPECT_TRUE(
      logged("For coordinated motion all Tambles must be connected at the end of the "
             "daisy chain."));
  EXPECT_TRUE(logged("Runpath done"));
  EXPECT_EQ(chain_.receivedBytes(), "");
}

class TamblesOnlyTest : public CoordinatedMotionTest {
 protected:
  // Neither type 2 nor type 4 is driven in a coordinated run, which leaves the chain without an
  // axis.
  TamblesOnlyTest() : CoordinatedMotionTest({2, 4}) {}
};

TEST_F(TamblesOnlyTest, NoAxisToDriveFailsWithEight) {
  // Having no axis at all raises an error, whereas a wrong order of motors is just logged.
  const auto [number, description] = outcome([&] { run(6); });
  EXPECT_EQ(number, ErrorCodes::MOTION_INTERRUPTED);
  EXPECT_TRUE(description.starts_with("RunPath Error->")) << description;
}

}  // namespace
}  // namespace korrin
