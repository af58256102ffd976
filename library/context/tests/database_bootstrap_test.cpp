// Tests of the database bootstrap on real settings files (the library's fresh-file builder, the
// sqlite3 shell): the version check and migration, the pitch ratios, the plant I/O chosen by
// "softwareMotors", the hidden hosts, a second bootstrap, and the files it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "library/context/library.h"
#include "library/context/server.h"
#include "library/datasets/data_sets.h"
#include "library/motion/linear_slides.h"
#include "library/script/io_data_module.h"
#include "library/script/io_data_simulation.h"
#include "library/settings/configuration.h"
#include "library/settings/database.h"
#include "library/settings/settings_schema.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;
using tavlo::testing::TempLibrary;

// An object that a recording factory makes in place of a class the library does not have yet.
class Made final : public tavlo::Dispatch {
 public:
  // The slot name is kept in the object, so a test that gets it back from the library can tell
  // which factory made it.
  explicit Made(std::string slot) : slot(std::move(slot)) {}
  const std::string slot;
  const tavlo::ClassInfo& classInfo() const override {
    static const tavlo::ClassInfo info("Made");
    return info;
  }
};

// Records which slots the library asks for and which host load steps run, in order.
struct Recorder {
  // Slot names and the hosts' "host.step" entries share this one list, so a single comparison also
  // checks the order between the two kinds.
  std::vector<std::string> calls;

  void recordSlot(LibraryParts& parts, LibrarySlot slot) {
    parts.fill(slot, [this, slot](const LibraryParts&) {
      calls.emplace_back(slotName(slot));
      return std::make_shared<Made>(std::string(slotName(slot)));
    });
  }
  // Both external I/O slots are filled although a bootstrap asks for just one of them. A full run
  // therefore leaves five entries, and the fifth tells which of the two was chosen.
  void recordPlantIO(LibraryParts& parts) {
    for (LibrarySlot slot :
         {LibrarySlot::Hmi, LibrarySlot::Vision, LibrarySlot::Serial, LibrarySlot::External,
          LibrarySlot::IOData, LibrarySlot::IODataSimulation})
      recordSlot(parts, slot);
  }
  // Two steps for each of three hosts give six entries, such as "frmInvisible1.first". With a
  // single step the order within a host could not be seen.
  void recordHosts(LibraryParts& parts) {
    for (HiddenHostSlot host : {HiddenHostSlot::frmInvisible1, HiddenHostSlot::frmInvisible2,
                                HiddenHostSlot::frmInvisible})
      for (const char* step : {"first", "second"})
        parts.addLoadStep(host, step, [this, host, step](HiddenHost&) {
          calls.push_back(std::string(hiddenHostName(host)) + "." + step);
        });
  }
};

// Gives each test its own library in a temporary folder, with helpers to run a bootstrap and to
// look at its log and backups. The tests build files by full path, while the bootstrap takes a
// bare name and looks for it in the data folder.
class DatabaseBootstrapTest : public ::testing::Test {
 protected:
  // Must stay declared before path, whose initializer already asks it for the folder.
  TempLibrary lib;
  std::string path = lib.file("data/data.mdb");
  // The tests write their settings files straight into the data folder, so it has to exist before
  // the first one is built.
  void SetUp() override { fs::create_directories(lib.file("data")); }
  // Asked for anew on each call: record() restarts the library, which makes new slides, and a kept
  // reference would still mean the old ones.
  LinearSlides& slides() { return *lib.library().linearSlides(); }
  // Matches a whole message, from the "] " that ends the line's prefix to the line break. "Loading
  // data.mdb" alone is thus not found in "Loading data.mdb database.". It tells that a message is
  // there, not where it stands among others.
  bool logged(const std::string& line) const {
    return lib.logText().find("] " + line + "\r\n") != std::string::npos;
  }
  // Counts the files whose name continues after "data.mdb" with an underscore, so the settings
  // file itself is left out. The comparison adds 1 for a match and 0 otherwise.
  size_t backups() const {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(lib.file("data")))
      n += entry.path().filename().string().starts_with("data.mdb_");
    return n;
  }
  // The error number and description of the bootstrap (0 when it succeeds).
  std::pair<int, std::string> bootstrap(
      const std::string& file,
      ExternalIOChoice externalIO = ExternalIOChoice::FollowVirtualMotors) {
    // Turns just the library's automation errors into a result to compare. Another kind of
    // exception passes through and fails the test.
    try {
      slides().databaseRelatedInit(file, externalIO);
      return {0, ""};
    } catch (const tavlo::AutomationError& e) {
      return {e.number(), e.description()};
    }
  }
  // Starts the library again with the plant I/O recorded, and the hosts' load steps.
  void record(bool hosts) {
    // Call this before the bootstrap under test: the restart begins a new library with no database
    // loaded. With hosts false the hosts keep the load steps they are registered with.
    LibraryOptions options;
    options.parts = [this, hosts](LibraryParts& parts) {
      recorder.recordPlantIO(parts);
      if (hosts) recorder.recordHosts(parts);
    };
    lib.restart(options);
  }
  Recorder recorder;
};

// The blanks around the name do not keep the file from being found, yet the messages repeat the
// name as it was given. That is why the expected lines have two spaces on each side of it.
TEST_F(DatabaseBootstrapTest, CurrentFileLoadsWithoutMigration) {
  createSettingsDatabase(path);
  slides().databaseRelatedInit(" data.mdb ");
  ASSERT_NE(lib.library().database(), nullptr);
  EXPECT_EQ(lib.library().database()->Version(), 12);
  EXPECT_TRUE(logged("Loading  data.mdb  database."));
  EXPECT_TRUE(logged("Database  data.mdb  loaded successfully."));
  // A file already at version 12 must be left alone: no migration message and no backup copy
  // beside it.
  EXPECT_EQ(lib.logText().find("Migrating"), std::string::npos);
  EXPECT_EQ(backups(), 0u);
  // "softwareMotors" "0" of a fresh file: the real external I/O module.
  EXPECT_NE(std::dynamic_pointer_cast<IOData>(Server().ioData()), nullptr);
}

// Builds a current file and raises its version to 13, one above what the library knows. Such a
// file cannot be migrated down, so the bootstrap has to end with an error.
TEST_F(DatabaseBootstrapTest, NewerFileIsRefused) {
  createSettingsDatabase(path);
  tavlo::testing::sqlite3Cli(path,
                             "UPDATE Config SET keyValue = '13' WHERE keyName = 'dbVersion';");
  EXPECT_EQ(bootstrap("data.mdb"), std::make_pair(9, std::string("Incompatible database. []")));
  // The message has a line break of its own, and logged() finds it because the expected text has
  // the same "\r\n" at that place.
  EXPECT_TRUE(
      logged("You are trying to run an old application with a new database version_13"
             "\r\nPlease reinstall the latest application and try again. Exiting..."));
  EXPECT_FALSE(logged("Database data.mdb loaded successfully."));
  // Nothing of the refused file stays loaded: the next attempt starts clean.
  EXPECT_EQ(lib.library().database(), nullptr);
  // Nothing was loaded before the refused file, so the state to return to is an empty one. With an
  // earlier database loaded, that one would have to be back instead.
  EXPECT_EQ(lib.library().configuration(), nullptr);
}

// Takes a version 9 file through the migration within the bootstrap. The setting is written while
// the file still has its old version, so that write must work without a migration.
TEST_F(DatabaseBootstrapTest, OlderFileIsMigratedFirst) {
  tavlo::testing::createSettingsFixture(path, {9});
  // The login writes the number of simulated motors into the chosen file before loading it.
  slides().preInitializeConfigSet("data.mdb", "softwareMotors", "0");
  slides().databaseRelatedInit("data.mdb");
  EXPECT_TRUE(
      logged("Database version_9 is incompatible with the current database version. "
             "Migrating to new database version_12 ..."));
  EXPECT_TRUE(logged("Migrating database from version_9 to version_12"));
  EXPECT_TRUE(
      logged("Database migration succeeded. Old database has been backed up. Loading "
             "the application..."));
  // The version comes from the database object now loaded, which shows that the migrated file is
  // the one in use. The single backup is the copy of the old one.
  EXPECT_EQ(lib.library().database()->Version(), 12);
  EXPECT_EQ(backups(), 1u);
}

// The trigger aborts each update of Config, so the migration cannot record a new version. That one
// backup exists all the same shows it was made before the failing step, and it must survive the
// failure.
TEST_F(DatabaseBootstrapTest, AFailedMigrationFailsTheBootstrapAndKeepsTheBackup) {
  tavlo::testing::createSettingsFixture(path, {9});
  // Every write of the version fails, so the first step does.
  tavlo::testing::sqlite3Cli(path,
                             "CREATE TRIGGER refuse BEFORE UPDATE ON Config "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  EXPECT_EQ(bootstrap("data.mdb"), std::make_pair(9, std::string("Database migration failed. []")));
  EXPECT_TRUE(logged("Database migration failed. Exiting..."));
  EXPECT_FALSE(logged("Database data.mdb loaded successfully."));
  EXPECT_EQ(backups(), 1u);
  EXPECT_EQ(lib.library().configuration(), nullptr);
}

// The name stands for a file of the data folder; whatever fails to open ends the bootstrap at
// once: no version read, no migration, no file made, no singleton replaced.
TEST_F(DatabaseBootstrapTest, AFileThatCannotBeOpenedFailsAtOnceAndReplacesNothing) {
  // A good bootstrap comes first, so there are real objects whose identity can be compared after
  // each refusal. Without it, null would equal null and prove nothing.
  createSettingsDatabase(path);
  slides().databaseRelatedInit("data.mdb");
  const Library& library = lib.library();
  const auto database = library.database();
  const auto configuration = library.configuration();
  const auto dataSets = library.dataSets();
  // Real settings files where the refused names would lead.
  fs::create_directories(lib.file("data/sub"));
  createSettingsDatabase(lib.file("data.mdb"));
  createSettingsDatabase(lib.file("data/sub/data.mdb"));
  std::ofstream(lib.file("data/notes.mdb")) << "these are notes, not a database\n";
  // Compared again at the end: an unchanged time shows that "../data.mdb" did not lead to a write
  // into the program folder's file.
  const auto programFolderBefore = fs::last_write_time(lib.file("data.mdb"));

  struct Case {
    std::string name;
    std::string reason;  // a part of the description
  };
  // The first two names have an allowed form and fail on the file itself, one missing and one of
  // the wrong content. The other four are refused for their form: empty, or holding a separator of
  // either kind.
  const Case cases[] = {
      {"gone.mdb", "does not exist"},
      {"notes.mdb", "is not a settings database"},
      {"", "is not the name of a file in the data folder"},
      {"../data.mdb", "is not the name of a file in the data folder"},
      {"sub/data.mdb", "is not the name of a file in the data folder"},
      {"a\\b.mdb", "is not the name of a file in the data folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the log so that each case sees its own lines. The success message of the first
    // bootstrap would otherwise break the check for "loaded successfully" below.
    fs::resize_file(lib.file("logs/logs.txt"), 0);
    const auto [number, description] = bootstrap(c.name);
    EXPECT_EQ(number, 9);
    EXPECT_TRUE(description.starts_with("The database " + c.name + " cannot be opened. ["))
        << description;
    EXPECT_NE(description.find(c.reason), std::string::npos) << description;
    const std::string text = lib.logText();
    // Database.init's own line first, then nothing of the version or the migration.
    EXPECT_NE(text.find("] Got error while initializng database -->"), std::string::npos) << text;
    // Without its first letter the word matches both "Migrating" and "migration".
    EXPECT_EQ(text.find("igrat"), std::string::npos) << text;
    EXPECT_EQ(text.find("loaded successfully"), std::string::npos) << text;
    EXPECT_EQ(library.database(), database);
    EXPECT_EQ(library.configuration(), configuration);
    EXPECT_EQ(library.dataSets(), dataSets);
  }
  // SQLite by default creates a missing file when it opens one, so a refused name could leave an
  // empty file behind. The name with a backslash is checked too, since some systems take it as a
  // plain file name.
  EXPECT_FALSE(fs::exists(lib.file("data/gone.mdb")));
  EXPECT_FALSE(fs::exists(lib.file("data/a\\b.mdb")));
  EXPECT_EQ(fs::last_write_time(lib.file("data.mdb")), programFolderBefore);
  EXPECT_EQ(backups(), 0u);
  // The file the library holds is still in use.
  EXPECT_EQ(library.database()->Version(), 12);
}

// The login dialog's reads and writes of one setting share the name check, as their failures
// are handled: the read gives the empty text, the write is logged.
TEST_F(DatabaseBootstrapTest, SettingsOfAnotherFileLeaveTheLibrarysConnectionOnItsFile) {
  // Both files are complete settings files, but "port" is added to the other one alone. An answer
  // of "COM7" can then have come from no other place.
  createSettingsDatabase(path);
  const std::string other = lib.file("data/other.mdb");
  createSettingsDatabase(other);
  tavlo::testing::sqlite3Cli(other,
                             "INSERT INTO Config (keyName, keyValue) VALUES ('port', 'COM7');");
  slides().databaseRelatedInit("data.mdb");
  const std::shared_ptr<Database> own = lib.library().database();

  EXPECT_EQ(slides().preInitializeConfigGet("other.mdb", "port"), "COM7");
  slides().preInitializeConfigSet("other.mdb", "port", "COM8");
  // Reads the file with the sqlite3 shell instead of the library, so the check does not depend on
  // the connection under test. The shell ends its output with a line break.
  EXPECT_EQ(
      tavlo::testing::sqlite3Cli(other, "SELECT keyValue FROM Config WHERE keyName = 'port';"),
      "COM8\n");
  EXPECT_EQ(tavlo::testing::sqlite3Cli(path, "SELECT count(*) FROM Config WHERE keyName = 'port';"),
            "0\n");
  EXPECT_EQ(lib.library().database(), own);
  // A connection left on the other file would answer "COM8" here; the library's own file has no
  // such key and gives the empty text.
  EXPECT_EQ(own->preInitializeConfigGet("port"), "") << "still on its own file";
}

// The refused name leads to a real settings file that does hold a dbVersion. The empty answer
// therefore comes from the name check and not from a missing file or key.
TEST_F(DatabaseBootstrapTest, SettingsBeforeTheBootstrapRefuseNamesOutsideTheDataFolder) {
  createSettingsDatabase(lib.file("outside.mdb"));
  EXPECT_EQ(slides().preInitializeConfigGet("../outside.mdb", "dbVersion"), "");
  slides().preInitializeConfigSet("../outside.mdb", "port", "COM9");
  EXPECT_EQ(tavlo::testing::sqlite3Cli(lib.file("outside.mdb"),
                                       "SELECT count(*) FROM Config WHERE keyName = 'port';"),
            "0\n");
  EXPECT_NE(lib.logText().find("Can't save the configuration data in the database."),
            std::string::npos);
}

// An axis's ratio is its slide's pitch divided by that of motor 1. The fresh file's motor 1 has a
// pitch of 10, so 5 gives 0.5 and 20 gives 2, while axis 1 against itself gives 1.
TEST_F(DatabaseBootstrapTest, PitchRatiosFromTheSlidesOfMotorsOneToThree) {
  createSettingsDatabase(path);
  tavlo::testing::sqlite3Cli(
      path,
      "INSERT INTO Slide (slideKey, model, pitch, stroke, maxSpeed, maxAcceleration, motorType) "
      "VALUES (40, 'DV5', 5, 100, 10, 10, 1), (41, 'DV20', 20, 100, 10, 10, 1);"
      "UPDATE Motor SET slideKey = 40 WHERE motorKey = 2;"
      "UPDATE Motor SET slideKey = 41 WHERE motorKey = 3;");
  slides().databaseRelatedInit("data.mdb");
  ASSERT_NE(lib.library().configuration(), nullptr);
  EXPECT_EQ(slides().getPitchRatio(1), 1);
  EXPECT_EQ(slides().getPitchRatio(2), 0.5);
  EXPECT_EQ(slides().getPitchRatio(3), 2);

  // A file whose motor 1 has no slide measures every axis like axis 1, whatever was loaded
  // before.
  const std::string other = lib.file("data/other.mdb");
  // The first file left 0.5 and 2 for axes 2 and 3. Finding 1 for all three shows that a new
  // bootstrap does not carry old ratios over.
  createSettingsDatabase(other);
  tavlo::testing::sqlite3Cli(other, "UPDATE Motor SET slideKey = NULL WHERE motorKey = 1;");
  slides().databaseRelatedInit("other.mdb");
  for (int16_t axis = 1; axis <= 3; ++axis)
    EXPECT_EQ(slides().getPitchRatio(axis), 1) << axis;
  EXPECT_TRUE(logged("Motor 1 has no slide. Its pitch ratio is 1."));
}

// A missing slide on motor 2 affects that axis alone: axis 3 is still worked out from its own
// slide, 19.05 / 10 = 1.905. The bootstrap logs the gap and goes on to succeed.
TEST_F(DatabaseBootstrapTest, AMotorWithoutASlideKeepsRatioOne) {
  createSettingsDatabase(path);
  tavlo::testing::sqlite3Cli(path,
                             "UPDATE Motor SET slideKey = NULL WHERE motorKey = 2;"
                             "UPDATE Motor SET slideKey = 6 WHERE motorKey = 3;");
  slides().databaseRelatedInit("data.mdb");
  EXPECT_EQ(slides().getPitchRatio(2), 1);
  EXPECT_EQ(slides().getPitchRatio(3), 1.905);
  EXPECT_TRUE(logged("Motor 2 has no slide. Its pitch ratio is 1."));
  EXPECT_TRUE(logged("Database data.mdb loaded successfully."));
}

// Runs two bootstraps for each value, first with the real I/O demanded and then with the choice
// left to the setting. The recorder has to be in place before the file is loaded, as record()
// restarts the library.
TEST_F(DatabaseBootstrapTest, SoftwareMotorsChooseTheExternalIO) {
  record(false);
  createSettingsDatabase(path);
  struct Case {
    const char* value;
    const char* slot;  // null: the conversion fails
    int error;
  };
  // Zero and negative values give the real module, positive ones the simulated one, and blanks
  // around a number do no harm. Text that is no number is a type mismatch, error 13; 70000 does
  // not fit a 16-bit integer, which is an overflow, error 6.
  const Case cases[] = {{"0", "IOData", 0},
                        {"-1", "IOData", 0},
                        {"2", "IODataSimulation", 0},
                        {" 3 ", "IODataSimulation", 0},
                        {"", nullptr, 13},
                        {"x", nullptr, 13},
                        {"70000", nullptr, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    tavlo::testing::sqlite3Cli(path, std::string("UPDATE Config SET keyValue = '") + c.value +
                                         "' WHERE keyName = 'softwareMotors';");
    // A caller that drives the real motors gets the real external I/O whatever the value holds.
    recorder.calls.clear();
    // Succeeds even for "x" and "70000", which shows that the setting cannot fail the bootstrap on
    // this path. It also leaves a complete set of plant I/O for the failing cases to compare with.
    EXPECT_EQ(bootstrap("data.mdb", ExternalIOChoice::Real).first, 0);
    ASSERT_EQ(recorder.calls.size(), 5u);
    EXPECT_EQ(recorder.calls.back(), "IOData");

    recorder.calls.clear();
    // The bootstrap just done logged its success, which would be mistaken for that of the next
    // one.
    fs::resize_file(lib.file("logs/logs.txt"), 0);
    // Holding the old objects keeps them alive, so a new object cannot appear at the same address
    // and pass for the old one.
    const auto hmiBefore = Server().hmi();
    const auto ioBefore = Server().ioData();
    EXPECT_EQ(bootstrap("data.mdb").first, c.error);
    if (c.slot) {
      ASSERT_EQ(recorder.calls.size(), 5u);
      EXPECT_EQ(recorder.calls.back(), c.slot);
      auto made = std::dynamic_pointer_cast<Made>(Server().ioData());
      ASSERT_NE(made, nullptr);
      EXPECT_EQ(made->slot, c.slot);
    } else {
      // The setting is converted after the first four objects are made, so a bad value stops the
      // run before either external I/O factory is asked.
      EXPECT_EQ(recorder.calls, (std::vector<std::string>{"Hmi", "Vision", "Serial", "External"}));
      EXPECT_TRUE(logged("Loading data.mdb database."));
      EXPECT_FALSE(logged("Database data.mdb loaded successfully."));
      // The plant I/O made before the failure is dropped: that of the last bootstrap stays.
      EXPECT_EQ(Server().hmi(), hmiBefore);
      EXPECT_EQ(Server().ioData(), ioBefore);
      // Guards the comparison above: two null pointers would be equal as well.
      ASSERT_NE(ioBefore, nullptr);
    }
  }
}

// Uses the library's registered factories, without the recorder, to show that the choice ends in
// the real simulation class. The entry object must hand out that same instance, and the simulated
// device counts as found with no hardware there.
TEST_F(DatabaseBootstrapTest, SimulatedMotorsBringTheSimulatedExternalIO) {
  tavlo::testing::loadFreshSettings(
      lib, "UPDATE Config SET keyValue = '2' WHERE keyName = 'softwareMotors';");
  const auto io = std::dynamic_pointer_cast<IODataSimulation>(Server().ioData());
  ASSERT_NE(io, nullptr);
  EXPECT_EQ(tavlo::getMember(*lib.library().server(), "IOData").toObject(), io);
  EXPECT_TRUE(io->externalDeviceFound());
}

// The hosts' steps follow the plant I/O, so a step can rely on those objects being made. The
// second bootstrap must renew what depends on the database and leave alone what the start routine
// made.
TEST_F(DatabaseBootstrapTest, HostsLoadOnceAndASecondBootstrapReplacesTheDatabaseObjects) {
  record(true);
  createSettingsDatabase(path);
  slides().databaseRelatedInit("data.mdb");
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"Hmi", "Vision", "Serial", "External", "IOData",
                                      "frmInvisible1.first", "frmInvisible1.second",
                                      "frmInvisible2.first", "frmInvisible2.second",
                                      "frmInvisible.first", "frmInvisible.second"}));
  const Library& library = lib.library();
  for (HiddenHostSlot host :
       {HiddenHostSlot::frmInvisible1, HiddenHostSlot::frmInvisible2, HiddenHostSlot::frmInvisible})
    EXPECT_TRUE(library.hiddenHost(host)->isLoaded());
  // The map owns the old objects through the second bootstrap, so a differing pointer truly means
  // a new object.
  std::map<std::string, std::shared_ptr<tavlo::Dispatch>> before;
  Server server;
  for (const char* member :
       {"Configuration", "DataSets", "Hmi", "Vision", "Serial", "External", "IOData"})
    before[member] = tavlo::getMember(server, member).toObject();
  const auto coordinates = library.coordinates();

  createSettingsDatabase(lib.file("data/other.mdb"));
  // The other file asks for simulated motors, so the second bootstrap also shows that the I/O
  // choice follows the file now being loaded.
  tavlo::testing::sqlite3Cli(lib.file("data/other.mdb"),
                             "UPDATE Config SET keyValue = '4' WHERE keyName = 'softwareMotors';");
  recorder.calls.clear();
  slides().databaseRelatedInit("other.mdb");
  EXPECT_EQ(recorder.calls,
            (std::vector<std::string>{"Hmi", "Vision", "Serial", "External", "IODataSimulation"}))
      << "no host loads again";
  // Each object must be both present and new; a bootstrap that merely dropped the old ones would
  // fail the null check.
  for (const auto& [member, old] : before) {
    const auto now = tavlo::getMember(server, member).toObject();
    EXPECT_NE(now, nullptr) << member;
    EXPECT_NE(now, old) << member;
  }
  EXPECT_EQ(library.database()->fileName(), "other.mdb");
  EXPECT_EQ(library.coordinates(), coordinates) << "the start routine's singletons stay";
}

}  // namespace
}  // namespace korrin
