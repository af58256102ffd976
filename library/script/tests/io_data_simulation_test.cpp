// The simulated external I/O on a fresh settings file whose table IO the sqlite3 shell fills:
// states by position in load order, label lookups, the module settings, saving and loading the
// table (with injected failures), and the members reached by name.
#include "library/script/io_data_simulation.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/script/io_point.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "testsupport/error_number.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::sqlite3Cli;
using tavlo::testing::TempLibrary;

using tavlo::testing::errorNumber;

// Inputs numbered 3, 1, 2 (in that row order), two outputs and a row of type 5 between them.
constexpr const char* kPoints =
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (3, ' Start ', 1);\n"
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'Door', 1);\n"
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'Lamp', 2);\n"
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (9, 'Odd', 5);\n"
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (2, 'Stop', 1);\n"
    "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (2, 'Horn', 2);\n";

// Tests call load() before they make an IODataSimulation, because its constructor reads the module
// settings and the points from the open library. Log lines are looked up in the library's log
// text, and the table is read through the sqlite3 shell, so a save is judged by the file and not
// by the object that made it.
class IODataSimulationTest : public ::testing::Test {
 protected:
  // The developer role is set after the load and before a test makes its own object, so that the
  // developer lines of that object reach the log.
  void load(const std::string& extraSql = kPoints) {
    path_ = tavlo::testing::loadFreshSettings(lib_, extraSql);
    lib_.library().user()->setUserRole(UserRoles::DEVELOPER);
  }
  // Sorting by key gives the order in which the rows were inserted. Each row comes back as
  // number|name|type.
  std::string table() {
    return sqlite3Cli(path_, "SELECT ioNumber, ioName, ioType FROM IO ORDER BY ioKey;");
  }
  // The bracket and blank that precede a message tie the match to its start. The end is left open,
  // so a test that needs the whole line adds the line break itself.
  bool logged(const std::string& text) const {
    return lib_.logText().find("] " + text) != std::string::npos;
  }

  TempLibrary lib_;
  std::string path_;
};

TEST_F(IODataSimulationTest, StatesFollowThePositionInLoadOrder) {
  load();
  IODataSimulation io;
  // Three of the six rows are inputs. The row of type 5 goes into neither collection.
  ASSERT_EQ(io.ios(IOTypes::DIGITAL_INPUT)->count(), 3);
  auto first = io.ios(IOTypes::DIGITAL_INPUT)->itemAs<IO>(1);
  EXPECT_EQ(first->number(), 3) << "input 1 is the first input row, numbered 3";
  EXPECT_EQ(first->name(), "Start") << "names are trimmed";
  for (int16_t n = 1; n <= 3; ++n)
    EXPECT_FALSE(io.getInputState(n)) << n;
  // The interface has no call that sets an input, so the test switches the point object itself,
  // and getInputState must see it.
  first->setState(true);
  EXPECT_TRUE(io.getInputState(1));
  EXPECT_FALSE(io.getInputState(2));

  EXPECT_FALSE(io.getOutputState(2));
  io.setOutputState(2, true);
  EXPECT_TRUE(io.getOutputState(2));
  EXPECT_FALSE(io.getOutputState(1));
  // Loading rebuilds the collections from the table, which stores no states, so what was switched
  // on before is lost.
  io.loadIOs();
  EXPECT_FALSE(io.getOutputState(2)) << "new point objects after a load";
  EXPECT_FALSE(io.getInputState(1));

  // Positions run from 1 to the number of outputs, here 2, so 0, 3 and -1 are the nearest values
  // outside.
  for (int16_t outside : {0, 3, -1}) {
    EXPECT_EQ(errorNumber([&] { io.setOutputState(outside, true); }),
              tavlo::ErrorNumber::SubscriptOutOfRange)
        << outside;
  }
  EXPECT_EQ(errorNumber([&] { io.getInputState(4); }), tavlo::ErrorNumber::SubscriptOutOfRange);
  // Both outputs are still off, so a refused position did not switch a neighbour instead.
  EXPECT_FALSE(io.getOutputState(1));
  EXPECT_FALSE(io.getOutputState(2));
}

TEST_F(IODataSimulationTest, CollectionsTypeNamesAndFlags) {
  load();
  IODataSimulation io;
  // Collections exist for the types 1 and 2; other types give null and no error.
  EXPECT_EQ(io.ios(3), nullptr);
  EXPECT_EQ(io.ios(0), nullptr);
  EXPECT_EQ(io.ios(IOTypes::DIGITAL_OUTPUT), io.ios(IOTypes::DIGITAL_OUTPUT)) << "live";
  // A point is stored under its ioKey as text. "Lamp" was the third row inserted, so the first
  // output has the key "3".
  EXPECT_EQ(io.ios(IOTypes::DIGITAL_OUTPUT)->keyAt(1), std::optional<std::string>("3"));
  EXPECT_EQ(io.ioTypeNames(), (std::array<std::string, 3>{"", "Digital Input", "Digital Output"}));
  EXPECT_TRUE(io.externalDeviceFound()) << "found even without an address";
  // The call is accepted but has no effect: the simulated module stays found.
  io.setExternalDeviceFound(false);
  EXPECT_TRUE(io.externalDeviceFound());
}

TEST_F(IODataSimulationTest, LabelsAreFoundExactly) {
  load();
  IODataSimulation io;
  // "Stop" is numbered 2 but is the third input row, and the position is what counts.
  EXPECT_EQ(io.getInputLabelIndex("Stop"), 3);
  EXPECT_EQ(io.getOutputLabelIndex("Horn"), 2);
  std::string description;
  EXPECT_EQ(errorNumber([&] { io.getOutputLabelIndex("horn"); }, &description), 11);
  EXPECT_EQ(description, "Output IO horn is not valid.");
  // Names are trimmed when loaded but the label asked for is not, so even the text exactly as the
  // table stores it is not found.
  EXPECT_EQ(errorNumber([&] { io.getInputLabelIndex(" Start "); }, &description), 11);
  EXPECT_EQ(description, "Input IO  Start  is not valid.");
  EXPECT_EQ(errorNumber([&] { io.getInputLabelIndex("Lamp"); }, &description), 11)
      << "an output's label is no input";
}

TEST_F(IODataSimulationTest, ModuleSettingsComeFromTheConfiguration) {
  struct Case {
    const char* ip;
    const char* inBlocks;
    const char* outBlocks;
    int error;
    const char* expectedIp;
    int16_t in;
    int16_t out;
  };
  // The address is trimmed and empty counts are read as 0. Fractions are rounded, a half going to
  // the even neighbour: 2.5 becomes 2 and 3.5 becomes 4. 70000 does not fit a 16-bit integer (at
  // most 32767) and overflows, while text that is no number is a type mismatch.
  const Case cases[] = {
      {"  10.0.0.5 ", "2", "3", 0, "10.0.0.5", 2, 3},
      {"", "", "", 0, "", 0, 0},
      {"x", "2.5", "3.5", 0, "x", 2, 4},  // halves to even
      {"", "x", "1", tavlo::ErrorNumber::TypeMismatch, "", 0, 0},
      {"", "1", "abc", tavlo::ErrorNumber::TypeMismatch, "", 0, 0},
      {"", "70000", "1", tavlo::ErrorNumber::Overflow, "", 0, 0},
  };
  // No points are needed, since just the module settings are looked at.
  load("");
  Configuration& config = *lib_.library().configuration();
  for (const Case& c : cases) {
    config.storeConfigValue("ioIP", c.ip);
    config.storeConfigValue("ioInBlocks", c.inBlocks);
    config.storeConfigValue("ioOutBlocks", c.outBlocks);
    // The error comes out of the constructor, so there is no object whose values could be
    // compared.
    if (c.error) {
      EXPECT_EQ(errorNumber([] { IODataSimulation io; }), c.error) << c.inBlocks << c.outBlocks;
      continue;
    }
    IODataSimulation io;
    EXPECT_EQ(io.ioIP(), c.expectedIp);
    EXPECT_EQ(io.ioInBlocks(), c.in);
    EXPECT_EQ(io.ioOutBlocks(), c.out);
  }
  // The last case left 70000 here, with which the next object could not be made.
  config.storeConfigValue("ioInBlocks", "1");
  IODataSimulation io;
  // Trimming belongs to reading the configuration and not to the setter, which keeps the text as
  // given.
  io.setIoIP(" 192.168.1.2 ");
  EXPECT_EQ(io.ioIP(), " 192.168.1.2 ") << "a written address keeps its blanks";
  io.setIoInBlocks(7);
  EXPECT_EQ(io.ioInBlocks(), 7);
}

TEST_F(IODataSimulationTest, SaveRewritesTheTableInCollectionOrder) {
  load();
  IODataSimulation io;
  io.ios(IOTypes::DIGITAL_OUTPUT)->itemAs<IO>(1)->setName("Lamp 1");
  auto added = IO::create();
  added->setNumber(4);
  added->setName("Valve");
  added->setIoType(IOTypes::DIGITAL_INPUT);
  // Added without a key, the point goes to the end of the inputs and so takes position 4.
  io.ios(IOTypes::DIGITAL_INPUT)->add(tavlo::Variant(added));
  io.saveIOs();
  // Inputs are written first, so "Valve" comes before "Lamp 1" although it was added last. The
  // object never held the type-5 row, so rewriting the table loses it.
  EXPECT_EQ(table(), "3|Start|1\n1|Door|1\n2|Stop|1\n4|Valve|1\n1|Lamp 1|2\n2|Horn|2\n")
      << "inputs then outputs; the type-5 row is gone";
  // Loading the saved table again must keep the added point at the position it had in memory.
  io.loadIOs();
  EXPECT_EQ(io.ios(IOTypes::DIGITAL_INPUT)->count(), 4);
  EXPECT_EQ(io.getInputLabelIndex("Valve"), 4);
}

TEST_F(IODataSimulationTest, KeysStartAgainAfterEverySave) {
  // The key counter near the 16-bit limit, as many saves of a long point list leave it.
  load(std::string(kPoints) + "UPDATE sqlite_sequence SET seq = 32760 WHERE name = 'IO';\n");
  // Five points are written by each save. Counting on from 32760, the first save would use the
  // keys 32761 to 32765 and the second 32766 to 32770, beyond the 16-bit limit of 32767 that a
  // load can read. Two saves are therefore needed to show that the counter is reset.
  IODataSimulation io;
  io.saveIOs();
  io.saveIOs();
  EXPECT_EQ(sqlite3Cli(path_, "SELECT ioKey FROM IO ORDER BY ioKey;"), "1\n2\n3\n4\n5\n");
  io.loadIOs();
  // All five points load again, which a key above the limit would have prevented.
  EXPECT_EQ(io.ios(IOTypes::DIGITAL_INPUT)->count(), 3);
  EXPECT_EQ(io.ios(IOTypes::DIGITAL_OUTPUT)->count(), 2);
}

TEST_F(IODataSimulationTest, AFailedSaveLeavesTheTableAsItWas) {
  load();
  IODataSimulation io;
  // An unsaved change, so that any part of a failed save left in the table would show in the dump.
  io.ios(IOTypes::DIGITAL_INPUT)->itemAs<IO>(1)->setName("Renamed");
  struct Case {
    const char* trigger;
    const char* description;
  };
  // The two ways an insert can fail. ABORT raises an error whose text reaches the log. IGNORE
  // skips the row without an error, so the save has to notice by itself that nothing was inserted.
  const Case cases[] = {
      {"SELECT RAISE(ABORT, 'third insert refused')", "third insert refused"},
      {"SELECT RAISE(IGNORE)", "IO not inserted correctly"},
  };
  for (const Case& c : cases) {
    // The save empties the table first, so a count of 2 is met at the third insert, after two new
    // rows have been written.
    sqlite3Cli(path_, std::string("CREATE TRIGGER refuse BEFORE INSERT ON IO "
                                  "WHEN (SELECT COUNT(*) FROM IO) = 2 BEGIN ") +
                          c.trigger + "; END;");
    // Dumped with the trigger in place, so that both dumps carry the same schema.
    const std::string before = sqlite3Cli(path_, ".dump IO");
    io.saveIOs();
    EXPECT_EQ(sqlite3Cli(path_, ".dump IO"), before) << c.description;
    // The search covers the whole log, and the two descriptions differ, so the line of the first
    // case cannot satisfy the second.
    EXPECT_TRUE(
        logged(std::string("Can't save the external IOs in the database.-->") + c.description))
        << c.description;
    // The next case creates a trigger of the same name, and the table must accept inserts again.
    sqlite3Cli(path_, "DROP TRIGGER refuse;");
  }
}

TEST_F(IODataSimulationTest, ARowThatCannotBeReadEndsTheLoadKeepingTheRowsBefore) {
  // Three rows that cannot be loaded: one without a name, one without a number, and one whose key
  // 40000 is above the 16-bit limit of 32767.
  const char* badRows[] = {
      "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (5, NULL, 1);\n",
      "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (NULL, 'NoNumber', 1);\n",
      "INSERT INTO IO (ioKey, ioNumber, ioName, ioType) VALUES (40000, 5, 'BigKey', 1);\n",
  };
  for (const char* bad : badRows) {
    // Each bad row gets its own library and settings file, so the log line found below belongs to
    // this row.
    TempLibrary lib;
    tavlo::testing::loadFreshSettings(
        lib, std::string("INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'A', 1);\n"
                         "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (1, 'B', 2);\n") +
                 bad + "INSERT INTO IO (ioNumber, ioName, ioType) VALUES (2, 'After', 1);\n");
    IODataSimulation io;
    // One input and not two: "A" was read before the bad row, and "After", which follows it, is
    // not reached. The constructor does not throw; the failure is logged.
    EXPECT_EQ(io.ios(IOTypes::DIGITAL_INPUT)->count(), 1) << bad;
    EXPECT_EQ(io.ios(IOTypes::DIGITAL_OUTPUT)->count(), 1) << bad;
    EXPECT_NE(lib.logText().find("] Can't load the external IOs from the database.-->"),
              std::string::npos)
        << bad;
  }
}

TEST_F(IODataSimulationTest, EndOfLifeIsLogged) {
  load();
  { IODataSimulation io; }
  // The line break in the text pins the end of the line as well, which logged() leaves open.
  EXPECT_TRUE(logged("Terminating ioData\r\n"));
}

TEST_F(IODataSimulationTest, MembersAreReachedByNameWithArgumentsByReference) {
  load();
  auto io = std::make_shared<IODataSimulation>();
  const tavlo::ClassInfo& info = io->classInfo();
  // A property that can be read and written has two entries, one for each direction, and is
  // therefore listed twice. ioTypeNames and ios can just be read and appear once. The order is
  // part of what is checked.
  const char* const memberNames[] = {"externalDeviceFound",
                                     "externalDeviceFound",
                                     "ioIP",
                                     "ioIP",
                                     "ioInBlocks",
                                     "ioInBlocks",
                                     "ioOutBlocks",
                                     "ioOutBlocks",
                                     "ioTypeNames",
                                     "ios",
                                     "getInputState",
                                     "getOutputState",
                                     "setOutputState",
                                     "getOutputLabelIndex",
                                     "getInputLabelIndex",
                                     "loadIOs",
                                     "saveIOs"};
  // A fatal check, because the loop below indexes the members by the length of this list.
  ASSERT_EQ(info.members().size(), std::size(memberNames));
  for (size_t i = 0; i < std::size(memberNames); ++i) {
    EXPECT_EQ(info.members()[i].name, memberNames[i]) << i;
    for (const auto& p : info.members()[i].params)
      EXPECT_TRUE(p.byRef) << memberNames[i];
  }

  // The spelling of the names differs in case from the table on purpose: members are found without
  // regard to case, unlike the labels of points.
  std::vector<tavlo::Variant> args = {tavlo::Variant(int16_t{2}), tavlo::Variant(true)};
  tavlo::invokeMember(*io, "SETOUTPUTSTATE", tavlo::MemberKind::Method, args);
  std::vector<tavlo::Variant> two = {tavlo::Variant(int16_t{2})};
  EXPECT_TRUE(tavlo::invokeMember(*io, "getoutputstate", tavlo::MemberKind::Method, two).toBool());
  std::vector<tavlo::Variant> label = {tavlo::Variant("Door")};
  EXPECT_EQ(
      tavlo::invokeMember(*io, "GetInputLabelIndex", tavlo::MemberKind::Method, label).toInteger(),
      2);
  std::vector<tavlo::Variant> type = {tavlo::Variant(int16_t{1})};
  // ios is a property with an argument, so it is reached with the Get kind and not as a method.
  auto inputs =
      tavlo::invokeMember(*io, "IOS", tavlo::MemberKind::Get, type).toObjectOf<tavlo::Collection>();
  ASSERT_NE(inputs, nullptr);
  auto point = inputs->itemAs<IO>(1);
  EXPECT_EQ(tavlo::getMember(*point, "NUMBER").toInteger(), 3);
  // The state is set by name on a point taken from the returned collection, and the object sees
  // it, so the collection is the live one and not a copy.
  tavlo::assignMember(*point, "State", tavlo::Variant(true));
  EXPECT_TRUE(io->getInputState(1));
  tavlo::assignMember(*point, "name", tavlo::Variant("Changed"));
  EXPECT_EQ(point->name(), "Changed");
  EXPECT_TRUE(tavlo::getMember(*io, "ExternalDeviceFound").toBool());
  tavlo::assignMember(*io, "ioip", tavlo::Variant("1.2.3.4"));
  EXPECT_EQ(io->ioIP(), "1.2.3.4");
  const tavlo::Variant names = tavlo::getMember(*io, "ioTypeNames");
  EXPECT_TRUE(names.isArray());

  // A point that comes from no table row starts switched off and with a fixed key of its own.
  auto fresh = IO::create();
  EXPECT_EQ(fresh->key(), -31913);
  EXPECT_FALSE(fresh->state());
  EXPECT_TRUE(fresh->classInfo().creatable());
}

}  // namespace
}  // namespace korrin
