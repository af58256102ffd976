// The real external I/O module object with the EBC control on the simulated HEI library: the
// search of the configured module when frmInvisible loads, the addressing of points on the
// module, the refusals without a module, label lookups, table IO through the sqlite3 shell, and
// the switch commands of Commands with motor 0 on the real and the simulated object.
#include "library/script/io_data_module.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ebcio/ebc_comm.h"
#include "library/context/library.h"
#include "library/foundation/hidden_host.h"
#include "library/foundation/user.h"
#include "library/script/commands.h"
#include "library/script/io_data_simulation.h"
#include "library/script/io_module_search.h"
#include "library/script/io_point.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/settings_store.h"
#include "platform/value_rules.h"
#include "testsupport/error_number.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/simulated_hei.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::SimDevice;
using tavlo::testing::sqlite3Cli;
using tavlo::testing::TempLibrary;

// One recorded log line. The level is kept beside the text because the tests tell warnings, errors
// and developer lines apart by it.
struct Line {
  int16_t level;
  std::string text;
};

// A device with one input slot followed by three output slots.
SimDevice device(const std::string& ip) {
  // The first flag of a slot is false for inputs and true for outputs. Slot positions match the
  // block numbers used in the tests: block 0 is the input slot and blocks 1 to 3 are the outputs.
  SimDevice d;
  d.ip = ip;
  d.ioSlots = {{false, 0, 0}, {true, 0, 0}, {true, 0, 0}, {true, 0, 0}};
  return d;
}

// Points stored out of number order: input 2 "Part" before input 1 "Start"; outputs "Lamp"
// (number 3) and "Clamp" (number 1), and a second "Lamp".
constexpr const char* kPoints =
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (2, 'Part', 1);\n"
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'Start', 1);\n"
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (3, 'Lamp', 2);\n"
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'Clamp', 2);\n"
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (2, 'Lamp', 2);\n";

// Sets a key whether or not the settings file already has it: the UPDATE changes an existing row,
// and the INSERT adds one when none exists. Key and value go into the SQL text as they are, so
// neither may contain a single quote.
std::string configSql(const std::string& key, const std::string& value) {
  return "UPDATE Config SET keyValue = '" + value + "' WHERE keyName = '" + key +
         "'; INSERT INTO Config (keyName, keyValue) SELECT '" + key + "', '" + value +
         "' WHERE NOT EXISTS (SELECT 1 FROM Config WHERE keyName = '" + key + "');\n";
}

using tavlo::testing::errorNumber;

class IODataTest : public ::testing::Test {
 protected:
  // The control has to be registered before any settings are loaded, because loading them starts
  // the search that creates it.
  IODataTest() {
    vrel::registerEBCComm();
    listen();
  }

  // Records the running library's log lines (also those only a developer sees).
  void listen() {
    // The connection is made to the log of the library running now, so it has to be made again
    // after a restart.
    lib_.library()
        .log()
        ->messagedLogged
        .connect([this](const std::string& text, int16_t level) {
          lines_.push_back({level, text});
        })
        .release();
    lib_.library().user()->setUserRole(UserRoles::DEVELOPER);
  }
  // A new library in the same program folder, as a new process would start.
  void restart() {
    // The recorded lines are cleared before the restart, and listening begins again afterwards
    // because the new library has its own log.
    lines_.clear();
    lib_.restart();
    listen();
  }

  // The network of a device file written here, then the settings loaded with that address.
  void start(const std::vector<SimDevice>& devices, const std::string& ip,
             const std::string& extraSql = kPoints, const std::string& inBlocks = "1") {
    // The simulated network must be in place before the settings are loaded, since the load itself
    // runs the search for the module. A test that needs another network or address therefore calls
    // this again after restart().
    std::filesystem::create_directories(lib_.file("data"));
    const std::string deviceFile = lib_.file("data/ebc_devices.json");
    std::ofstream(deviceFile) << tavlo::testing::simNetworkJson(devices);
    ASSERT_TRUE(sim_.loadFile(deviceFile));
    std::filesystem::remove(lib_.file("data/data.mdb"));  // a fresh file for every start
    // extraSql runs last, after the three module settings, so a test can add points and further
    // configuration keys through it. Passing it replaces the default points, so a test that still
    // wants them must include kPoints.
    path_ = tavlo::testing::loadFreshSettings(lib_, configSql("ioIP", ip) +
                                                        configSql("ioInBlocks", inBlocks) +
                                                        configSql("ioOutBlocks", "3") + extraSql);
    // Calls made by the search are dropped here, so the journal a test reads begins after the
    // start. A test about the search itself has to trigger it once more.
    sim_.clearJournal();
  }

  // Goes through the interface, so it serves the real and the simulated object alike. The library
  // must have been started, because the result of the cast is dereferenced without a check.
  IIOData& module() {
    return *std::dynamic_pointer_cast<IIOData>(lib_.library().object(LibrarySlot::IOData));
  }
  // The result may be null: a plant without a configured address gets no control.
  std::shared_ptr<tavlo::Dispatch> control() {
    return lib_.library()
        .hiddenHost(HiddenHostSlot::frmInvisible)
        ->part<tavlo::Dispatch>(kEbcControlPart);
  }
  // Texts of one level in the order they were logged, for tests that count lines or match just
  // their beginning.
  std::vector<std::string> at(int16_t level) const {
    std::vector<std::string> texts;
    for (const Line& l : lines_)
      if (l.level == level) texts.push_back(l.text);
    return texts;
  }
  // Level and text must both match in full. Use at() when part of the text varies.
  bool logged(int16_t level, const std::string& text) const {
    for (const Line& l : lines_)
      if (l.level == level && l.text == text) return true;
    return false;
  }

  // Declared first, so that it outlives the library whose lines it records.
  std::vector<Line> lines_;
  TempLibrary lib_;
  tavlo::testing::SimulatedHei sim_;
  // The settings file of the latest start(), which the sqlite3 shell reads and changes behind the
  // library's back.
  std::string path_;
};

TEST_F(IODataTest, TheConfiguredAddressIsMatchedPartByPartAsText) {
  struct Case {
    const char* configured;
    bool found;
    int16_t selected;
    int mismatchWarnings;
  };
  const Case cases[] = {
      {"192.168.1.20", true, 1, 1},
      {" 10.0.0.9 ", true, 0, 0},       // the configured value is trimmed
      {"192.168.01.20", false, -1, 2},  // a leading zero is another text
      {"192.168.1.20.77", true, 1, 1},  // only the device's parts are compared
      {"10.0.0.10", false, -1, 2},
  };
  for (const Case& c : cases) {
    // Without a new library and a cleared record, the warnings of earlier cases would be counted
    // again.
    restart();
    start({device("10.0.0.9"), device("192.168.1.20")}, c.configured);
    // The log shows the configured address after trimming, so the expected texts are built from
    // the trimmed form.
    const std::string trimmed(tavlo::trimBlanks(c.configured));
    EXPECT_EQ(module().externalDeviceFound(), c.found) << c.configured;
    EXPECT_TRUE(logged(LogLevel::DEVELOPER, "Initializing External IO Subsystem"));
    EXPECT_TRUE(logged(LogLevel::info, "2 external IODevice(s) detected.")) << c.configured;
    int warnings = 0;
    for (const std::string& w : at(LogLevel::WARNING))
      if (w.starts_with("Configured IP address " + trimmed + " is not same as the device IP "))
        ++warnings;
    EXPECT_EQ(warnings, c.mismatchWarnings) << c.configured;
    EXPECT_EQ(logged(LogLevel::info, "Configured IP address " + trimmed +
                                         " is same as a device IP found on the network. Using "
                                         "the device for external IOs."),
              c.found)
        << c.configured;
    // The selection is compared just for a found device; the -1 in the other cases is a filler
    // that no check reads.
    if (c.found) {
      EXPECT_EQ(tavlo::getMember(*control(), "SelectedDevice").toInteger(), c.selected);
    }
    EXPECT_TRUE(at(LogLevel::Error).empty()) << c.configured;
  }
}

TEST_F(IODataTest, AConfiguredAddressWithFewerPartsFailsTheSearch) {
  // The device address has four parts and the configured one three, so the comparison asks for a
  // fourth part that does not exist. The error ends in the log, and the start itself goes on.
  start({device("10.0.0.9")}, "10.0.0");
  EXPECT_FALSE(module().externalDeviceFound());
  ASSERT_EQ(at(LogLevel::Error).size(), 1u);
  EXPECT_EQ(at(LogLevel::Error)[0],
            "Error encountered while initializing controls (check VrelEBCComm.ocx) -> "
            "Subscript out of range");
}

TEST_F(IODataTest, AnEmptyAddressNeverBrowses) {
  start({device("10.0.0.9")}, "");
  EXPECT_FALSE(module().externalDeviceFound());
  // A second start of the same settings, the journal kept from its beginning.
  restart();
  // start() has already emptied the journal of its own search, so the first start cannot prove
  // that nothing was browsed. Here the journal is cleared before the settings are opened again,
  // and the query would show up if it were made.
  sim_.clearJournal();
  lib_.library().linearSlides()->databaseRelatedInit("data.mdb");
  EXPECT_TRUE(sim_.calls("PASCAL_HEIQueryDevices").empty());
  EXPECT_EQ(control(), nullptr) << "no control is made for a plant without a module";
  EXPECT_FALSE(module().externalDeviceFound());
}

TEST_F(IODataTest, WithoutAConfiguredHeiLibraryTheEmptySimulatedNetworkFindsNothing) {
  // An address is configured, so the search does run, but over an empty network. With no device to
  // compare there are no mismatch warnings, and the warning expected below comes from the control.
  start({}, "10.0.0.9");
  EXPECT_FALSE(module().externalDeviceFound());
  EXPECT_TRUE(logged(LogLevel::info, "0 external IODevice(s) detected."));
  ASSERT_FALSE(at(LogLevel::WARNING).empty()) << "the control's line on the simulated library";
  EXPECT_TRUE(at(LogLevel::Error).empty());
  EXPECT_FALSE(module().getOutputState(1));
}

TEST_F(IODataTest, AConfiguredHeiLibraryThatCannotBeLoadedLeavesTheModuleNotFound) {
  // The setting must be written and synced before start(), because the control looks for its
  // library while the settings load. The test creates no file at the path it names.
  tavlo::SettingsKey key =
      tavlo::SettingsStore::create("SOFTWARE\\Tavlo\\HEI", tavlo::SettingsScope::Machine);
  key.setText("Library", lib_.file("lib/libhei.so"));
  ASSERT_TRUE(key.sync());
  start({device("10.0.0.9")}, "10.0.0.9");
  EXPECT_FALSE(module().externalDeviceFound());
  // Just the beginning of the line is compared, since the rest carries the loader's own text.
  bool initialisationLine = false;
  for (const std::string& e : at(LogLevel::Error))
    initialisationLine |=
        e.starts_with("Error encountered while initializing controls (check VrelEBCComm.ocx) -> ");
  EXPECT_TRUE(initialisationLine);
  // A failed load must not fall back to the simulated library, which would have answered this
  // query.
  EXPECT_TRUE(sim_.calls("PASCAL_HEIQueryDevices").empty());
  EXPECT_NE(lib_.library().dataSets(), nullptr) << "the library goes on";
}

TEST_F(IODataTest, PointsAreAddressedInputsFirstThenOutputs) {
  struct Case {
    int16_t inBlocks;
    bool output;
    int16_t number;
    int16_t block;
    int16_t point;
  };
  // A block holds 16 points, and outputs are counted after the input blocks. With one input block,
  // output 17 gives (17 - 1) / 16 = 1 plus 1, so block 2, and the remainder 0 is the point. Output
  // 16 is still in block 1, at point 15. With two input blocks, output 1 moves to block 2.
  const Case cases[] = {
      {1, true, 16, 1, 15}, {1, true, 17, 2, 0}, {1, false, 16, 0, 15},
      {2, true, 1, 2, 0},   {1, false, 1, 0, 0}, {1, true, 1, 1, 0},
  };
  for (const Case& c : cases) {
    const ModuleAddress expected{c.block, c.point};
    EXPECT_EQ(c.output ? outputAddress(c.number, c.inBlocks) : inputAddress(c.number), expected)
        << c.number;
  }
  start({device("10.0.0.9")}, "10.0.0.9");
  ASSERT_TRUE(module().externalDeviceFound());
  for (const Case& c : cases) {
    // The new block count has to take effect on the running module at once, without a reload.
    module().setIoInBlocks(c.inBlocks);
    for (int slot = 0; slot < 4; ++slot)
      sim_.setStates(0, slot, 0, 0);
    // The simulator takes the 16 points as a low and a high byte. Point 15 is 0x8000, passed as
    // 0x00 and 0x80, while point 0 is 0x01 and 0x00.
    const int bit = 1 << c.point;
    sim_.setStates(0, c.block, bit & 0xFF, bit >> 8);
    // A neighbouring number that must read false. For output 17 it is 16, which lies in the block
    // before, so a mistake in the block is noticed as well as one in the point.
    const int16_t other = c.number == 1 ? 2 : c.number - 1;
    if (c.output) {
      EXPECT_TRUE(module().getOutputState(c.number)) << c.number;
      EXPECT_FALSE(module().getOutputState(other)) << c.number;
      // The block is cleared after the read, so that the bit found below can come from nothing but
      // the write.
      sim_.setStates(0, c.block, 0, 0);
      sim_.clearJournal();
      module().setOutputState(c.number, true);
      EXPECT_EQ(sim_.calls("PASCAL_HEIWriteIO").size(), 1u) << c.number;
      // Comparing the whole block also shows that no other point was switched.
      EXPECT_EQ(sim_.states(0, c.block), bit) << "block " << c.block << " point " << c.point;
    } else {
      EXPECT_TRUE(module().getInputState(c.number)) << c.number;
      EXPECT_FALSE(module().getInputState(other)) << c.number;
    }
  }
}

TEST_F(IODataTest, WithoutAModuleEveryStateOperationWarnsAndReadsFalse) {
  // The address differs from the device in its last part, so no module is found. The outputs are
  // then switched on in the simulator, so that a read reaching the device would return true and
  // the write of false would clear a bit.
  start({device("10.0.0.9")}, "10.0.0.8");
  sim_.setStates(0, 1, 0xFF, 0xFF);
  sim_.clearJournal();
  // The search has logged its own mismatch warning, which would spoil the exact comparison below.
  lines_.clear();
  EXPECT_FALSE(module().getInputState(1));
  EXPECT_FALSE(module().getOutputState(1));
  module().setOutputState(1, false);
  EXPECT_EQ(at(LogLevel::WARNING), (std::vector<std::string>(3, "No external device is found.")));
  EXPECT_TRUE(sim_.journal().empty()) << "nothing reaches the control";
  EXPECT_EQ(sim_.states(0, 1), 0xFFFF);
}

TEST_F(IODataTest, LabelsNameThePositionInTheTablesOrderOnBothObjects) {
  start({device("10.0.0.9")}, "10.0.0.9");
  IODataSimulation simulated;
  // The simulated object is made after the start, because it loads its points from the same open
  // settings. Both must give the same positions and the same error texts.
  for (IIOData* io : {&module(), static_cast<IIOData*>(&simulated)}) {
    EXPECT_EQ(io->getInputLabelIndex("Start"), 2) << "the second input row, numbered 1";
    EXPECT_EQ(io->getOutputLabelIndex("Lamp"), 1) << "the first of two equal labels";
    EXPECT_EQ(io->getOutputLabelIndex("Clamp"), 2);
    std::string description;
    // Labels are compared with case, so "clamp" does not find "Clamp".
    EXPECT_EQ(errorNumber([&] { io->getOutputLabelIndex("clamp"); }, &description), 11);
    EXPECT_EQ(description, "Output IO clamp is not valid.");
    // The label asked for is not trimmed. Its leading blank stays in the message, hence the two
    // blanks in the text expected below.
    EXPECT_EQ(errorNumber([&] { io->getInputLabelIndex(" Start"); }, &description), 11);
    EXPECT_EQ(description, "Input IO  Start is not valid.");
    EXPECT_EQ(io->ios(0), nullptr);
    EXPECT_EQ(io->ioTypeNames()[2], "Digital Output");
  }
  EXPECT_EQ(module().classInfo().name(), "IOData");
  EXPECT_EQ(module().ioIP(), "10.0.0.9");
  EXPECT_EQ(module().ioInBlocks(), 1);
  EXPECT_EQ(module().ioOutBlocks(), 3);
  EXPECT_TRUE(logged(LogLevel::DEVELOPER, "Initializing External IO Configuration data"));
}

TEST_F(IODataTest, TableIOIsLoadedAndSavedAsTheSimulationDoes) {
  start({device("10.0.0.9")}, "10.0.0.9");
  // The points are already stored with inputs before outputs, so a save that writes the inputs
  // first reproduces the same sequence of rows.
  const std::string before = sqlite3Cli(path_, "SELECT ioNumber, ioName, ioType FROM IO;");
  module().saveIOs();
  EXPECT_EQ(sqlite3Cli(path_, "SELECT ioNumber, ioName, ioType FROM IO ORDER BY ioKey;"), before);
  // Changes the point in memory. The table keeps "Clamp" until a save succeeds.
  module().ios(IOTypes::DIGITAL_OUTPUT)->itemAs<IO>(2)->setName("Gripper");
  // The table holds five rows, so the count can be 3 at an insert just because the save empties
  // the table first. The fourth insert then fails with three new rows already written.
  sqlite3Cli(path_,
             "CREATE TRIGGER refuse BEFORE INSERT ON IO WHEN (SELECT COUNT(*) FROM IO) = 3 "
             "BEGIN SELECT RAISE(ABORT, 'fourth insert refused'); END;");
  // Taken after the trigger is created, so the schema is the same in both dumps and a difference
  // can come just from the rows.
  const std::string dump = sqlite3Cli(path_, ".dump IO");
  module().saveIOs();
  // An equal dump means that the deletion and the three finished inserts were undone together.
  EXPECT_EQ(sqlite3Cli(path_, ".dump IO"), dump);
  EXPECT_TRUE(logged(LogLevel::Error,
                     "Can't save the external IOs in the database.-->fourth insert refused"));
  // The reporting form tells why, and leaves the table as it was too.
  auto& stored = dynamic_cast<IODataBase&>(module());
  const std::optional<std::string> failure = stored.saveIOsReporting();
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find("fourth insert refused"), std::string::npos) << *failure;
  EXPECT_EQ(sqlite3Cli(path_, ".dump IO"), dump);
  sqlite3Cli(path_, "DROP TRIGGER refuse;");
  // The failed saves must not have touched the points in memory: the same contents, with the new
  // name, are now written and nothing is reported.
  EXPECT_EQ(stored.saveIOsReporting(), std::nullopt);
  // Loading again makes the next lookup prove what is in the file and not what was left in memory.
  module().loadIOs();
  EXPECT_EQ(module().getOutputLabelIndex("Gripper"), 2);
  EXPECT_EQ(sqlite3Cli(path_, "SELECT ioName FROM IO WHERE ioType = 2 ORDER BY ioKey;"),
            "Lamp\nGripper\nLamp\n");
}

TEST_F(IODataTest, EndOfLifeIsLogged) {
  start({device("10.0.0.9")}, "10.0.0.9");
  { IOData io; }
  // The line comes from the short-lived object above, whose destructor runs at its closing brace
  // while the library is still there to log it.
  EXPECT_TRUE(logged(LogLevel::DEVELOPER, "Terminating ioData"));
}

// SetSwitch and CheckSwitch with motor 0 on whichever object the bootstrap made.
TEST_F(IODataTest, SwitchCommandsOfMotorZeroReachTheModule) {
  // The setting softwareMotors decides which object the library makes: "0" gives the real module,
  // "3" the simulated one. The same commands must behave alike on both.
  for (const char* softwareMotors : {"0", "3"}) {
    restart();
    start({device("10.0.0.9")}, "10.0.0.9",
          std::string(kPoints) + configSql("softwareMotors", softwareMotors));
    const bool real = std::string(softwareMotors) == "0";
    EXPECT_EQ(dynamic_cast<IOData*>(lib_.library().object(LibrarySlot::IOData).get()) != nullptr,
              real);
    // Fetched anew in each round, since the restart replaces the library and its objects.
    auto commands =
        std::dynamic_pointer_cast<Commands>(lib_.library().object(LibrarySlot::Commands));
    sim_.clearJournal();
    commands->SetSwitch(0, "Clamp", 1);
    if (real) {
      // "Clamp" is output 2: block 1 (after the one input block), point 1.
      ASSERT_EQ(sim_.calls("PASCAL_HEIWriteIO").size(), 1u);
      // The label leads to position 2 in the table's order, although the row is numbered 1.
      // Position 2 is point 1, so the block reads 0x02.
      EXPECT_EQ(sim_.states(0, 1), 0x02);
    } else {
      // The simulated object keeps the state in the point itself, and the control is never called.
      EXPECT_TRUE(module().ios(IOTypes::DIGITAL_OUTPUT)->itemAs<IO>(2)->state());
      EXPECT_TRUE(sim_.journal().empty());
    }
    EXPECT_EQ(commands->CheckSwitch(0, "Clamp", false), 1) << softwareMotors;
    // "Lamp" is position 1, the neighbouring point, which must have stayed off.
    EXPECT_EQ(commands->CheckSwitch(0, "Lamp", false), 0) << softwareMotors;
    commands->SetSwitch(0, "Clamp", 0);
    EXPECT_EQ(commands->CheckSwitch(0, "Clamp", false), 0) << softwareMotors;
  }
}

}  // namespace
}  // namespace korrin
