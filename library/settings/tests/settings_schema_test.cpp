/*
 * Checks the builder of new settings databases and the thin layer over SQLite that it rests on.
 * The first tests build a file and read it with sqlite3Cli, or test it with hasVersion12Tables.
 * The later ones use such a file to try typed reads, bound parameters and nested transactions
 * through sql::Connection. Every test has a temporary folder of its own.
 */
#include "library/settings/settings_schema.h"

#include <gtest/gtest.h>

#include "library/settings/sql_connection.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_folder.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::sqlite3Cli;
using tavlo::testing::TempFolder;

TEST(SettingsSchemaTest, FreshFileHoldsWhatAStartNeeds) {
  TempFolder folder;
  const std::string path = folder.file("data.mdb");
  createSettingsDatabase(path);
  // sqlite3 sorts the names down the columns and pads them, so a table added to the schema changes
  // this whole text.
  EXPECT_EQ(sqlite3Cli(path, ".tables"),
            "Config      Hmi         Motor       Path        Slide     \n"
            "Dataset     IO          Node        Simulation  USER      \n");
  EXPECT_EQ(sqlite3Cli(path, "SELECT keyName, keyValue FROM Config ORDER BY configKey;"),
            "dbVersion|12\nunit|2\nsoftwareMotors|0\n");
  EXPECT_EQ(sqlite3Cli(path, "SELECT datasetKey, datasetName FROM Dataset;"), "1|Global\n");
  EXPECT_EQ(sqlite3Cli(path, "SELECT count(*) FROM USER;"), "0\n") << "no login accounts";
  // Eight rows with keys from 1 to 8 leave no gap, so each motor number has its row.
  EXPECT_EQ(sqlite3Cli(path, "SELECT count(*), min(motorKey), max(motorKey) FROM Motor;"),
            "8|1|8\n");
  EXPECT_EQ(sqlite3Cli(path, "SELECT name FROM Motor WHERE motorKey >= 7;"), "Motor7\nMotor8\n");
  EXPECT_EQ(sqlite3Cli(path,
                       "SELECT slideKey, model, pitch, stroke, maxSpeed, maxAcceleration, "
                       "motorType FROM Slide WHERE slideKey IN (1, 6, 30, 31, 32);"),
            "1|VD40|10|50|80|900|2\n6|VD40|19.05|50|165|900|2\n30|VD60|38.1|250|510|900|2\n"
            "31|OZ15|0.2|360|150|72000|4\n32|OZ45|0.2|360|180|72000|4\n");
  // Keys the database gives are never given twice.
  sqlite3Cli(path,
             "INSERT INTO Node (nodeName, datasetKey) VALUES ('x', 1); DELETE FROM Node; "
             "INSERT INTO Node (nodeName, datasetKey) VALUES ('y', 1);");
  // The deleted row had key 1, so the next one gets 2 and not 1 again. The other columns were not
  // given in the insert and show their defaults, among them -1 for a point without an order
  // number.
  EXPECT_EQ(sqlite3Cli(path, "SELECT nodeKey, p8, orderNumber, speed, pathKey FROM Node;"),
            "2|0|-1|10|0\n");
  // Text compares without regard to letter case inside statements.
  EXPECT_EQ(sqlite3Cli(path, "SELECT count(*) FROM Config WHERE keyName = 'DBVERSION';"), "1\n");
  // The loaders' lookups are indexed.
  EXPECT_NE(sqlite3Cli(path,
                       "EXPLAIN QUERY PLAN SELECT * FROM Node WHERE datasetKey = 1 AND "
                       "pathKey = 0 ORDER BY orderNumber;")
                .find("NodeByDatasetPath"),
            std::string::npos);
}

TEST(SettingsSchemaTest, BuilderNeverOverwritesAFile) {
  TempFolder folder;
  // The target is not even a database: the builder must refuse because the file exists, whatever
  // it holds.
  const std::string path = folder.write("data.mdb", "keep me");
  EXPECT_THROW(createSettingsDatabase(path), sql::SqlError);
  EXPECT_EQ(tavlo::testing::TempLibrary::readAll(path), "keep me");
  // An empty database is no settings database of version 12.
  sqlite3Cli(folder.file("check.mdb"), "CREATE TABLE Config (keyName TEXT);");
  {
    auto connection = sql::Connection::open(folder.file("check.mdb"));
    EXPECT_FALSE(hasVersion12Tables(*connection));
  }
  createSettingsDatabase(folder.file("full.mdb"));
  auto connection = sql::Connection::open(folder.file("full.mdb"));
  EXPECT_TRUE(hasVersion12Tables(*connection));
}

TEST(SettingsSchemaTest, TypedReadsTellNullFromEmpty) {
  TempFolder folder;
  createSettingsDatabase(folder.file("t.mdb"));
  auto connection = sql::Connection::open(folder.file("t.mdb"));
  // One row with a column for each case: NULL, empty text, a number within blanks, a half, a whole
  // number and text that is no number.
  auto row = connection->prepare("SELECT NULL, '', ' 12 ', 2.5, 3, 'abc'");
  ASSERT_TRUE(row.step());
  EXPECT_EQ(row.text(0), std::nullopt);
  EXPECT_EQ(row.text(1), std::optional<std::string>(""));
  // Text counts as a number when only blanks surround it; 'abc' below throws instead of reading as
  // 0.
  EXPECT_EQ(row.number(2), std::optional<double>(12));
  EXPECT_EQ(row.integer(3), std::optional<int64_t>(2)) << "halves to the even neighbour";
  EXPECT_EQ(row.integer(4), std::optional<int64_t>(3));
  EXPECT_THROW(row.number(5), sql::SqlError);
  // A number beyond the 64-bit range is a bad value like any other, never a wrapped one.
  auto wide = connection->prepare(
      "SELECT 1e300, '1e300', -9.3e18, 9223372036854775808.0, 9.2e18, -9223372036854775808");
  ASSERT_TRUE(wide.step());
  // The range ends at 2^63 - 1, so 9223372036854775808.0, which is 2^63, is just outside, and
  // -9.3e18 lies below the lower end of about -9.22e18. The text '1e300' is held to the same range
  // as the number.
  for (int column : {0, 1, 2, 3})
    EXPECT_THROW(wide.integer(column), sql::SqlError) << column;
  EXPECT_EQ(wide.integer(4), std::optional<int64_t>(9200000000000000000));
  // The lowest value is still inside the range and must not be refused with its neighbours.
  EXPECT_EQ(wide.integer(5), std::optional<int64_t>(INT64_MIN));
  // Parameters only, so a value never changes what a statement does.
  auto insert = connection->prepare("INSERT INTO Config (keyName, keyValue) VALUES (?1, ?2)");
  // run returns the number of changed rows. The whole text, quote and semicolon included, becomes
  // one keyName.
  EXPECT_EQ(insert.bindAll("x'); DROP TABLE Node; --", "v").run(), 1);
  // A new file has three Config rows, so the fourth key is next.
  EXPECT_EQ(connection->lastInsertKey(), 4);
  // The query would fail if the table were gone; a new file has no points, hence 0.
  EXPECT_EQ(sqlite3Cli(folder.file("t.mdb"), "SELECT count(*) FROM Node;"), "0\n");
}

TEST(SettingsSchemaTest, TransactionsRollBackUnlessCommitted) {
  TempFolder folder;
  createSettingsDatabase(folder.file("t.mdb"));
  auto connection = sql::Connection::open(folder.file("t.mdb"));
  {
    // The outer transaction is committed and the inner one is not, so only the deletion of slide 1
    // may last.
    sql::Transaction outer(*connection);
    connection->execute("DELETE FROM Slide WHERE slideKey = 1");
    {
      sql::Transaction inner(*connection);
      connection->execute("DELETE FROM Slide WHERE slideKey = 2");
    }  // rolled back to its savepoint
    outer.commit();
  }
  {
    // Ends without a commit, which must bring all the deleted slides back.
    sql::Transaction dropped(*connection);
    connection->execute("DELETE FROM Slide");
  }
  // Of the 32 slides only number 1 is gone, which leaves 31 with 2 as the lowest key.
  EXPECT_EQ(sqlite3Cli(folder.file("t.mdb"), "SELECT count(*), min(slideKey) FROM Slide;"),
            "31|2\n");
}

}  // namespace
}  // namespace korrin
