// Commands' script values on a real settings file: persisted in the Config table (read back with
// the sqlite3 shell), found again by the next run of the library on the same file, and a write
// that the database refuses.
#include <gtest/gtest.h>

#include <string>

#include "library/foundation/log.h"
#include "library/script/tests/commands_library.h"
#include "testsupport/sqlite_cli.h"

namespace korrin {
namespace {

using tavlo::testing::sqlite3Cli;

class CommandsValuesTest : public ::testing::Test {
 protected:
  // The next run of the library on the same program folder and settings file.
  void restartLibrary() {
    lib_.temp().restart();
    lib_.library().linearSlides()->databaseRelatedInit("data.mdb");
    lib_.log().listenTo(lib_.library());
    lib_.log().clear();
  }
  std::string configRows() {
    return sqlite3Cli(lib_.settingsFile(),
                      "SELECT keyName || '=' || keyValue FROM Config "
                      "WHERE keyName LIKE 'tavlo.mmp.%' ORDER BY keyName;");
  }

  testing::CommandsLibrary lib_;
};

TEST_F(CommandsValuesTest, PersistedValuesSurviveARestartOfTheLibrary) {
  lib_.commands().SaveValue("Count", "12", true);
  lib_.commands().SaveValue("Empty", "", true);
  lib_.commands().SaveValue("Fleeting", "x", false);
  EXPECT_EQ(configRows(), "tavlo.mmp.Count=12\ntavlo.mmp.Empty=\n");

  restartLibrary();
  Commands& commands = lib_.commands();
  EXPECT_EQ(commands.GetValue("count"), "12");
  // Kept in memory once found: a row removed behind the library's back does not matter.
  sqlite3Cli(lib_.settingsFile(), "DELETE FROM Config WHERE keyName = 'tavlo.mmp.Count';");
  EXPECT_EQ(commands.GetValue("COUNT"), "12");
  // A persisted empty value reads as missing; a value kept only in memory is gone.
  EXPECT_EQ(commands.GetValue("Empty"), "");
  EXPECT_EQ(commands.GetValue("Fleeting"), "");
  EXPECT_EQ(lib_.log().at(LogLevel::WARNING),
            (std::vector<std::string>{"Can't find value for key -> Empty",
                                      "Can't find value for key -> Fleeting"}));
}

TEST_F(CommandsValuesTest, AWriteTheDatabaseRefusesIsLoggedByTheConfigurationOnly) {
  sqlite3Cli(lib_.settingsFile(),
             "CREATE TRIGGER refuseScriptValues BEFORE INSERT ON Config "
             "WHEN NEW.keyName LIKE 'tavlo.mmp.%' BEGIN SELECT RAISE(ABORT, 'refused'); END;"
             "CREATE TRIGGER refuseScriptValueChanges BEFORE UPDATE ON Config "
             "WHEN NEW.keyName LIKE 'tavlo.mmp.%' BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  lib_.log().clear();
  EXPECT_EQ(
      lib_.call("SaveValue", {tavlo::Variant("Count"), tavlo::Variant("9"), tavlo::Variant(true)}),
      "")
      << "no error reaches the script";
  ASSERT_EQ(lib_.log().lines().size(), 1u);
  EXPECT_EQ(lib_.log().lines()[0].level, LogLevel::Error);
  EXPECT_TRUE(lib_.log().lines()[0].text.starts_with(
      "Can't save the configuration data in the database.-->"))
      << lib_.log().lines()[0].text;
  EXPECT_EQ(lib_.commands().GetValue("count"), "9") << "still found in memory";
  EXPECT_EQ(configRows(), "");
}

}  // namespace
}  // namespace korrin
