/*
 * Runs Database against real files in the data folder of a temporary library and checks the
 * results through the log and the sqlite3 command line. Tests put a file in place first, then call
 * init() with its bare name; opening trouble is not thrown but logged, and leaves Connection()
 * null. The preInitializeConfig calls read and write Config rows straight in the file, also
 * through LinearSlides, which needs no Database set up beforehand.
 */
#include "library/settings/database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "library/settings/settings_schema.h"
#include "library/settings/sql_connection.h"
#include "platform/member_table.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;
using tavlo::testing::sqlite3Cli;
using tavlo::testing::TempLibrary;

class DatabaseTest : public ::testing::Test {
 protected:
  TempLibrary lib;
  std::string data(const std::string& name) const { return lib.file("data/" + name); }
  // A fresh version-12 file in the data folder.
  std::string fresh(const std::string& name = "data.mdb") const {
    fs::create_directories(lib.file("data"));
    createSettingsDatabase(data(name));
    return data(name);
  }
  // Asks for the whole message, from the end of the line's prefix to its line break, so extra text
  // at either end fails the test. loggedPart() accepts a fragment.
  bool logged(const std::string& line) const {
    return lib.logText().find("] " + line + "\r\n") != std::string::npos;
  }
  bool loggedPart(const std::string& part) const {
    return lib.logText().find(part) != std::string::npos;
  }
};

TEST_F(DatabaseTest, MissingFileIsLoggedAndNeverCreated) {
  fs::create_directories(lib.file("data"));
  Database db;
  db.init("missing.mdb");
  // SQLite's plain open call creates a missing file, so its absence after init() shows that the
  // failed open left nothing behind.
  EXPECT_FALSE(fs::exists(data("missing.mdb")));
  EXPECT_TRUE(logged("Got error while initializng database -->The database file " +
                     data("missing.mdb") + " does not exist."))
      << lib.logText();
  EXPECT_EQ(db.Version(), 0);
  EXPECT_EQ(db.Connection(), nullptr);
  EXPECT_TRUE(loggedPart("] Got error while getting database connection-->"));
}

TEST_F(DatabaseTest, FileOfAnotherKindGetsAClearError) {
  // The text lacks SQLite's file header. SQLite does not look at the header until the first read,
  // so without a check while opening, the error would come later and not name the file.
  lib.folder().write("data/notes.mdb", "Standard Jet DB, but not really\n");
  Database db;
  db.init("notes.mdb");
  EXPECT_EQ(db.Connection(), nullptr);
  EXPECT_TRUE(loggedPart("] Got error while initializng database -->The file " + data("notes.mdb") +
                         " is not a settings database"))
      << lib.logText();
}

TEST_F(DatabaseTest, ReadOnlyFileIsMadeWritable) {
  const std::string path = fresh();
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  Database db;
  db.init("data.mdb");
  EXPECT_TRUE(logged("The file " + path + " is read only. Making it writable...")) << lib.logText();
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // 0444 plus the owner's 0200 makes 0644; the write further down shows that the new bit is in
  // effect.
  EXPECT_EQ(info.st_mode & 0777, 0644u) << "only the owner's write bit is added";
  EXPECT_EQ(db.Version(), 12);
  db.preInitializeConfigSet("written", "yes");
  EXPECT_EQ(sqlite3Cli(path, "SELECT keyValue FROM Config WHERE keyName = 'written';"), "yes\n");
}

TEST_F(DatabaseTest, VersionOfTheStoredText) {
  const std::string path = fresh();
  struct Case {
    const char* sql;
    int16_t version;
  };
  // Leading blanks are skipped and 6.5 gives 6. Text that is no number and a missing row both give
  // 0 instead of an error. 99999 does not fit 16 bits and is held at the largest value, 32767.
  const Case cases[] = {
      {"UPDATE Config SET keyValue = '12' WHERE keyName = 'dbVersion'", 12},
      {"UPDATE Config SET keyValue = ' 7' WHERE keyName = 'dbVersion'", 7},
      {"UPDATE Config SET keyValue = '6.5' WHERE keyName = 'dbVersion'", 6},
      {"UPDATE Config SET keyValue = 'abc' WHERE keyName = 'dbVersion'", 0},
      {"UPDATE Config SET keyValue = '99999' WHERE keyName = 'dbVersion'", 32767},
      {"DELETE FROM Config WHERE keyName = 'dbVersion'", 0},
  };
  // The cases share one file and build on each other: the DELETE has to come last, because an
  // UPDATE after it would find no row to change. A new Database per case keeps an earlier version
  // from answering.
  for (const Case& c : cases) {
    sqlite3Cli(path, std::string(c.sql) + ";");
    Database db;
    db.init("data.mdb");
    EXPECT_EQ(db.Version(), c.version) << c.sql;
  }
}

TEST_F(DatabaseTest, RowsWithoutAKeyNameDoNotHideTheVersion) {
  const std::string path = fresh();
  // Rows before the version row, one without a name and one without a value.
  sqlite3Cli(path,
             "DELETE FROM Config; INSERT INTO Config (keyName, keyValue) VALUES (NULL, 'x'), "
             "('empty', NULL), ('dbVersion', '12');");
  Database db;
  db.init("data.mdb");
  EXPECT_EQ(db.Version(), 12);
  // The row is there but its value is NULL, which reads as an empty text, the same answer as for
  // an absent key.
  EXPECT_EQ(db.preInitializeConfigGet("empty"), "");
  EXPECT_FALSE(loggedPart("Can't load the configuration data"));
}

TEST_F(DatabaseTest, DroppedConnectionIsOpenedAgain) {
  fresh();
  Database db;
  db.init("data.mdb");
  const auto first = db.Connection();
  ASSERT_NE(first, nullptr);
  // The Database still holds this connection but isOpen() is now false, which makes the next
  // Connection() call open another one.
  first->close();  // dropped under the library's feet
  const auto second = db.Connection();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->isOpen());
  EXPECT_TRUE(logged("Connection is not open. Trying to open a new connection..."));
  EXPECT_EQ(db.Connection(), second) << "an open connection is handed out as it is";
  db.closeConnection();
  // After closeConnection() the file is not opened again on demand, unlike after a dropped
  // connection.
  EXPECT_EQ(db.Connection(), nullptr);
}

TEST_F(DatabaseTest, ConfigReadIsExactWriteIgnoresLetterCase) {
  const std::string path = fresh();
  sqlite3Cli(path, "INSERT INTO Config (keyName, keyValue) VALUES ('port', 'COM1');");
  Database db;
  db.init("data.mdb");
  EXPECT_EQ(db.preInitializeConfigGet("port"), "COM1");
  EXPECT_EQ(db.preInitializeConfigGet("Port"), "");
  // The read misses 'port' when asked for Port, but the write finds it and updates it, so the row
  // keeps its spelling. LIKE ignores letter case as well and would show a second row if one had
  // been inserted.
  db.preInitializeConfigSet("Port", "COM3");
  EXPECT_EQ(sqlite3Cli(path, "SELECT keyName, keyValue FROM Config WHERE keyName LIKE 'port';"),
            "port|COM3\n");
  db.preInitializeConfigSet("new key", "it's \"quoted\"");
  EXPECT_EQ(sqlite3Cli(path, "SELECT count(*) FROM Config WHERE keyName = 'new key';"), "1\n");
  EXPECT_EQ(db.preInitializeConfigGet("new key"), "it's \"quoted\"");
}

TEST_F(DatabaseTest, TwoRowsOfOneKeyAreBothUpdatedAndNoThirdIsAdded) {
  const std::string path = fresh();
  sqlite3Cli(path, "INSERT INTO Config (keyName, keyValue) VALUES ('port', 'a'), ('PORT', 'b');");
  Database db;
  db.init("data.mdb");
  db.preInitializeConfigSet("Port", "COM2");
  db.preInitializeConfigSet("Port", "COM4");
  EXPECT_EQ(sqlite3Cli(path, "SELECT keyValue FROM Config WHERE keyName = 'port' ORDER BY 1;"),
            "COM4\nCOM4\n");
  EXPECT_TRUE(loggedPart("] The configuration key Port is stored in 2 rows"));
}

TEST_F(DatabaseTest, AWriteThatAddsNoRowIsAnError) {
  const std::string path = fresh();
  // The database swallows every new Config row.
  sqlite3Cli(path,
             "CREATE TRIGGER swallow BEFORE INSERT ON Config BEGIN SELECT RAISE(IGNORE); END;");
  Database db;
  db.init("data.mdb");
  // RAISE(IGNORE) skips the insert without an SQLite error, so the statement seems to succeed.
  // That nothing was stored shows in the count of changed rows, which is 0.
  db.preInitializeConfigSet("lost", "1");
  EXPECT_TRUE(
      logged("Can't save the configuration data in the database.-->Config status not "
             "stored correctly"))
      << lib.logText();
  EXPECT_EQ(db.preInitializeConfigGet("lost"), "");
}

TEST_F(DatabaseTest, ShortLivedReadsAndWritesOfTheLoginDialog) {
  const std::string path = fresh("plant.mdb");
  LinearSlides& slides = *lib.library().linearSlides();
  EXPECT_EQ(slides.preInitializeConfigGet("plant.mdb", "unit"), "2");
  slides.preInitializeConfigSet("plant.mdb", "lastUser", "op");
  EXPECT_EQ(sqlite3Cli(path, "SELECT keyValue FROM Config WHERE keyName = 'lastUser';"), "op\n");
  // A missing file gives an empty text here, not an exception.
  EXPECT_EQ(slides.preInitializeConfigGet("absent.mdb", "unit"), "");
  EXPECT_EQ(lib.library().database(), nullptr) << "the library's own database is not touched";
}

TEST_F(DatabaseTest, MembersByName) {
  fresh();
  auto db = std::make_shared<Database>();
  db->init("data.mdb");
  EXPECT_EQ(tavlo::getMember(*db, "version").toInteger(), 12);
  // The apostrophe comes back doubled, the way SQL writes one inside a quoted text.
  std::vector<tavlo::Variant> args{tavlo::Variant("it's")};
  EXPECT_EQ(
      tavlo::invokeMember(*db, "filterSingleQuote", tavlo::MemberKind::Method, args).toString(),
      "it''s");
}

}  // namespace
}  // namespace korrin
