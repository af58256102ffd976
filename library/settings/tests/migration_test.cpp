/*
 * Migrates settings databases of old versions inside a temporary library folder and checks what
 * the migration leaves behind. A test writes a file of a given version at `path`, opens it through
 * Database (init first, since Version and migrate work on the file it names), and calls migrate.
 * It then reads schema, rows and backup with sqlite3Cli, so the checks do not depend on the
 * Database object, and compares the schema with that of a newly built file. Log lines show which
 * steps ran. The clock of the library is fixed, which makes the backup names predictable.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/login/password_hash.h"
#include "library/settings/database.h"
#include "library/settings/settings_schema.h"
#include "library/settings/sql_connection.h"
#include "platform/automation_error.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;
using tavlo::testing::createSettingsFixture;
using tavlo::testing::normalizedSchema;
using tavlo::testing::SettingsFixture;
using tavlo::testing::sqlite3Cli;
using tavlo::testing::TempLibrary;

// GoogleTest makes a new object for each test, so the library folder, the log and the strings
// below start afresh and no test sees the files of another.
class MigrationTest : public ::testing::Test {
 protected:
  // 09:05 on 7 March 2009.
  TempLibrary lib{LibraryOptions{{}, [] { return QDateTime(QDate(2009, 3, 7), QTime(9, 5, 30)); }}};
  // This is the file that init("data.mdb") opens: the bare name is looked up in the data folder of
  // the library. It must stay below lib, because members are initialised in the order of their
  // declaration and this one calls lib.
  std::string path = lib.file("data/data.mdb");

  void SetUp() override {
    // SQLite creates a missing database file but not a missing folder, so the folder has to be
    // there before a fixture is written.
    fs::create_directories(lib.file("data"));
    lib.library().user()->setUserRole(UserRoles::DEVELOPER);
  }
  // Builds the reference file at the first call and reuses it after that. The check for the file
  // is needed because createSettingsDatabase throws when its target exists.
  std::string freshSchema() const {
    const std::string fresh = lib.file("fresh.mdb");
    if (!fs::exists(fresh)) createSettingsDatabase(fresh);
    return normalizedSchema(fresh);
  }
  // The answer has one line per row, columns parted by '|' and NULL printed as nothing, so
  // "7|Motor7||||Out7" holds three NULL or empty columns in a row.
  std::string query(const std::string& sql) const { return sqlite3Cli(path, sql + ";"); }
  // Matches a message up to the end of its line, so a longer message that merely begins with the
  // text does not count. Tests that know only the start of a message search logText themselves.
  bool logged(const std::string& line) const {
    return lib.logText().find("] " + line + "\r\n") != std::string::npos;
  }
  // A file's tables and rows as SQL text, without the passwords of table USER (the migration
  // stores those as hashes, in the backup too).
  std::string contentOf(const std::string& file) const {
    const std::string copy = lib.file("compared.mdb");
    // The copy has one fixed name, so that of an earlier call has to go first; removing a missing
    // file is no error. The passwords are cleared in the copy only, and the compared file keeps
    // its own.
    fs::remove(copy);
    sqlite3Cli(file, ".backup '" + copy + "'\n");
    sqlite3Cli(copy, "UPDATE USER SET password = NULL;");
    return sqlite3Cli(copy, ".dump\n");
  }
  // Migrates the fixture as the start does; returns migrate's result.
  bool migrateFixture(const SettingsFixture& f) {
    createSettingsFixture(path, f);
    // Read before migrate changes the file, as this text is what the backup is compared with
    // later.
    original = contentOf(path);
    Database db;
    db.init("data.mdb");
    EXPECT_EQ(db.Version(), f.version);
    const bool ok = db.migrate(db.Version(), kDatabaseVersion);
    // The path is copied out because db ends with this method.
    backup = db.lastBackupPath();
    return ok;
  }
  // Migrates the file at `path` as it stands.
  bool migrateFixtureInPlace() {
    Database db;
    db.init("data.mdb");
    const bool ok = db.migrate(db.Version(), kDatabaseVersion);
    backup = db.lastBackupPath();
    return ok;
  }
  // Set by migrateFixture only; it stays empty after migrateFixtureInPlace.
  std::string original;
  std::string backup;
};

TEST_F(MigrationTest, Version0BecomesAFreshSchemaWithItsData) {
  ASSERT_TRUE(migrateFixture({0}));
  EXPECT_EQ(normalizedSchema(path), freshSchema());
  EXPECT_EQ(query("SELECT keyValue FROM Config WHERE keyName = 'dbVersion'"), "12\n");
  // The name is built from year, month, day, hour and minute without leading zeros, and the 30
  // seconds of the fixed clock are left out: 09:05:30 on 7 March 2009 gives _2009_3_7_9_5.
  EXPECT_EQ(backup, path + "_2009_3_7_9_5");
  EXPECT_EQ(contentOf(backup), original) << "the backup is the file before the steps";
  // Every old path became linear; points numbered per path and per dataset in key order, with
  // speed, acceleration and mode reset and the new axes 0.
  EXPECT_EQ(query("SELECT pathKey, pathType FROM Path"), "1|1\n");
  EXPECT_EQ(query("SELECT nodeName, orderNumber, speed, acceleration, mode, p4, p7, p8 FROM Node "
                  "ORDER BY nodeKey"),
            "a|1|10|10|0|0|0|0\nb|2|10|10|0|0|0|0\nc|3|10|10|0|0|0|0\n"
            "free1|1|10|10|0|0|0|0\nfree2|2|10|10|0|0|0|0\n");
  // Two motor rows more, with the values the loader needs; the old slides keep their keys.
  EXPECT_EQ(query("SELECT motorKey, name, slideKey, in12, out6, out7, out10, kg, "
                  "positiveHomingOffset FROM Motor WHERE motorKey IN (1, 7, 8)"),
            "1|Axis1|1|in12-label|out6-label|Out7|Out10|100|0\n"
            "7|Motor7||||Out7|Out10|0|0\n8|Motor8||||Out7|Out10|0|0\n");
  // 34 rows with a highest key of 66 mean that keys were skipped: the keys of deleted rows are not
  // given again. The keys 35 to 66 are 32 in number, as many as the new catalogue has rows.
  EXPECT_EQ(query("SELECT count(*), min(slideKey), max(slideKey) FROM Slide"), "34|1|66\n");
  EXPECT_EQ(query("SELECT model, motorType FROM Slide WHERE slideKey IN (1, 35, 66)"),
            "DV10|1\nVD40|2\nOZ45|4\n");
  // One line per step: v = 0 stands for version_0 to version_1 and v = 11 for version_11 to
  // version_12.
  for (int v = 0; v < 12; ++v)
    EXPECT_TRUE(logged("    -- Migrating database from version_" + std::to_string(v) +
                       " to version_" + std::to_string(v + 1)))
        << v;
  EXPECT_TRUE(logged("Backing up the database from " + path + " to " + backup));
  EXPECT_TRUE(logged("Successfully created the Hmi table."));
  EXPECT_TRUE(logged("Column acceleration is not present in the table MOTOR") == false);
  EXPECT_TRUE(logged("Successfully dropped the column acceleration in table MOTOR"));
  // The five rows are a, b, c, free1 and free2. The -1 only marks them as not yet numbered; the
  // query above shows the final numbers.
  EXPECT_TRUE(logged("5 number of rows in NODE table got updated with orderNumber = -1"));
  // The message counts the rows of the one model it names, 15 for VD40, not the 32 of the four
  // codes together.
  EXPECT_TRUE(logged("32 number of rows in Slide table got deleted with model = VD40") == false);
  EXPECT_TRUE(logged("15 number of rows in Slide table got deleted with model = VD40"));
}

TEST_F(MigrationTest, Version5WithOrderlessPoints) {
  ASSERT_TRUE(migrateFixture({5}));
  EXPECT_EQ(normalizedSchema(path), freshSchema());
  // Points without order numbers are numbered in key order, per path and per dataset.
  EXPECT_EQ(query("SELECT pathKey, datasetKey, group_concat(orderNumber) FROM (SELECT * FROM "
                  "Node ORDER BY nodeKey) GROUP BY pathKey, datasetKey"),
            "0|1|1,2\n1|2|1,2,3\n2|2|1,2,3\n");
  EXPECT_FALSE(logged("    -- Migrating database from version_4 to version_5"));
  EXPECT_TRUE(logged("    -- Migrating database from version_5 to version_6"));
}

// Motors refer to slides by key, and the migration replaces the rows of four slide codes, which
// gives them new keys. A motor must follow its slide to the new row of equal model, pitch and
// stroke, or lose the reference when there is none.
TEST_F(MigrationTest, Version10RepointsMotorsToTheNewCatalogueRows) {
  ASSERT_TRUE(migrateFixture({10}));
  EXPECT_EQ(normalizedSchema(path), freshSchema());
  // Motor 2 had VD40 19.05/100 (key 9): it now has the new row of that slide.
  EXPECT_EQ(query("SELECT s.model, s.pitch, s.stroke, s.slideKey > 35 FROM Motor m JOIN Slide s "
                  "ON s.slideKey = m.slideKey WHERE m.motorKey = 2"),
            "VD40|19.05|100|1\n");
  // Motor 4 had a VD40 of a stroke the catalogue no longer holds: no slide, with a warning.
  EXPECT_EQ(query("SELECT slideKey IS NULL FROM Motor WHERE motorKey = 4"), "1\n");
  // Only the start of the message is checked, so logged, which compares up to the line end, is not
  // used.
  EXPECT_TRUE(lib.logText().find("] Motor Axis4 had the slide VD40 of pitch 10 and stroke 300") !=
              std::string::npos);
  // Motors on other slides keep them; every slideKey names a row.
  EXPECT_EQ(query("SELECT slideKey FROM Motor WHERE motorKey IN (1, 5)"), "1\n1\n");
  // Counts references that lead nowhere. Motor 4 has NULL by now and is left out by the first
  // condition.
  EXPECT_EQ(query("SELECT count(*) FROM Motor m WHERE m.slideKey IS NOT NULL AND NOT EXISTS "
                  "(SELECT 1 FROM Slide s WHERE s.slideKey = m.slideKey)"),
            "0\n");
  // The Slide table holds the 32 rows of the four codes once, in catalogue order.
  EXPECT_EQ(query("SELECT count(*) FROM Slide WHERE model IN ('VD40','VD60','OZ15','OZ45')"),
            "32\n");
  // The offset skips the two rows that stand before the catalogue, so these are its first three
  // entries, with strokes 50, 100 and 150.
  EXPECT_EQ(query("SELECT model, pitch, stroke FROM Slide ORDER BY slideKey LIMIT 3 OFFSET 2"),
            "VD40|10|50\nVD40|10|100\nVD40|10|150\n");
  // Speed, acceleration and mode of every point are reset.
  EXPECT_EQ(query("SELECT DISTINCT speed, acceleration, mode FROM Node"), "10|10|0\n");
}

TEST_F(MigrationTest, Version11AddsOnlyTheLastStep) {
  ASSERT_TRUE(migrateFixture({11}));
  EXPECT_EQ(normalizedSchema(path), freshSchema());
  // A speed of 20 differs from the 10 that the reset of older files writes, so an earlier step run
  // by mistake would show here.
  EXPECT_EQ(query("SELECT orderNumber, speed FROM Node WHERE nodeName = 'a'"), "3|20\n")
      << "the points keep their order and speed";
  EXPECT_EQ(query("SELECT count(*) FROM Motor"), "8\n");
  EXPECT_FALSE(logged("    -- Migrating database from version_10 to version_11"));
}

TEST_F(MigrationTest, ArcPathsGetPitchAndRotationsPoints) {
  // The second value of the fixture adds the arc path Arc1, which has pathKey 2.
  ASSERT_TRUE(migrateFixture({0, true}));
  EXPECT_EQ(query("SELECT nodeName, p1, orderNumber FROM Node WHERE pathKey = 2 ORDER BY nodeKey"),
            "start|0|1\ncenter|50|2\nend|100|3\npitch|0|4\nrotations|1|5\n");
  // A single line means that the two added points went into the dataset of the points already
  // there.
  EXPECT_EQ(query("SELECT DISTINCT datasetKey FROM Node WHERE pathKey = 2"), "2\n");
  EXPECT_EQ(query("SELECT pathType FROM Path ORDER BY pathKey"), "1\n2\n")
      << "an existing pathType column keeps its values";
  EXPECT_TRUE(logged("Adding 'pitch' point for Arc1"));
  EXPECT_TRUE(logged("Adding 'rotations' point for Arc1"));
}

// The first step needs the 'center' point of an arc path. Without it migrate logs the reason and
// the failed step, returns false and leaves version and schema as they were. The fixture is
// written directly, not with migrateFixture, since the row has to go between writing and
// migrating.
TEST_F(MigrationTest, ArcPathWithoutCenterStopsTheFirstStep) {
  createSettingsFixture(path, {0, true});
  sqlite3Cli(path, "DELETE FROM Node WHERE nodeName = 'center';");
  const std::string before = normalizedSchema(path);
  Database db;
  db.init("data.mdb");
  EXPECT_FALSE(db.migrate(0, 12));
  EXPECT_TRUE(
      logged("Can't load the points from the database.-->The arc path Arc1 has no "
             "'center' point."));
  EXPECT_TRUE(logged("Migration from version_0 to version_1 failed."));
  EXPECT_EQ(db.Version(), 0);
  EXPECT_EQ(normalizedSchema(path), before) << "the step is undone as a whole";
}

TEST_F(MigrationTest, FailedStepLeavesThePreviousVersionAndEachRunKeepsItsBackup) {
  createSettingsFixture(path, {9});
  // The trigger aborts the first insert into Slide, which makes the step from version 9 to 10 fail
  // while it fills the catalogue.
  sqlite3Cli(path,
             "CREATE TRIGGER refuse BEFORE INSERT ON Slide BEGIN SELECT RAISE(ABORT, 'no new "
             "slides'); END;");
  const std::string before = contentOf(path);
  {
    // The block ends this Database before the trigger is dropped, and the second run starts with a
    // new one.
    Database db;
    db.init("data.mdb");
    EXPECT_FALSE(db.migrate(9, 12));
    EXPECT_EQ(db.lastBackupPath(), path + "_2009_3_7_9_5");
    EXPECT_EQ(db.Version(), 9);
  }
  EXPECT_TRUE(logged("Migration from version_9 to version_10 failed."));
  EXPECT_TRUE(lib.logText().find("] Couldn't add the row in table SLIDE-->no new slides\r\n") !=
              std::string::npos);
  EXPECT_EQ(query("SELECT count(*) FROM Slide"), "2\n") << "no half-done catalogue";

  sqlite3Cli(path, "DROP TRIGGER refuse;");
  // The dump taken before the first run contains the trigger and this one does not, so the
  // comparisons below can tell the two backups apart.
  const std::string second = contentOf(path);
  Database db;
  db.init("data.mdb");
  EXPECT_TRUE(db.migrate(9, 12));
  EXPECT_EQ(db.lastBackupPath(), path + "_2009_3_7_9_5_2") << "the same minute: a new name";
  EXPECT_EQ(contentOf(path + "_2009_3_7_9_5"), before);
  EXPECT_EQ(contentOf(path + "_2009_3_7_9_5_2"), second);
  EXPECT_EQ(db.Version(), 12);
}

// Without its dbVersion row the file reads as version 0, although its tables are those of version
// 12. Running the old steps on it would damage current data, so migrate must return false without
// a backup.
TEST_F(MigrationTest, CurrentFileWhoseVersionReadsLowIsNotMigrated) {
  createSettingsDatabase(path);
  sqlite3Cli(path, "DELETE FROM Config WHERE keyName = 'dbVersion'; UPDATE Node SET speed = 5;");
  const std::string before = TempLibrary::readAll(path);
  Database db;
  db.init("data.mdb");
  ASSERT_EQ(db.Version(), 0);
  EXPECT_FALSE(db.migrate(0, 12));
  // Bytes are compared instead of rows, so that a write that leaves the rows equal would be
  // noticed too.
  EXPECT_EQ(TempLibrary::readAll(path), before);
  EXPECT_TRUE(db.lastBackupPath().empty());
  EXPECT_EQ(query("SELECT count(*) FROM Motor"), "8\n");
}

TEST_F(MigrationTest, NoBackupNoMigration) {
  // The file cannot be opened (it is missing), so no copy can be made: nothing runs.
  Database db;
  db.init("data.mdb");
  EXPECT_FALSE(db.migrate(db.Version(), 12));
  EXPECT_TRUE(logged("Error reading " + path + "-->The database file " + path + " does not exist."))
      << lib.logText();
  EXPECT_FALSE(logged("    -- Migrating database from version_0 to version_1"));
  // SQLite creates a missing file when it opens one with its default flags; neither init nor
  // migrate may leave one here.
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(MigrationTest, TheBackupIsNoMoreReadableThanTheFile) {
  for (const fs::perms mode : {fs::perms(0600), fs::perms(0640), fs::perms(0644)}) {
    // The trace prints the mode in decimal: 0600 reads 384, 0640 reads 416 and 0644 reads 420.
    SCOPED_TRACE(std::to_string(static_cast<int>(mode)));
    fs::remove(path);
    createSettingsFixture(path, {11});
    fs::permissions(path, mode);
    Database db;
    db.init("data.mdb");
    ASSERT_TRUE(db.migrate(11, 12));
    // The path is asked for instead of built, because the clock stands still and later rounds meet
    // the backups of earlier ones.
    EXPECT_EQ(fs::status(db.lastBackupPath()).permissions(), mode);
  }
}

TEST_F(MigrationTest, AWriteAheadLogIsBackedUpWithTheFile) {
  createSettingsFixture(path, {11});
  // The journal mode is stored in the file, so the connections opened later use the log as well.
  sqlite3Cli(path, "PRAGMA journal_mode = WAL;");
  // Rows that live only in the log: a connection that writes them and stays open, with the
  // automatic checkpoint off.
  auto writer = sql::Connection::open(path);
  writer->execute("PRAGMA wal_autocheckpoint = 0");
  writer->execute("INSERT INTO Dataset (datasetName) VALUES ('logged only')");
  // Makes sure that the log holds something. If the row had already reached data.mdb, a plain copy
  // of that file would pass the test as well.
  ASSERT_GT(fs::file_size(path + "-wal"), 0u);
  {
    Database db;
    db.init("data.mdb");
    ASSERT_TRUE(db.migrate(11, 12));
    backup = db.lastBackupPath();
  }
  EXPECT_EQ(sqlite3Cli(backup, "SELECT count(*) FROM Dataset WHERE datasetName = 'logged only';"),
            "1\n");
  EXPECT_EQ(sqlite3Cli(backup, "PRAGMA integrity_check;"), "ok\n");
}

TEST_F(MigrationTest, NoPasswordStaysInTheClearInTheFileOrItsBackup) {
  createSettingsFixture(path, {2});
  sqlite3Cli(path,
             "INSERT INTO USER (name, password, role) VALUES ('anna', '  Plain-Secret-4711  ', 1);"
             "INSERT INTO USER (name, password, role) VALUES ('kept', NULL, 2);");
  // Proves that a search of the raw bytes finds the password before the migration; otherwise its
  // absence afterwards would mean nothing.
  ASSERT_NE(TempLibrary::readAll(path).find("Plain-Secret-4711"), std::string::npos);
  ASSERT_TRUE(migrateFixtureInPlace());
  for (const std::string& file : {path, backup}) {
    SCOPED_TRACE(file);
    // The raw bytes include free pages and remains of old rows, which a SELECT would not show.
    EXPECT_EQ(TempLibrary::readAll(file).find("Plain-Secret-4711"), std::string::npos);
    const std::string anna = sqlite3Cli(file, "SELECT password FROM USER WHERE name = 'anna';");
    ASSERT_FALSE(anna.empty());
    // Drops the line end that sqlite3 prints after the value.
    const std::string hash = anna.substr(0, anna.size() - 1);
    EXPECT_TRUE(isPasswordHash(hash)) << hash;
    // The login drops the blanks around a stored password; so does its hash.
    EXPECT_TRUE(verifyPassword(hash, "Plain-Secret-4711"));
    EXPECT_EQ(sqlite3Cli(file, "SELECT password IS NULL FROM USER WHERE name = 'kept';"), "1\n");
  }
  // Each file kept its other rows; the one of the fixture ('x') is a hash too.
  EXPECT_EQ(sqlite3Cli(path, "SELECT count(*) FROM USER WHERE password LIKE '$argon2id$%';"),
            "2\n");
  // The two are 'anna' and the 'x' of the fixture; 'kept' has no password, stays NULL and is not
  // counted.
  EXPECT_TRUE(logged("2 passwords of table USER stored in the clear are stored as hashes now in " +
                     path + "."));
}

// No step starts at version -1, and that is thrown to the caller, unlike a failed step, which
// returns false. Hmi is dropped so that the file lacks a table of version 12, since a complete
// file is turned down with false before that.
TEST_F(MigrationTest, UnknownStepReachesTheCaller) {
  createSettingsDatabase(path);
  sqlite3Cli(path,
             "UPDATE Config SET keyValue = '-1' WHERE keyName = 'dbVersion';"
             "DROP TABLE Hmi;");
  Database db;
  db.init("data.mdb");
  EXPECT_THROW(db.migrate(-1, 12), tavlo::AutomationError);
}

}  // namespace
}  // namespace korrin
