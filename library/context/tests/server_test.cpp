// Tests of the entry object: which singletons its members hand out before and after the
// database bootstrap, and that every Server hands out the same ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "library/context/library.h"
#include "library/context/server.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/import/data_importer.h"
#include "library/import/excel.h"
#include "library/model/coordinates.h"
#include "library/model/measurement.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/calibration.h"
#include "library/settings/configuration.h"
#include "library/settings/settings_schema.h"
#include "platform/member_table.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::Variant;
using tavlo::testing::TempLibrary;

// The member names of the entry object in slot order, as late-bound callers read them.
const char* const kMembers[] = {"logger",
                                "Configuration",
                                "Calibration",
                                "Coordinates",
                                "Measurement",
                                "ProgramData",
                                "DataSets",
                                "SingleMotorProgram",
                                "User",
                                "IOData",
                                "Utils",
                                "Ethernet",
                                "DataImporter",
                                "Excel",
                                "Commands",
                                "DevCommands",
                                "Hmi",
                                "Vision",
                                "Serial",
                                "External",
                                "getLinearSlides"};

// What each member gives through late binding: the object, or null for an empty reference.
std::map<std::string, std::shared_ptr<tavlo::Dispatch>> handedOut(Server& server) {
  // The result is a map, so a test that indexes it with a name outside kMembers gets a new null
  // entry instead of a failure; names used with it must be spelled as in kMembers.
  std::map<std::string, std::shared_ptr<tavlo::Dispatch>> objects;
  // Each member is read by name through tavlo::getMember, the late-bound way, and not through the
  // typed C++ accessors, so the member table of Server is exercised along with the objects behind
  // it.
  for (const char* member : kMembers)
    objects[member] = tavlo::getMember(server, member).toObject();
  // Comparing two such maps compares shared pointers, so equal maps mean the very same objects and
  // not merely similar ones. The map also keeps the objects alive for as long as it exists.
  return objects;
}

// GoogleTest builds a new fixture for each test, so each one starts with its own TempLibrary,
// before any settings are loaded. A test that needs the configuration must call loadFreshSettings
// itself.
class ServerTest : public ::testing::Test {
 protected:
  Library& library() { return lib.library(); }
  TempLibrary lib;
};

// Checks the state before the bootstrap: 14 members give objects and the other 7 give null, which
// together account for the 21 names in kMembers.
TEST_F(ServerTest, MembersHandOutTheLibrarySingletonsInSlotOrder) {
  std::vector<std::string> names;
  for (const tavlo::MemberInfo& member : Server().classInfo().members())
    names.push_back(member.name);
  // Comparing whole vectors checks count, spelling and order together, so a member added to
  // Server, removed from it or moved within it needs the same change in kMembers.
  EXPECT_EQ(names, std::vector<std::string>(std::begin(kMembers), std::end(kMembers)));

  Server server;
  auto objects = handedOut(server);
  // These comparisons are by identity: the late-bound member must give the object that the library
  // itself holds in that place.
  EXPECT_EQ(objects["logger"], library().log());
  EXPECT_EQ(objects["Coordinates"], library().coordinates());
  EXPECT_EQ(objects["Measurement"], library().measurement());
  EXPECT_EQ(objects["User"], library().user());
  EXPECT_EQ(objects["Utils"], library().utils());
  EXPECT_EQ(objects["DataImporter"], library().dataImporter());
  EXPECT_EQ(objects["Excel"], library().excel());
  EXPECT_EQ(objects["getLinearSlides"], library().linearSlides());
  EXPECT_EQ(objects["Ethernet"], library().object(LibrarySlot::Ethernet));
  EXPECT_EQ(objects["Calibration"], library().object(LibrarySlot::Calibration));
  EXPECT_EQ(objects["SingleMotorProgram"], library().object(LibrarySlot::SingleMotorProgram));
  EXPECT_EQ(objects["Commands"], library().object(LibrarySlot::Commands));
  EXPECT_EQ(objects["ProgramData"], library().object(LibrarySlot::ProgramData));
  EXPECT_EQ(objects["DevCommands"], library().object(LibrarySlot::DevCommands));
  // The equalities above would also hold if both sides were null, so this loop separately requires
  // that the objects exist.
  for (const char* member : {"logger", "Coordinates", "Measurement", "User", "Utils", "Ethernet",
                             "DataImporter", "Excel", "getLinearSlides", "Calibration",
                             "SingleMotorProgram", "Commands", "ProgramData", "DevCommands"}) {
    EXPECT_NE(objects[member], nullptr) << member;
  }
  // Before the database bootstrap: empty references.
  for (const char* member :
       {"Configuration", "DataSets", "IOData", "Hmi", "Vision", "Serial", "External"}) {
    EXPECT_EQ(objects[member], nullptr) << member;
  }
}

// One Server is created before the bootstrap and read again after it. It must give the new objects
// without being recreated, so it cannot keep what it found at construction.
TEST_F(ServerTest, TheDatabaseBootstrapBringsTheConfiguration) {
  Server server;
  EXPECT_EQ(server.configuration(), nullptr);
  EXPECT_EQ(server.dataSets(), nullptr);
  // From here on the library has its configuration and datasets; the two null checks above must
  // stay ahead of this call.
  tavlo::testing::loadFreshSettings(lib);
  auto objects = handedOut(server);
  // A null here ends the test, since the equality that follows would prove nothing if the
  // library's own configuration were null too.
  ASSERT_NE(objects["Configuration"], nullptr);
  EXPECT_EQ(objects["Configuration"], library().configuration());
  ASSERT_NE(objects["DataSets"], nullptr);
  EXPECT_EQ(objects["DataSets"], library().dataSets());
  // The plant I/O of the bootstrap, the real external I/O module among it.
  const std::pair<const char*, LibrarySlot> plantIO[] = {{"Hmi", LibrarySlot::Hmi},
                                                         {"Vision", LibrarySlot::Vision},
                                                         {"Serial", LibrarySlot::Serial},
                                                         {"External", LibrarySlot::External},
                                                         {"IOData", LibrarySlot::IOData}};
  // The names are paired with their slots, so a member wired to the wrong slot fails with its own
  // name in the message.
  for (const auto& [member, slot] : plantIO) {
    ASSERT_NE(objects[member], nullptr) << member;
    EXPECT_EQ(objects[member], library().object(slot)) << member;
  }
  // The library's own server must give the same objects as the locally built one, for all of
  // kMembers.
  EXPECT_EQ(handedOut(*library().server()), objects);
}

// Servers are handles onto shared singletons: creating a second one brings no new objects, and
// destroying either one ends none of them.
TEST_F(ServerTest, EveryServerHandsOutTheSameSingletonsAndEndsNone) {
  auto first = std::make_shared<Server>();
  const auto before = handedOut(*first);
  {
    // The inner block ends the second Server before the first, so the checks after it run when one
    // Server has already been destroyed.
    Server second;
    EXPECT_EQ(handedOut(second), before);
  }
  // This was the only owner of the first Server, so it is destroyed here. The map in `before`
  // still holds the objects, which is why the next checks ask the library for them again.
  first.reset();
  EXPECT_EQ(handedOut(*library().server()), before);
  EXPECT_NE(library().dataImporter(), nullptr);
  EXPECT_NE(library().log(), nullptr);
}

TEST_F(ServerTest, ItsLifeIsLoggedForTheDeveloper) {
  std::vector<std::pair<std::string, int16_t>> logged;
  // The callback writes into `logged` by reference, so `logged` has to be declared before the
  // connection and outlive it.
  auto listening = library().log()->messagedLogged.connect(
      [&](const std::string& m, int16_t level) { logged.emplace_back(m, level); });
  { Server quiet; }
  // With the role the library starts with, neither the construction nor the destruction of a
  // Server reaches the listener.
  EXPECT_TRUE(logged.empty());
  // The role must change before the second Server is built, otherwise its first message would be
  // missed.
  library().user()->setUserRole(UserRoles::DEVELOPER);
  { Server heard; }
  // The whole list is compared, so the two messages must come in this order, at this level, and
  // with nothing else logged in between, the role change included.
  const std::vector<std::pair<std::string, int16_t>> expected = {
      {"Init of Server", LogLevel::DEVELOPER}, {"Terminating of Server", LogLevel::DEVELOPER}};
  EXPECT_EQ(logged, expected);
}

TEST_F(ServerTest, WithoutARunningLibraryEveryMemberIsEmpty) {
  // The library is shut down inside the test, so the fixture's own teardown later runs on a
  // library that has already ended.
  Library::shutdown();
  // Building a Server must work with no library running; its members then give null instead of
  // raising an error.
  Server server;
  for (const auto& [member, object] : handedOut(server))
    EXPECT_EQ(object, nullptr) << member;
}

}  // namespace
}  // namespace korrin
