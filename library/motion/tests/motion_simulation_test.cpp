// Line and path runs in virtual mode: the slides connected to simulated motors on a simulated
// link, the run's sample periods and pauses on a virtual clock, the motion sound recorded by the
// test's UI services.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/dri_host.h"
#include "library/context/library.h"
#include "library/context/library_parts.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/timed_wait.h"
#include "library/foundation/user.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/sample_clocks.h"
#include "library/motion/imotion.h"
#include "library/motion/linear_slides.h"
#include "library/motion/motion_simulation.h"
#include "library/motorlink/imotor.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/number_text.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/recording_link.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"
#include "testsupport/virtual_timed_wait.h"

namespace korrin {
namespace {

using tavlo::testing::MotorChainFixture;
using tavlo::testing::RecordingLink;
using tavlo::testing::TempLibrary;

using VirtualTime = tavlo::testing::VirtualTimedWait;

// Element 0 of the vector goes to axis 1. The target and current values are set alike, and axes
// beyond the vector stay as the new node has them.
std::shared_ptr<Node> point(std::vector<int32_t> axes) {
  auto node = Node::create();
  for (size_t i = 0; i < axes.size(); ++i) {
    node->setAxis(static_cast<int16_t>(i + 1), axes[i]);
    node->setCurrentAxis(static_cast<int16_t>(i + 1), axes[i]);
  }
  return node;
}

// The simulated link stands in for the simulated chain: it reports the motors and hands out an
// engine host whose port is never opened.
struct SimulatedChain {
  // Shared with the library through the factory below, so a test can look at the very link the
  // slides are using, for example its baud rate.
  std::shared_ptr<RecordingLink> link = std::make_shared<RecordingLink>();
  explicit SimulatedChain(int16_t motors) {
    link->motorCount = motors;
    link->host = std::make_shared<dri::DRIHost>();
  }
  LibraryOptions options() const {
    LibraryOptions options;
    // The lambda captures its own copy of the shared pointer and does not refer back to this
    // object. The factory returns the same link on every call.
    options.parts = [link = link](LibraryParts& parts) {
      parts.slides.communicationSimulation = [link] { return link; };
    };
    return options;
  }
};

// Gives each test slides that are already connected in virtual mode. The length of the type list
// decides how many motors the link reports, and the same list sets the motor types in the
// settings.
class MotionSimulationTest : public ::testing::Test {
 protected:
  explicit MotionSimulationTest(std::vector<int16_t> types = {1, 1, 1})
      : chain_(static_cast<int16_t>(types.size())), lib_(chain_.options()) {
    tavlo::testing::loadFreshSettings(lib_, MotorChainFixture::typingSql(types));
    lib_.library().user()->setUserRole(UserRoles::DEVELOPER);
    // Virtual mode has to be on before the connection opens, because that is when the simulated
    // link and driver are chosen.
    slides().setIsSimulation(true);
    slides().openConnection(9600, "COM1");
    // Drops what the UI services recorded while connecting, so sounds() sees only the calls of the
    // test itself.
    lib_.ui().clearCalls();
  }

  LinearSlides& slides() { return *lib_.library().linearSlides(); }
  // Relies on the connection opened in the constructor, since the driver pointer is dereferenced
  // without a test.
  IMotion& driver() { return *slides().getMotion(); }
  LibraryFlags& flags() { return lib_.library().flags(); }
  std::shared_ptr<IMotor> motor(int i) { return slides().motors()->itemAs<IMotor>(i); }
  // The "] " in front and the line end behind make this match a whole message, so "Wrote Time 3 =
  // 256" is not found inside a longer number.
  bool logged(const std::string& line) const {
    return lib_.logText().find("] " + line + "\r\n") != std::string::npos;
  }
  std::vector<std::string> sounds() const {
    std::vector<std::string> kinds;
    for (const auto& call : lib_.ui().calls())
      if (call.kind == "playSoundLooping" || call.kind == "stopSound") kinds.push_back(call.kind);
    return kinds;
  }
  // The sound started once and was stopped after (the simulated motors' own stops may stop it
  // again).
  bool soundPlayedThenStopped() const {
    // The first two entries fix the order, and the count rules out a second start, while further
    // stops are allowed.
    const std::vector<std::string> s = sounds();
    return s.size() >= 2 && s[0] == "playSoundLooping" && s[1] == "stopSound" &&
           std::count(s.begin(), s.end(), "playSoundLooping") == 1;
  }
  // n samples (axis 1: 100 i, axis 2: 50 i, axis 3: 7 i) in the generator, and their clocks.
  std::shared_ptr<NodePath> samplesOf(int32_t n) {
    // Fills the generator the slides already own instead of making a path, and returns that same
    // object. Its former nodes are replaced.
    auto generator = slides().getPath();
    auto nodes = tavlo::Collection::create();
    for (int32_t i = 1; i <= n; ++i)
      nodes->add(tavlo::Variant(point({100 * i, 50 * i, 7 * i})));
    generator->setNodes(nodes);
    generator->setName("samples");
    return generator;
  }
  void run(int32_t n, double eventTriggerPercentage = 0) {
    // Clocks start at 0 and rise by 128 per sample: three samples give 0, 128 and 256.
    std::vector<int32_t> clocks;
    for (int32_t i = 0; i < n; ++i)
      clocks.push_back(128 * i);
    driver().runPath(samplesOf(n), SampleClocks(1, clocks), eventTriggerPercentage);
  }
  // Turns an automation error into its number and text, with 0 and an empty text for success.
  // Other exception types pass through and fail the test.
  static std::pair<int32_t, std::string> outcome(const std::function<void()>& call) {
    try {
      call();
      return {0, ""};
    } catch (const tavlo::AutomationError& e) {
      return {e.number(), e.description()};
    }
  }

  // Must stay declared before lib_: members are built in this order, and lib_ is built from
  // chain_.options().
  SimulatedChain chain_;
  TempLibrary lib_;
};

TEST_F(MotionSimulationTest, TheSimulatedMotorsFollowEverySampleOnePeriodApart) {
  ASSERT_NE(std::dynamic_pointer_cast<MotionSimulation>(slides().getMotion()), nullptr);
  VirtualTime time;
  std::vector<std::vector<int32_t>> seen;
  // Runs at every wait, so the positions are caught while the run is under way and not only at its
  // end.
  time.onWait = [&](double seconds) {
    EXPECT_DOUBLE_EQ(seconds, 0.03145728);
    seen.push_back({motor(1)->position(), motor(2)->position(), motor(3)->position()});
  };
  run(100);
  // Exactly one wait per sample. Together they make 100 x 0.03145728 = 3.145728 seconds of virtual
  // time, which the elapsed check below expects at least.
  ASSERT_EQ(seen.size(), 100u);
  for (int32_t i = 1; i <= 100; ++i)
    EXPECT_EQ(seen[i - 1], (std::vector<int32_t>{100 * i, 50 * i, 7 * i})) << i;
  EXPECT_GE(time.elapsed(), 3.145728);
  EXPECT_TRUE(soundPlayedThenStopped());
  EXPECT_EQ(chain_.link->baudRate(), 9600);
  EXPECT_TRUE(logged("Hostmode ended"));
  EXPECT_TRUE(flags().motionStop) << "the run ends with stopMotors";
  // The next run clears it before its first sample.
  run(3);
  EXPECT_EQ(motor(1)->position(), 300);
}

// The developer's lines of a run, in order, as the real driver writes them: the driver's
// creation, each axis's position of every sample, the clocks of the first two samples, the end of
// host mode and of the run.
TEST_F(MotionSimulationTest, ARunLogsEverySampleAndTheFirstTwoClocksInOrder) {
  VirtualTime time;
  run(3);
  // This line dates from the connection in the constructor, so the search has to cover the whole
  // log and not just the part written by the run.
  std::vector<std::string> expected = {"Initializing korrin.Motion"};
  for (int32_t i = 1; i <= 3; ++i) {
    for (const auto& [axis, value] : {std::pair{1, 100 * i}, {2, 50 * i}, {3, 7 * i}})
      expected.push_back("Writing position j = " + std::to_string(axis) +
                         " val = " + std::to_string(value));
    // Only samples 1 and 2 log a clock, with the values 0 and 128.
    if (i <= 2)
      expected.push_back("Wrote Time " + std::to_string(i) + " = " + std::to_string(128 * (i - 1)));
  }
  expected.insert(expected.end(), {"Hostmode ended", "Runpath done"});
  const std::string text = lib_.logText();
  size_t at = 0;
  for (const std::string& line : expected) {
    // Each search begins at the previous hit, so a line that exists but comes too early is not
    // found. The expected lines all differ, so none can match twice.
    at = text.find("] " + line + "\r\n", at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << text;
  }
  EXPECT_FALSE(logged("Wrote Time 3 = 256"));
}

TEST_F(MotionSimulationTest, MuteMakesNoSound) {
  VirtualTime time;
  // Set after the connection is open, so the driver must look at the flag when the run starts.
  slides().setIsSimulationMute(true);
  run(5);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(MotionSimulationTest, AStopFromTheEventEndsTheRunAndTheSound) {
  VirtualTime time;
  auto connection =
      driver().motionEvent.connect([&](const std::string&) { slides().stopMotors(false); });
  // With ten samples, 30 percent is reached at the third, where axis 1 stands at 3 x 100 = 300.
  // The handler stops the motors from inside the run, which then ends with an error instead of
  // returning normally.
  const auto [number, description] = outcome([&] { run(10, 30); });
  EXPECT_EQ(number, ErrorCodes::MOTION_INTERRUPTED);
  EXPECT_EQ(description, "RunPath Error->Motion stopped");
  EXPECT_EQ(motor(1)->position(), 300) << "no sample after the stop";
  EXPECT_TRUE(soundPlayedThenStopped());
  // An interrupted run must also leave the streaming state, or the slides would still count as
  // moving.
  EXPECT_FALSE(slides().coordinatedMotionStreaming());
}

TEST_F(MotionSimulationTest, TheFirstTimingLineCountsThePauseWait) {
  VirtualTime time;
  slides().PauseMotion(true);
  int waits = 0;
  // The run starts paused and is released during its third wait. Those three waits take about 0.3
  // seconds of virtual time, roughly 0.1 each, and that is the range the logged time must fall in.
  // Later waits leave the pause alone.
  time.onWait = [&](double) {
    if (++waits == 3) slides().PauseMotion(false);
  };
  run(3);
  const std::string log = lib_.logText();
  const size_t at = log.find(":::::Time taken to initialize1 runPath = ");
  ASSERT_NE(at, std::string::npos);
  const size_t from = at + 42;
  const double seconds =
      tavlo::parseDecimal(log.substr(from, log.find_first_of("\r\n", from) - from)).value();
  EXPECT_GE(seconds, 0.3 - 1e-6);
  EXPECT_LT(seconds, 0.31);
  EXPECT_NE(log.find(":::::Time taken to loop runPath = "), std::string::npos);
}

TEST_F(MotionSimulationTest, OnTheRealClockARunLastsItsSamplePeriods) {
  // No virtual clock is set up here, so the waits are real: 5 x 0.03145728 is about 0.157 seconds,
  // less 2 ms of tolerance. There is no upper limit, since a busy machine may take longer.
  const auto start = tavlo::MonotonicClock::now();
  run(5);
  const double seconds =
      std::chrono::duration<double>(tavlo::MonotonicClock::now() - start).count();
  EXPECT_GE(seconds, 5 * 0.03145728 - 0.002);
}

// The same fixture with an actuator of type 2 as the third motor, which leaves two coordinated
// axes.
class TambleAtTheEndTest : public MotionSimulationTest {
 protected:
  TambleAtTheEndTest() : MotionSimulationTest({1, 1, 2}) {}
};

TEST_F(TambleAtTheEndTest, TheRunEndsWithoutTheStopFlagAndDrivesTwoAxes) {
  VirtualTime time;
  // Read before the run, because the samples do carry a third value, up to 7 x 4 = 28, that must
  // not reach this motor.
  const int32_t tamble = motor(3)->position();
  run(4);
  EXPECT_EQ(motor(1)->position(), 400);
  EXPECT_EQ(motor(2)->position(), 200);
  EXPECT_EQ(motor(3)->position(), tamble) << "the Tamble actuator takes no part";
  // A chain of servo motors only ends its run with this flag set; here the run has to finish
  // without it.
  EXPECT_FALSE(flags().motionStop) << "each servo motor stopped on its own";
}

}  // namespace
}  // namespace korrin
