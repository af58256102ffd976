// DevCommands on the motor-chain emulator through the real link (pseudo-terminal) and on the
// simulated chain of virtual mode: raw lines to one motor, replies read back, the index check
// before the experiment warning, the warning once per library run, and the link's refusal of a
// second line hidden in a command.
#include "library/script/dev_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/idri_comm.h"
#include "library/context/library.h"
#include "library/context/server.h"
#include "library/motorlink/icommunication.h"
#include "library/motorlink/imotor.h"
#include "library/script/tests/commands_library.h"
#include "library/settings/configuration.h"
#include "testsupport/motor_chain_emulator.h"

namespace korrin {
namespace {

using tavlo::Variant;
using tavlo::testing::EmulatedMotor;
using tavlo::testing::MotorChainEmulator;

const std::string kWarning =
    "TAVLODEV commands are used primarily for experimentations. Please consider using equivalent "
    "TAVLO commands.";

class DevCommandsTest : public ::testing::Test {
 protected:
  DevCommands& dev() {
    return *std::dynamic_pointer_cast<DevCommands>(lib_.library().object(LibrarySlot::DevCommands));
  }
  std::string call(const std::string& member, std::vector<Variant> args = {}) {
    return testing::CommandsLibrary::call(dev(), member, std::move(args));
  }
  size_t warnings() { return lib_.log().count(kWarning); }
  void connectToEmulator() {
    lib_.slides().openConnection(9600, chain_.portName());
    // A read with nothing pending gives up after 100 ms.
    lib_.slides().getCommunication()->getObject()->setTimeout(100);
    for (int i = 1; i <= chain_.motorCount(); ++i)
      chain_.updateMotor(i, [](EmulatedMotor& m) { m.commands.clear(); });
    chain_.clearReceived();
  }

  testing::CommandsLibrary lib_;
  MotorChainEmulator chain_{{.motors = 3}};
};

TEST_F(DevCommandsTest, TheLibraryCreatesOneObjectAndTheServerHandsItOut) {
  EXPECT_NE(lib_.library().object(LibrarySlot::DevCommands), nullptr);
  EXPECT_EQ(lib_.library().server()->devCommands(),
            lib_.library().object(LibrarySlot::DevCommands));
  lib_.log().clear();
  { DevCommands another; }
  EXPECT_EQ(lib_.log().at(LogLevel::DEVELOPER),
            (std::vector<std::string>{"DevCommands initialized", "DevCommands terminated"}));
}

TEST_F(DevCommandsTest, RawLinesToOneMotorOnTheEmulatedChain) {
  connectToEmulator();
  chain_.updateMotor(1, [](EmulatedMotor& m) { m.position = 1234; });
  // Refused indexes come before the warning: none is logged for them.
  for (int16_t index : {0, 4, -1}) {
    EXPECT_EQ(call("WriteDrivonCommand", {Variant(index), Variant("RP")}),
              "#11 Motor Index " + std::to_string(index) + " is invalid.");
  }
  EXPECT_EQ(warnings(), 0u);
  EXPECT_TRUE(chain_.received().empty());

  EXPECT_EQ(call("WriteDrivonCommand", {Variant(int16_t{1}), Variant("RP")}), "");
  EXPECT_EQ(call("ReadDrivonResponse"), "1234");
  EXPECT_EQ(lib_.log().at(LogLevel::Error), std::vector<std::string>{kWarning});
  EXPECT_EQ(call("WriteDrivonCommand", {Variant(int16_t{2}), Variant("P=500")}), "");
  EXPECT_EQ(chain_.motor(2).commands, std::vector<std::string>{"P=500"})
      << "the command unchanged, after the index";
  EXPECT_EQ(warnings(), 1u) << "once per library run";

  // Nothing pending: the empty text once the read time-out has passed.
  EXPECT_EQ(call("ReadDrivonResponse"), "");

  // A CR would end the line and start another on the wire: the link refuses the command.
  chain_.clearReceived();
  const std::string refused = call("WriteDrivonCommand", {Variant(int16_t{1}), Variant("RP\r2G")});
  EXPECT_EQ(refused.substr(0, 4), "#11 ") << refused;
  EXPECT_TRUE(chain_.received().empty());
}

TEST_F(DevCommandsTest, TheFirstReadWarnsAndEachLibraryRunWarnsOnce) {
  connectToEmulator();
  EXPECT_EQ(call("ReadDrivonResponse"), "");
  EXPECT_EQ(call("ReadDrivonResponse"), "");
  EXPECT_EQ(warnings(), 1u);

  // A new run of the library has a new object, which warns again.
  lib_.temp().restart();
  lib_.log().listenTo(lib_.library());
  EXPECT_EQ(call("ReadDrivonResponse"), "#91 Object variable or With block variable not set")
      << "no connection yet";
  EXPECT_EQ(warnings(), 2u);
}

TEST_F(DevCommandsTest, RawLinesOnTheSimulatedChain) {
  lib_.library().configuration()->storeConfigValue("softwareMotors", "2");
  lib_.slides().setIsSimulation(true);
  lib_.slides().setIsSimulationMute(true);
  lib_.slides().openConnection(9600, "COM1");
  const auto motor = std::dynamic_pointer_cast<IMotor>(lib_.slides().motors()->item(2).toObject());
  ASSERT_NE(motor, nullptr);
  EXPECT_EQ(call("WriteDrivonCommand", {Variant(int16_t{3}), Variant("RP")}),
            "#11 Motor Index 3 is invalid.");
  EXPECT_EQ(call("WriteDrivonCommand", {Variant(int16_t{2}), Variant("RP")}), "");
  EXPECT_EQ(call("ReadDrivonResponse"), std::to_string(motor->position()));
  EXPECT_EQ(call("ReadDrivonResponse"), "");
  EXPECT_EQ(warnings(), 1u);
}

}  // namespace
}  // namespace korrin
