// Database: the migration of older settings files to schema version 12. Every step runs in one
// transaction with the new "dbVersion", so a failed step leaves the file at the version before
// it; whether a column or table exists is read from the schema itself.

#include <QDateTime>
#include <cmath>
#include <map>
#include <tuple>

#include "library/foundation/error_codes.h"
#include "library/foundation/file_errors.h"
#include "library/foundation/library_links.h"
#include "library/foundation/unused_file_name.h"
#include "library/settings/database.h"
#include "library/settings/settings_links.h"
#include "library/settings/settings_schema.h"
#include "library/settings/sql_connection.h"
#include "platform/automation_error.h"
#include "platform/text_case.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

void logFailure(const std::string& message) {
  logMessage(message, LogSource::DATABASE_SOURCE, kUnknownCode, LogLevel::Error);
}

// SQL takes no bound parameters for table and column names, so they are quoted here and joined
// into the statement text. A double quote inside the name is not doubled, so a name passed in must
// not hold one.
std::string quoted(const std::string& name) {
  return "\"" + name + "\"";
}

std::string numberText(double value) {
  return tavlo::doubleToText(value);
}

// A value given as text, bound as a number: whole numbers within the 64-bit range as integers,
// others as they are.
void bindNumber(sql::Statement& statement, int index, const std::string& value) {
  double number = 0;
  // An infinite or NaN result is refused like unreadable text. The exception is caught by the
  // schema helper that asked for the binding, which logs it and returns false.
  if (!tavlo::parseNumber(value, number) || !std::isfinite(number))
    throw sql::SqlError(0, "The value " + value + " is not a number");
  const std::optional<int64_t> whole = tavlo::toInt64(number);
  // Comparing the whole number back with the parsed one keeps fractions: "10" is bound as the
  // integer 10, while "2.5" equals no whole number and is bound as the floating-point 2.5.
  if (whole && static_cast<double>(*whole) == number)
    statement.bind(index, *whole);
  else
    statement.bind(index, number);
}

QDateTime localNow() {
  return libraryNow();
}

// Stores every password of table USER that is still in the clear (a database may hold them so) as
// its hash, as the login does for one account at a time: the blanks at both ends dropped, as the
// login drops them when it compares. Freed space in the file is overwritten (secure_delete), and
// a write-ahead log is emptied afterwards, so that the clear texts stay nowhere in the file's
// bytes. Returns how many were replaced; throws on failure (the transaction is rolled back).
int hashClearPasswords(sql::Connection& connection) {
  if (!connection
           .prepare("SELECT 1 FROM pragma_table_info('USER') WHERE name = 'password' "
                    "COLLATE NOCASE")
           .step())
    return 0;
  std::vector<std::pair<int64_t, std::string>> clear;
  {
    auto rows = connection.prepare("SELECT rowid, password FROM USER WHERE password IS NOT NULL");
    while (rows.step()) {
      std::string password = *rows.text(1);
      if (!isStoredPasswordHash(password))
        clear.emplace_back(*rows.integer(0), std::move(password));
    }
  }
  if (clear.empty()) return 0;

  // The connection's own setting is remembered because secure_delete stays in force on a
  // connection until it is changed. Both the normal path and the failure path put it back when it
  // was off.
  auto secureDelete = connection.prepare("PRAGMA secure_delete");
  const bool wasSecure = secureDelete.step() && secureDelete.integer(0).value_or(0) != 0;
  // This has to be on before the updates run, because SQLite overwrites old content only while the
  // setting is active; switching it on later would not clean space freed earlier.
  connection.execute("PRAGMA secure_delete = ON");
  try {
    sql::Transaction transaction(connection);
    auto update = connection.prepare("UPDATE USER SET password = ?1 WHERE rowid = ?2");
    for (const auto& [row, password] : clear) {
      update.reset();
      update.bindAll(storedPasswordHash(tavlo::trimBlanks(password)), row).run();
    }
    transaction.commit();
  } catch (...) {
    // By the time the handler runs, the transaction object of the try block has been destroyed, so
    // the rollback is over before the setting is restored and the exception passed on.
    if (!wasSecure) connection.execute("PRAGMA secure_delete = OFF");
    throw;
  }
  if (!wasSecure) connection.execute("PRAGMA secure_delete = OFF");
  auto journal = connection.prepare("PRAGMA journal_mode");
  // The checkpoint comes after the commit because SQLite cannot checkpoint inside an open write
  // transaction. TRUNCATE cuts the log file to zero length instead of leaving its old frames on
  // disk.
  if (journal.step() && tavlo::equalsNoCase(journal.text(0).value_or(""), "wal"))
    connection.execute("PRAGMA wal_checkpoint(TRUNCATE)");
  return static_cast<int>(clear.size());
}

// Replaces the clear passwords of a file; a failure is logged and leaves them (each is replaced
// at its account's next login all the same).
void hashClearPasswordsOf(sql::Connection& connection, const std::string& file) {
  try {
    const int replaced = hashClearPasswords(connection);
    if (replaced > 0)
      logMessage(LogLevel::info, std::to_string(replaced) +
                                     " passwords of table USER stored in the clear are stored as "
                                     "hashes now in " +
                                     file + ".");
  } catch (const std::exception& e) {
    logMessage(LogLevel::WARNING, "The passwords of table USER stored in the clear in " + file +
                                      " could not be replaced by hashes-->" + e.what());
  }
}

}  // namespace

// The position in the table is the version a step starts from: steps()[0] is migrate0to1 and
// steps()[11] is migrate11to12. The order must therefore stay without gaps, and a step for a
// further version belongs at the end.
const std::vector<Database::Step>& Database::steps() {
  static const std::vector<Step> table = {
      &Database::migrate0to1,  &Database::migrate1to2,   &Database::migrate2to3,
      &Database::migrate3to4,  &Database::migrate4to5,   &Database::migrate5to6,
      &Database::migrate6to7,  &Database::migrate7to8,   &Database::migrate8to9,
      &Database::migrate9to10, &Database::migrate10to11, &Database::migrate11to12};
  return table;
}

bool Database::migrate(int16_t fromVersion, int16_t toVersion) {
  logMessage(LogLevel::info, "Migrating database from version_" + std::to_string(fromVersion) +
                                 " to version_" + std::to_string(toVersion));
  // A file that already has the tables of version 12 (its version could not be read) is
  // never migrated: the steps would reset its points and add motor rows twice.
  if (connection_ && connection_->isOpen() && fromVersion < toVersion &&
      hasVersion12Tables(*connection_)) {
    logFailure("The database " + filePath_ + " already has the tables of version_" +
               std::to_string(kDatabaseVersion) + " although its version reads version_" +
               std::to_string(fromVersion) + ". It is not migrated.");
    return false;
  }
  // The backup comes before the first step, so a failed backup ends the migration with the file
  // still unchanged.
  if (!backUp()) return false;
  // Going from 9 to 12 runs the steps at 9, 10 and 11. If the one at 10 fails, the step at 9 is
  // already committed and the file stays at version 10, from where a later call can go on.
  for (int v = fromVersion; v < toVersion; ++v) {
    logMessage(LogLevel::info, "    -- Migrating database from version_" + std::to_string(v) +
                                   " to version_" + std::to_string(v + 1));
    if (!runStep(static_cast<int16_t>(v))) {
      logMessage(LogLevel::Error, "Migration from version_" + std::to_string(v) + " to version_" +
                                      std::to_string(v + 1) + " failed.");
      return false;
    }
  }
  // This runs after the last step and outside the step transactions. A failure in replacing the
  // passwords is only logged, so it neither undoes the migration nor changes the result.
  if (connection_ && connection_->isOpen()) hashClearPasswordsOf(*connection_, filePath_);
  return true;
}

bool Database::backUp() {
  const QDateTime now = localNow();
  const QDate d = now.date();
  const QTime t = now.time();
  // The parts are not padded with zeros: a backup in month 3 on day 5 at 9:07 ends in "_3_5_9_7"
  // after the year. Sorting the copies by name therefore does not sort them by time.
  const std::string base = filePath_ + "_" + std::to_string(d.year()) + "_" +
                           std::to_string(d.month()) + "_" + std::to_string(d.day()) + "_" +
                           std::to_string(t.hour()) + "_" + std::to_string(t.minute());
  // Several migrations in one minute each keep their own copy: the name gets a number.
  const std::string backup = unusedFileName(base);
  logMessage(LogLevel::info, "Backing up the database from " + filePath_ + " to " + backup);
  // Through SQLite, so that a file in write-ahead mode is copied with what its log holds; the
  // copy is readable by no one who cannot read the file itself.
  try {
    // A second connection to the same path reads the file for the copy, so this works without
    // using connection_. Changes not yet committed on connection_ would not be in the copy.
    sql::Connection::open(filePath_)->backUpTo(backup);
  } catch (const std::exception& e) {
    logMessage(LogLevel::Error, "Error reading " + filePath_ + "-->" + e.what());
    logMessage(LogLevel::Error,
               "The database could not be backed up to " + backup + "; it is not migrated.");
    return false;
  }
  // Set only once the copy has succeeded, so after a failed attempt the name still points to the
  // previous good copy, or stays empty.
  lastBackupPath_ = backup;
  // The copy is kept for ever: it keeps no password in the clear either.
  try {
    // The copy is opened as a database of its own, because replacing the passwords in the main
    // file does not reach it. Failing here gives a warning only: the backup exists and the
    // migration may go on.
    hashClearPasswordsOf(*sql::Connection::open(backup), backup);
  } catch (const std::exception& e) {
    logMessage(LogLevel::WARNING, "The passwords of table USER stored in the clear in " + backup +
                                      " could not be replaced by hashes-->" + e.what());
  }
  return true;
}

bool Database::runStep(int16_t version) {
  // The version is used as an index below, so it is checked first. One outside 0 to 11 raises an
  // exception instead of returning false; a toVersion of 13 would run the steps up to version 12,
  // commit them, and then throw here.
  if (version < 0 || static_cast<size_t>(version) >= steps().size())
    throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectDoesntSupportMember);
  if (!connection_ || !connection_->isOpen()) return (this->*steps()[version])();
  sql::Transaction transaction(*connection_);
  // Leaving without the commit lets the transaction's destructor roll back whatever the step had
  // done so far, so a step may simply return false at any point without undoing its own changes.
  if (!(this->*steps()[version])()) return false;
  try {
    // The step starting at version 10 writes "11". Writing it before the commit ties the number to
    // the schema change: the file cannot hold one without the other.
    writeConfigValue(*connection_, "dbVersion", std::to_string(version + 1));
  } catch (const std::exception& e) {
    logMessage(std::string("Can't save the configuration data in the database.") + "-->" + e.what(),
               LogSource::DATABASE_SOURCE, kUnknownCode, LogLevel::Error);
    return false;
  }
  transaction.commit();
  return true;
}

// SQLite treats table names without regard to case, and the steps use mixed spellings such as
// "PATH" and "Path", so the lookup has to ignore case too.
bool Database::tableExists(const std::string& table) {
  auto statement = connection_->prepare(
      "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
  return statement.bindAll(table).step();
}

bool Database::columnExists(const std::string& table, const std::string& column) {
  auto statement =
      connection_->prepare("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE");
  return statement.bindAll(table, column).step();
}

// Gives two results: the return value says whether the column is there now, and
// columnAlreadyExisted_ whether it was there before. Steps use the second to fill in a starting
// value only for a new column, so existing data is kept. The flag must be read directly after the
// call, since the next addColumn overwrites it.
bool Database::addColumn(const std::string& table, const std::string& column,
                         const std::string& type) {
  columnAlreadyExisted_ = false;
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    if (columnExists(table, column)) {
      logMessage(LogLevel::info, "Column " + column + " is already present in the table " + table);
      columnAlreadyExisted_ = true;
      return true;
    }
    // The column gets the declaration a fresh file gives it, so migrated and fresh files
    // have the same schema.
    const ColumnDefinition* declared = findSettingsColumn(table, column);
    const std::string declaration =
        declared ? std::string(declared->declaration)
                 : (tavlo::equalsNoCase(type, "Text") ? "TEXT COLLATE NOCASE" : "NUMBER");
    // Rows already in the table read the default of the declaration, or NULL when it has none.
    // That is why several steps call updateColumn straight afterwards.
    connection_->execute("ALTER TABLE " + quoted(table) + " ADD COLUMN " + quoted(column) + " " +
                         declaration);
    logMessage(LogLevel::info, "Successfully added the column " + column + " in table " + table);
    return true;
  } catch (const std::exception& e) {
    logFailure("Couldn't add the column " + column + " in table " + table + "-->" + e.what());
    return false;
  }
}

// A column that is already gone counts as success, so a step does not fail on a file that lacks
// it. SQLite refuses to drop a column that an index uses; such a refusal is logged and returned as
// false, which fails the step.
bool Database::dropColumn(const std::string& table, const std::string& column) {
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    if (!columnExists(table, column)) {
      logMessage(LogLevel::info, "Column " + column + " is not present in the table " + table);
      return true;
    }
    connection_->execute("ALTER TABLE " + quoted(table) + " DROP COLUMN " + quoted(column));
    logMessage(LogLevel::info, "Successfully dropped the column " + column + " in table " + table);
    return true;
  } catch (const std::exception& e) {
    logFailure("Couldn't drop the column " + column + " in table " + table + "-->" + e.what());
    return false;
  }
}

// The statement has no WHERE clause and overwrites the column in the whole table, so the steps
// call it only for a column they have just added. An empty table is a success with 0 rows.
bool Database::updateColumn(const std::string& table, const std::string& column,
                            const std::string& value, bool isText) {
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    auto statement =
        connection_->prepare("UPDATE " + quoted(table) + " SET " + quoted(column) + " = ?1");
    if (isText)
      statement.bind(1, value);
    else
      bindNumber(statement, 1, value);
    const int64_t n = statement.run();
    logMessage(LogLevel::DEVELOPER, std::to_string(n) + " number of rows in " + table +
                                        " table got updated with " + column + " = " + value);
    logMessage(LogLevel::info, "Successfully updated the column " + column + " in table " + table +
                                   " with value " + value);
    return true;
  } catch (const std::exception& e) {
    logFailure("Can't update the column " + column + " in the database." + "-->" + e.what());
    return false;
  }
}

// The three lists run in parallel, one entry per column. If types or values is shorter than
// columns, at() throws, and the row is reported as failed instead of being inserted in part.
bool Database::addRow(const std::string& table, const std::vector<std::string>& columns,
                      const std::vector<std::string>& types,
                      const std::vector<std::string>& values) {
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    std::string names;
    std::string parameters;
    // For the columns model and pitch this builds the names "model", "pitch" and the parameters
    // ?1, ?2. SQLite counts parameters from 1, hence i + 1 here and in the binding loop below.
    for (size_t i = 0; i < columns.size(); ++i) {
      names += (i ? ", " : "") + quoted(columns[i]);
      parameters += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    auto statement = connection_->prepare("INSERT INTO " + quoted(table) + " (" + names +
                                          ") VALUES (" + parameters + ")");
    for (size_t i = 0; i < columns.size(); ++i) {
      const int index = static_cast<int>(i + 1);
      if (types.at(i) == "text")
        statement.bind(index, values.at(i));
      else if (types.at(i) == "number")
        bindNumber(statement, index, values.at(i));
      else
        throw sql::SqlError(0, "Invalid data type in addRow");
    }
    if (statement.run() != 1) throw sql::SqlError(0, "Couldn't add the row in table " + table);
    logMessage(LogLevel::info, "Successfully added the row in table " + table);
    return true;
  } catch (const std::exception& e) {
    logFailure("Couldn't add the row in table " + table + "-->" + e.what());
    return false;
  }
}

// Finding no matching row is a success, so a step can delete rows that a user may have removed
// already. Whether upper and lower case differ in a text comparison depends on the column's
// collation.
bool Database::deleteRows(const std::string& table, const std::string& column,
                          const std::string& value, bool isText) {
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    auto statement =
        connection_->prepare("DELETE FROM " + quoted(table) + " WHERE " + quoted(column) + " = ?1");
    if (isText)
      statement.bind(1, value);
    else
      bindNumber(statement, 1, value);
    const int64_t n = statement.run();
    const std::string line = std::to_string(n) + " number of rows in " + table +
                             " table got deleted with " + column + " = " + value;
    logMessage(LogLevel::DEVELOPER, line);
    logMessage(LogLevel::info, line);
    return true;
  } catch (const std::exception& e) {
    logFailure(std::string("Can't delete the rows in the database.") + "-->" + e.what());
    return false;
  }
}

bool Database::createTable(const std::string& name) {
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    if (tableExists(name)) return true;
    // The name must be spelled exactly as in settingsTables(), since this comparison regards case,
    // unlike tableExists above.
    for (const TableDefinition& table : settingsTables())
      if (table.name == name) connection_->execute(createTableStatement(table));
    logMessage(LogLevel::info, "Successfully created the " + name + " table.");
    return true;
  } catch (const std::exception& e) {
    logFailure("Couldn't created the " + name + " table -->" + e.what());
    return false;
  }
}

bool Database::createHmiTable() {
  return createTable("Hmi");
}

bool Database::createSimulationTable() {
  return createTable("Simulation");
}

// Makes sure each path of type 2 has a "pitch" and a "rotations" point, adding only the missing
// ones. It reads Path.pathType, so that column must exist before the call. An arc path without a
// usable "center" point fails the whole repair, even when its other two points are present.
bool Database::fixArcPaths() {
  logMessage(LogLevel::info,
             "Adding 'pitch' and 'rotations' points in ARC_PATHs that don't have them.");
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    struct ArcPath {
      int64_t key;
      std::string name;
    };
    std::vector<ArcPath> paths;
    auto arcs = connection_->prepare("SELECT pathKey, pathName FROM Path WHERE pathType = 2");
    while (arcs.step())
      paths.push_back({arcs.integer(0).value_or(0), arcs.text(1).value_or("")});
    auto points =
        connection_->prepare("SELECT nodeName, pathKey, datasetKey FROM Node WHERE pathKey = ?1");
    auto insert = connection_->prepare(
        "INSERT INTO Node (nodeName, pathKey, datasetKey, p1, p2, p3) VALUES (?1, ?2, ?3, ?4, 0, "
        "0)");
    for (const ArcPath& path : paths) {
      std::optional<int64_t> dataset;
      bool hasPitch = false;
      bool hasRotations = false;
      // SQLite accepts new bindings only on a statement that has been reset, and this one is
      // reused for each path.
      points.reset();
      points.bindAll(path.key);
      while (points.step()) {
        const std::string name(tavlo::trimBlanks(points.text(0).value_or("")));
        // The new points need a datasetKey, and they take it from the first "center" point that
        // has one; a "center" with NULL there is passed over. Names are compared without
        // surrounding blanks but with regard to case.
        if (name == "center" && !dataset) dataset = points.integer(2);
        hasPitch = hasPitch || name == "pitch";
        hasRotations = hasRotations || name == "rotations";
      }
      if (!dataset) throw sql::SqlError(0, "The arc path " + path.name + " has no 'center' point.");
      // The number is the p1 value of the new point: 0 for "pitch" and 1 for "rotations". The
      // INSERT sets p2 and p3 to 0 for both.
      const std::pair<const char*, int64_t> missing[] = {{"pitch", 0}, {"rotations", 1}};
      for (const auto& [name, axis1] : missing) {
        if (std::string_view(name) == "pitch" ? hasPitch : hasRotations) continue;
        logMessage(LogLevel::info, std::string("Adding '") + name + "' point for " + path.name);
        insert.reset();
        insert.bindAll(name, path.key, *dataset, axis1).run();
      }
    }
    return true;
  } catch (const std::exception& e) {
    logMessage(std::string("Can't load the points from the database.") + "-->" + e.what(),
               LogSource::DATABASE_SOURCE, kUnknownCode, LogLevel::Error);
    return false;
  }
}

// Numbers the points from 1 within each pair of dataset and path. Points 10, 11 and 12 of one path
// and point 13 of the next get 1, 2, 3 and 1. The present orderNumber decides the order and
// nodeKey settles ties, so gaps and duplicates disappear while the sequence is kept.
bool Database::renumberNodeOrder() {
  try {
    if (!connection_) throw sql::SqlError(0, "The database is not open.");
    struct Point {
      int64_t key;
      int64_t number;
    };
    // The new numbers are collected before any is written, because orderNumber is part of the sort
    // order being read.
    std::vector<Point> renumbered;
    auto rows = connection_->prepare(
        "SELECT nodeKey, datasetKey, pathKey FROM Node "
        "ORDER BY datasetKey, pathKey, orderNumber, nodeKey");
    // The outer optional means that no row has been read yet; the inner ones stand for NULL keys.
    // Rows whose keys are both NULL thus form a group of their own, and the first row still starts
    // at 1.
    std::optional<std::pair<std::optional<int64_t>, std::optional<int64_t>>> group;
    int64_t number = 0;
    while (rows.step()) {
      const auto current = std::make_pair(rows.integer(1), rows.integer(2));
      number = group && *group == current ? number + 1 : 1;
      group = current;
      renumbered.push_back({rows.integer(0).value_or(0), number});
    }
    auto update = connection_->prepare("UPDATE Node SET orderNumber = ?1 WHERE nodeKey = ?2");
    for (const Point& point : renumbered) {
      update.reset();
      if (update.bindAll(point.number, point.key).run() != 1)
        throw sql::SqlError(0, "Point not updated correctly");
    }
    return true;
  } catch (const std::exception& e) {
    logFailure(std::string("Can't update the point in the database.") + "-->" + e.what());
    return false;
  }
}

// Inserts the whole catalogue without looking for rows already there, so a second run adds them
// again unless the old ones are deleted first. It needs SLIDE.motorType, which migrate7to8 adds.
// An empty catalogue returns false, because result is only set by an inserted row.
bool Database::addCatalogueRows() {
  bool result = false;
  for (const CatalogueSlide& row : slideCatalogue()) {
    result = addRow(
        "SLIDE", {"model", "pitch", "stroke", "maxSpeed", "maxAcceleration", "motorType"},
        {"text", "number", "number", "number", "number", "number"},
        {std::string(row.model), numberText(row.pitch), numberText(row.stroke),
         numberText(row.maxSpeed), numberText(row.maxAcceleration), std::to_string(row.motorType)});
    if (!result) return false;
  }
  return result;
}

bool Database::addIndexes() {
  try {
    for (const std::string& statement : settingsIndexStatements())
      connection_->execute(statement);
    return true;
  } catch (const std::exception& e) {
    logFailure(std::string("Couldn't create the indexes of the database.") + "-->" + e.what());
    return false;
  }
}

// Steps.

bool Database::migrate0to1() {
  if (!addColumn("PATH", "pathType", "Number")) return false;
  // A column that was already there may hold 2 for arc paths, and writing 1 over it would lose
  // that. When the column is new, each path becomes type 1, and fixArcPaths then finds no arc path
  // to repair.
  if (!columnAlreadyExisted_ && !updateColumn("PATH", "pathType", "1", false)) return false;
  if (!dropColumn("MOTOR", "acceleration")) return false;
  return fixArcPaths();
}

bool Database::migrate1to2() {
  return createHmiTable();
}

bool Database::migrate2to3() {
  return addColumn("USER", "company", "Text");
}

bool Database::migrate3to4() {
  return addColumn("NODE", "p4", "Number") && addColumn("NODE", "p5", "Number") &&
         addColumn("NODE", "p6", "Number");
}

bool Database::migrate4to5() {
  return createSimulationTable();
}

bool Database::migrate5to6() {
  if (!addColumn("Motor", "motorType", "Number")) return false;
  return columnAlreadyExisted_ || updateColumn("MOTOR", "motorType", "1", false);
}

bool Database::migrate6to7() {
  if (!addColumn("Node", "orderNumber", "Number")) return false;
  // With -1 in each row, the renumbering at the end of this step falls back to the order of
  // nodeKey. A column that already existed keeps its numbers, which then decide the order.
  if (!columnAlreadyExisted_ && !updateColumn("NODE", "orderNumber", "-1", false)) return false;
  // All three are tried; the step fails when one of them failed.
  bool ok = addColumn("NODE", "speed", "Number");
  // The call stands to the left of "&& ok" so that an earlier failure does not short-circuit it
  // away.
  ok = addColumn("NODE", "acceleration", "Number") && ok;
  ok = addColumn("NODE", "mode", "Number") && ok;
  if (!ok) return false;
  return renumberNodeOrder();
}

bool Database::migrate7to8() {
  // The motor type moves from the motor to its slide. The values held by the motors are not
  // carried over: when the Slide column is new, each slide starts with 1.
  if (!dropColumn("Motor", "motorType")) return false;
  if (!addColumn("Slide", "motorType", "Number")) return false;
  return columnAlreadyExisted_ || updateColumn("SLIDE", "motorType", "1", false);
}

bool Database::migrate8to9() {
  for (int k = 7; k <= 10; ++k) {
    // The column name is in lower case and its starting value is capitalised: column "out7" is
    // filled with the text "Out7".
    const std::string column = "out" + std::to_string(k);
    if (!addColumn("MOTOR", column, "Text")) return false;
    if (!columnAlreadyExisted_ && !updateColumn("MOTOR", column, "Out" + std::to_string(k), true))
      return false;
  }
  return true;
}

bool Database::migrate9to10() {
  return addCatalogueRows();
}

// Replaces the slides of four models with the current catalogue and resets three motion columns of
// the points. The order matters: the motors' slides are noted first, because once the old rows are
// deleted a motor's slideKey no longer leads to a model, pitch or stroke.
bool Database::migrate10to11() {
  // The motors fitted with a catalogue slide that is about to be replaced, and that slide.
  std::vector<std::pair<int64_t, std::string>> fitted;
  std::map<int64_t, std::tuple<std::string, double, double>> oldSlides;
  try {
    // The inner join leaves out motors without a slide and those whose slideKey matches no row;
    // they are not touched by this step.
    auto rows = connection_->prepare(
        "SELECT m.motorKey, m.name, s.model, s.pitch, s.stroke FROM Motor m "
        "JOIN Slide s ON s.slideKey = m.slideKey "
        "WHERE s.model IN ('VD40', 'VD60', 'OZ15', 'OZ45') ORDER BY m.motorKey");
    while (rows.step()) {
      const int64_t motor = rows.integer(0).value_or(0);
      fitted.push_back({motor, rows.text(1).value_or("")});
      oldSlides[motor] = {std::string(tavlo::trimBlanks(rows.text(2).value_or(""))),
                          rows.number(3).value_or(0), rows.number(4).value_or(0)};
    }
  } catch (const std::exception& e) {
    logFailure(std::string("Can't load the motor data from the database.") + "-->" + e.what());
    return false;
  }

  for (const char* model : {"VD40", "VD60", "OZ15", "OZ45"})
    if (!deleteRows("Slide", "model", model, true)) return false;
  if (!addCatalogueRows()) return false;

  // Each such motor gets the new row of the same model, pitch and stroke, or no slide.
  try {
    // Pitch and stroke must be equal exactly, with no tolerance. If several rows match, the lowest
    // slideKey is taken, so the choice does not depend on the order in which SQLite finds them.
    auto find = connection_->prepare(
        "SELECT slideKey FROM Slide WHERE model = ?1 AND pitch = ?2 AND stroke = ?3 "
        "ORDER BY slideKey LIMIT 1");
    auto repoint = connection_->prepare("UPDATE Motor SET slideKey = ?1 WHERE motorKey = ?2");
    for (const auto& [motor, name] : fitted) {
      const auto& [model, pitch, stroke] = oldSlides[motor];
      find.reset();
      // Both statements are reset at the start of each round, since the previous motor left them
      // executed and they could not take new bindings otherwise.
      repoint.reset();
      if (find.bindAll(model, pitch, stroke).step()) {
        repoint.bindAll(find.integer(0).value_or(0), motor);
      } else {
        repoint.bindNull(1).bind(2, motor);
        logMessage(LogLevel::WARNING, "Motor " + name + " had the slide " + model + " of pitch " +
                                          numberText(pitch) + " and stroke " + numberText(stroke) +
                                          ", which the new catalogue does not hold. The motor "
                                          "now has no slide.");
      }
      if (repoint.run() != 1) throw sql::SqlError(0, "MotorData not updated correctly");
    }
  } catch (const std::exception& e) {
    logFailure(std::string("Can't save the motor data in the database.") + "-->" + e.what());
    return false;
  }

  const std::pair<const char*, const char*> resets[] = {
      {"speed", "10"}, {"acceleration", "10"}, {"mode", "0"}};
  // Dropping the column first throws away its old values, so addColumn creates it anew and each
  // point gets speed 10, acceleration 10 and mode 0, whatever it held before.
  for (const auto& [column, value] : resets) {
    if (!dropColumn("NODE", column)) return false;
    if (!addColumn("NODE", column, "Number")) return false;
    if (!columnAlreadyExisted_ && !updateColumn("NODE", column, value, false)) return false;
  }
  return true;
}

bool Database::migrate11to12() {
  // The two new motor rows get the values a fresh file's rows have, so the motor loader reads
  // them: empty labels, "Out7" to "Out10", zero gains and offsets, no slide.
  for (const char* name : {"Motor7", "Motor8"}) {
    std::vector<std::string> columns{"name"};
    std::vector<std::string> types{"text"};
    std::vector<std::string> values{name};
    // Adds one entry to each of the three lists so that they stay in step for addRow. A column the
    // file does not have is left out, because naming it would make the whole INSERT fail.
    auto add = [&](const std::string& column, const std::string& type, const std::string& value) {
      if (!columnExists("MOTOR", column)) return;
      columns.push_back(column);
      types.push_back(type);
      values.push_back(value);
    };
    // columnExists throws on a failed read, whereas the schema helpers return false. The exception
    // is turned into a false result here, so that the step fails in the usual way.
    try {
      for (int i = 1; i <= 12; ++i)
        add("in" + std::to_string(i), "text", "");
      for (int i = 1; i <= 10; ++i)
        add("out" + std::to_string(i), "text", i <= 6 ? "" : "Out" + std::to_string(i));
      for (const char* gain : {"kp", "ki", "kd", "kl", "ks", "kv", "ka", "kg",
                               "negativeHomingOffset", "positiveHomingOffset"})
        add(gain, "number", "0");
    } catch (const std::exception& e) {
      logFailure("Couldn't add the row in table MOTOR-->" + std::string(e.what()));
      return false;
    }
    if (!addRow("MOTOR", columns, types, values)) return false;
  }
  for (const char* column : {"p7", "p8"}) {
    if (!addColumn("NODE", column, "Number")) return false;
    if (!columnAlreadyExisted_ && !updateColumn("NODE", column, "0", false)) return false;
  }
  // The indexes come last because SQLite cannot create one on a column that does not exist yet; by
  // now the columns of the earlier steps and p7 and p8 are in place.
  return addIndexes();
}

}  // namespace korrin
