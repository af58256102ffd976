// Virtual mode through the library's own parts: a connection opens on the simulated chain with
// the configured number of simulated motors, no port and no motor attached, and the chain's
// command lines reach those motors.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "library/context/library.h"
#include "library/foundation/error_codes.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/communication_simulation.h"
#include "library/motorlink/motor_simulation.h"
#include "library/motorlink/simulation_timer.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::TempLibrary;

// Brings every test to the point just before connecting: settings loaded and simulation switched
// on, but no connection open.
class VirtualConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The settings come first because the library has no configuration object before they are
    // loaded, and config() dereferences it.
    tavlo::testing::loadFreshSettings(lib);
    // The mode has to be set before openConnection, which the tests call to get a simulated link.
    slides().setIsSimulation(true);
    slides().setIsSimulationMute(true);
  }
  LinearSlides& slides() { return *lib.library().linearSlides(); }
  Configuration& config() { return *lib.library().configuration(); }

  TempLibrary lib;
};

TEST_F(VirtualConnectionTest, OpensOnTheConfiguredNumberOfSimulatedMotors) {
  // Connections are opened one after another without closing. The count must be replaced and not
  // added to: after 3 come 0 and then 8, never 11.
  for (int16_t count : {3, 0, 8}) {
    SCOPED_TRACE(count);
    config().storeConfigValue("softwareMotors", std::to_string(count));
    // No such port exists, so the opening succeeds only because the port is not really used; its
    // name and baud rate are merely kept on the link.
    slides().openConnection(19200, "/dev/no-such-port");
    const auto link =
        std::dynamic_pointer_cast<CommunicationSimulation>(slides().getCommunication());
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->portName(), "/dev/no-such-port");
    EXPECT_EQ(link->baudRate(), 19200);
    // This ends the test on a mismatch, since the loop below reads the motors by position up to
    // this count.
    ASSERT_EQ(slides().motors()->count(), count);
    if (count == 0) {
      // With no motors there is no object standing for all of them either, and nothing is left to
      // check in this pass.
      EXPECT_EQ(slides().AllMotors(), nullptr);
      continue;
    }
    EXPECT_NE(std::dynamic_pointer_cast<MotorSimulation>(slides().AllMotors()), nullptr);
    // Positions in the collection start at 1, and each motor's own index must match its position.
    for (int32_t i = 1; i <= count; ++i) {
      const auto motor = slides().motors()->itemAs<MotorSimulation>(i);
      ASSERT_NE(motor, nullptr);
      EXPECT_EQ(motor->index(), i);
    }
  }
}

TEST_F(VirtualConnectionTest, CommandLinesMoveAndQueryTheSimulatedMotors) {
  config().storeConfigValue("softwareMotors", "2");
  slides().openConnection(9600, "COM1");
  ICommunication& link = *slides().getCommunication();
  // The motor starts somewhere on its stroke: a move of 1000 counts towards its middle.
  const int32_t start = std::stoi(link.getResponseOf("2RP"));
  const auto motor = slides().motors()->itemAs<MotorSimulation>(2);
  // The direction is chosen so that the target stays on the stroke: with a travel of 10000, a
  // start of 200 gives 1200 and a start of 9000 gives 8000.
  const int32_t target = start < motor->travel() / 2 ? start + 1000 : start - 1000;
  for (std::string line : {"2MP", "2V=64425", "2A=16", "2G"}) {
    // The target is sent immediately before "2G", the line that starts the move, after the other
    // values have been set.
    if (line == "2G") link.WriteCommand("2P=" + std::to_string(target));
    link.WriteCommand(line);
  }
  EXPECT_EQ(link.getResponseOf("2RBt"), "1");
  SimulationTimer& timer = lib.library().simulationTimer();
  // The test turns the timer by hand until motor 2 is no longer registered. The limit of 100000
  // ticks keeps a move that never ends from hanging the test; the checks below would then fail.
  for (int tick = 0; tick < 100000 && timer.isRegistered(2); ++tick)
    timer.tick();
  EXPECT_EQ(link.getResponseOf("2RBt"), "0");
  EXPECT_EQ(link.getResponseOf("2RP"), std::to_string(target));
  slides().closeConnection();
  // Closing must empty the motor collection, not only drop the link.
  EXPECT_EQ(slides().motors()->count(), 0);
}

// The text "x" is stored without complaint and fails only when the connection needs the number.
// The error carries the connection's own text with the cause, "Type mismatch", in brackets.
TEST_F(VirtualConnectionTest, AMotorCountThatIsNoNumberFailsTheConnection) {
  config().storeConfigValue("softwareMotors", "x");
  try {
    slides().openConnection(9600, "COM1");
    FAIL() << "connected";
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), ErrorCodes::OPEN_CONNECTION_FAILED);
    EXPECT_EQ(e.description(), "No motors are detected. [Type mismatch]");
  }
  // A failed opening must leave no motors behind.
  EXPECT_EQ(slides().motors()->count(), 0);
}

}  // namespace
}  // namespace korrin
