/*
 * Starts the library from a settings file on disk and checks how the file's version decides what
 * happens. Each test prepares data/data.mdb in a temporary library, changes it through the SQLite
 * command line where needed, and then calls databaseRelatedInit(), so changes must come before
 * that call. A version 12 file loads directly, an older one is migrated with a backup, and a newer
 * or missing one raises error 9. The last tests follow the loaded data into the slides' pitch
 * ratios.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "library/settings/database.h"
#include "library/settings/settings_schema.h"
#include "platform/automation_error.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;
using tavlo::testing::TempLibrary;

class DatabaseBootstrapTest : public ::testing::Test {
 protected:
  TempLibrary lib;
  // Initialised from lib, so it has to be declared after it.
  std::string path = lib.file("data/data.mdb");
  void SetUp() override { fs::create_directories(lib.file("data")); }
  bool logged(const std::string& line) const {
    return lib.logText().find("] " + line + "\r\n") != std::string::npos;
  }
  size_t backups() const {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(lib.file("data")))
      n += entry.path().filename().string().starts_with("data.mdb_");
    return n;
  }
};

TEST_F(DatabaseBootstrapTest, CurrentFileLoadsWithoutMigration) {
  createSettingsDatabase(path);
  // The spaces around the name do not stop the file from being found, while the log lines keep the
  // name as it was passed.
  lib.library().linearSlides()->databaseRelatedInit(" data.mdb ");
  ASSERT_NE(lib.library().database(), nullptr);
  EXPECT_EQ(lib.library().database()->Version(), 12);
  EXPECT_TRUE(logged("Loading  data.mdb  database."));
  EXPECT_TRUE(logged("Database  data.mdb  loaded successfully."));
  EXPECT_EQ(lib.logText().find("Migrating"), std::string::npos);
  EXPECT_EQ(backups(), 0u);
}

TEST_F(DatabaseBootstrapTest, NewerFileIsRefused) {
  createSettingsDatabase(path);
  // 13 is one above the version the library expects.
  tavlo::testing::sqlite3Cli(path,
                             "UPDATE Config SET keyValue = '13' WHERE keyName = 'dbVersion';");
  try {
    lib.library().linearSlides()->databaseRelatedInit("data.mdb");
    // Reached when the call does not throw, so a silent success fails the test.
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), 9);
    EXPECT_EQ(e.description(), "Incompatible database. []");
  }
  EXPECT_TRUE(
      logged("You are trying to run an old application with a new database version_13"
             "\r\nPlease reinstall the latest application and try again. Exiting..."));
  EXPECT_FALSE(logged("Database data.mdb loaded successfully."));
}

TEST_F(DatabaseBootstrapTest, OlderFileIsMigratedFirst) {
  tavlo::testing::createSettingsFixture(path, {9});
  lib.library().linearSlides()->databaseRelatedInit("data.mdb");
  EXPECT_TRUE(
      logged("Database version_9 is incompatible with the current database version. "
             "Migrating to new database version_12 ..."));
  EXPECT_TRUE(logged("Migrating database from version_9 to version_12"));
  EXPECT_TRUE(
      logged("Database migration succeeded. Old database has been backed up. Loading "
             "the application..."));
  EXPECT_EQ(lib.library().database()->Version(), 12);
  // The backup count separates a migration from a plain load, which leaves no copy.
  EXPECT_EQ(backups(), 1u);
}

TEST_F(DatabaseBootstrapTest, MissingFileFailsTheStart) {
  try {
    lib.library().linearSlides()->databaseRelatedInit("gone.mdb");
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), 9);
    EXPECT_EQ(e.description(), "Database migration failed. []");
  }
  EXPECT_TRUE(logged("Database migration failed. Exiting..."));
  // SQLite by default creates a file that it is asked to open and cannot find, so the test makes
  // sure that the failed start left none behind.
  EXPECT_FALSE(fs::exists(lib.file("data/gone.mdb")));
}

TEST_F(DatabaseBootstrapTest, PitchRatiosFromTheSlidesOfMotorsOneToThree) {
  createSettingsDatabase(path);
  tavlo::testing::sqlite3Cli(
      path,
      "INSERT INTO Slide (slideKey, model, pitch, stroke, maxSpeed, maxAcceleration, motorType) "
      "VALUES (40, 'DV5', 5, 100, 10, 10, 1), (41, 'DV20', 20, 100, 10, 10, 1);"
      "UPDATE Motor SET slideKey = 40 WHERE motorKey = 2;"
      "UPDATE Motor SET slideKey = 41 WHERE motorKey = 3;");
  lib.library().linearSlides()->databaseRelatedInit("data.mdb");
  ASSERT_NE(lib.library().configuration(), nullptr);
  const LinearSlides& slides = *lib.library().linearSlides();
  EXPECT_EQ(slides.getPitchRatio(1), 1);
  // The ratio is the slide's pitch divided by 10: 5 gives 0.5 and 20 gives 2. Motor 1 keeps the
  // slide it has in the new database, with ratio 1.
  EXPECT_EQ(slides.getPitchRatio(2), 0.5);
  EXPECT_EQ(slides.getPitchRatio(3), 2);
}

TEST_F(DatabaseBootstrapTest, AMotorWithoutASlideKeepsRatioOne) {
  createSettingsDatabase(path);
  // Motor 3 gets a slide while motor 2 has none, which shows that the missing slide does not keep
  // the later motor from being read.
  tavlo::testing::sqlite3Cli(path,
                             "UPDATE Motor SET slideKey = NULL WHERE motorKey = 2;"
                             "UPDATE Motor SET slideKey = 6 WHERE motorKey = 3;");
  lib.library().linearSlides()->databaseRelatedInit("data.mdb");
  const LinearSlides& slides = *lib.library().linearSlides();
  EXPECT_EQ(slides.getPitchRatio(2), 1);
  EXPECT_EQ(slides.getPitchRatio(3), 1.905);
  EXPECT_TRUE(logged("Motor 2 has no slide. Its pitch ratio is 1."));
  EXPECT_TRUE(logged("Database data.mdb loaded successfully."));
}

}  // namespace
}  // namespace korrin
