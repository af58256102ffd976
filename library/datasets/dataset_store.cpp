// The statements on tables Dataset, Path and Node, with the one-row checks of each write.
#include "library/datasets/dataset_store.h"

#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/model/node.h"
#include "library/settings/database.h"
#include "library/settings/settings_links.h"
#include "library/settings/sql_connection.h"
#include "platform/value_rules.h"

namespace korrin::dataset_store {
namespace {

// Zero rows means the key matched nothing. Raising an error keeps the caller from reaching its
// commit.
void requireOneRow(int64_t changed, const char* failure) {
  if (changed != 1) raiseError(ErrorCodes::DATABASE_ERROR, failure);
}

// The key the database gave the row just inserted, as the 32-bit key of the records.
int32_t newKey(const sql::Connection& connection) {
  // Must run right after the insertion on the same connection, as another insertion would replace
  // the value. The key passes through double because that is what toInt32 converts.
  return tavlo::toInt32(static_cast<double>(connection.lastInsertKey()));
}

}  // namespace

// Falls back to the running library's database only when none is given; a given database without a
// connection raises the error instead of falling back.
std::shared_ptr<sql::Connection> openConnection(const std::shared_ptr<Database>& database) {
  std::shared_ptr<Database> source = database;
  if (!source) source = loadedSettingsDatabase();
  std::shared_ptr<sql::Connection> connection = source ? source->Connection() : nullptr;
  if (!connection) raiseError(ErrorCodes::DATABASE_ERROR, "The settings database is not open.");
  return connection;
}

void logFailure(std::string_view operation, const std::exception& failure) {
  // Puts the cause after the operation's sentence, parted by an arrow, so one log line carries
  // both.
  logMessage(std::string(operation) + "-->" + failure.what(), LogSource::DATABASE_SOURCE,
             kUnknownCode, LogLevel::Error);
}

void shiftOrderNumbers(sql::Connection& connection, int32_t datasetKey, int32_t pathKey,
                       int32_t from, int delta) {
  // Moves the numbers of one group from a given number on: for 1, 2, 3 with from 2 and delta 1 the
  // result is 1, 3, 4. The test for at least 1 protects unplaced points (-1 and 0) even when from
  // is lower. The dataset key is needed because free points of every dataset share path key 0. The
  // row count is not checked, since a shift may rightly touch nothing.
  connection
      .prepare(
          "UPDATE Node SET orderNumber = orderNumber + ?1 WHERE orderNumber >= ?2 "
          "AND orderNumber >= 1 AND datasetKey = ?3 "
          "AND (pathKey = ?4 OR (?4 = 0 AND pathKey IS NULL))")
      .bindAll(static_cast<int64_t>(delta), static_cast<int64_t>(from), datasetKey, pathKey)
      .run();
}

int32_t insertNode(sql::Connection& connection, const Node& node, int16_t orderNumber,
                   int32_t pathKey, int32_t datasetKey) {
  // Prepares the statement for this one row and drops it afterwards; for many points, keep one
  // NewPointRows and reuse it.
  return NewPointRows(connection).insert(node, orderNumber, pathKey, datasetKey);
}

void setNodeName(sql::Connection& connection, int32_t nodeKey, const std::string& name) {
  NewPointRows(connection).setName(nodeKey, name);
}

// Prepares nothing yet; each of the two statements is made at its first use.
NewPointRows::NewPointRows(sql::Connection& connection) : connection_(connection) {}

// Defined in this file, where sql::Statement is a complete type, as destroying the owned
// statements requires.
NewPointRows::~NewPointRows() = default;

int32_t NewPointRows::insert(const Node& node, int16_t orderNumber, int32_t pathKey,
                             int32_t datasetKey) {
  // Prepared once and kept, so further points only bind new values and run.
  if (!insert_)
    insert_ = std::make_unique<sql::Statement>(connection_.prepare(
        "INSERT INTO Node (p1, p2, p3, p4, p5, p6, p7, p8, orderNumber, pathKey, datasetKey, "
        "speed, acceleration, mode) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, "
        "?13, ?14)"));
  sql::Statement& statement = *insert_;
  // Takes the statement back to its start before new values are bound, since it may have run for
  // an earlier point.
  statement.reset();
  // The axis number doubles as the parameter number, so axes 1 to 8 fill ?1 to ?8 and the other
  // fields start at 9.
  for (int16_t axis = 1; axis <= Node::kAxisCount; ++axis)
    statement.bind(axis, node.axis(axis));
  // The order number comes from the argument, not from the node, so the object can stay unchanged
  // until the caller has committed. The name is left out because a default name needs the key this
  // insertion creates.
  statement.bind(9, static_cast<int64_t>(orderNumber))
      .bind(10, pathKey)
      .bind(11, datasetKey)
      .bind(12, static_cast<int64_t>(node.speed()))
      .bind(13, static_cast<int64_t>(node.acceleration()))
      .bind(14, static_cast<int64_t>(node.mode()));
  requireOneRow(statement.run(), "Point not inserted correctly");
  return newKey(connection_);
}

void NewPointRows::setName(int32_t nodeKey, const std::string& name) {
  if (!name_)
    name_ = std::make_unique<sql::Statement>(
        connection_.prepare("UPDATE Node SET nodeName = ?1 WHERE nodeKey = ?2"));
  // Needed for the same reason as in insert: the statement is reused from point to point.
  name_->reset();
  requireOneRow(name_->bindAll(name, nodeKey).run(), "Point not updated correctly");
}

// Unlike the insertion, this takes the order number from the object and writes it as it stands,
// without moving other points. The path and dataset keys are not in the statement, so a point
// cannot change its group here.
void updateNode(sql::Connection& connection, const Node& node) {
  auto statement = connection.prepare(
      "UPDATE Node SET p1 = ?1, p2 = ?2, p3 = ?3, p4 = ?4, p5 = ?5, p6 = ?6, p7 = ?7, p8 = ?8, "
      "orderNumber = ?9, speed = ?10, acceleration = ?11, mode = ?12, nodeName = ?13 "
      "WHERE nodeKey = ?14");
  for (int16_t axis = 1; axis <= Node::kAxisCount; ++axis)
    statement.bind(axis, node.axis(axis));
  statement.bind(9, static_cast<int64_t>(node.orderNumber()))
      .bind(10, static_cast<int64_t>(node.speed()))
      .bind(11, static_cast<int64_t>(node.acceleration()))
      .bind(12, static_cast<int64_t>(node.mode()))
      .bind(13, node.name())
      .bind(14, node.key());
  requireOneRow(statement.run(), "Point not updated correctly");
}

// Leaves a gap in the numbering: removing 2 from 1, 2, 3 leaves 1, 3 until shiftOrderNumbers with
// from 3 and delta -1 makes it 1, 2.
void deleteNode(sql::Connection& connection, int32_t nodeKey) {
  requireOneRow(connection.prepare("DELETE FROM Node WHERE nodeKey = ?1").bindAll(nodeKey).run(),
                "Point not deleted correctly");
}

// The name is a placeholder until setPathName gives the final one, which contains the new key;
// both calls belong in one transaction.
int32_t insertPath(sql::Connection& connection, int16_t pathType, int32_t datasetKey) {
  requireOneRow(connection
                    .prepare("INSERT INTO Path (pathName, pathType, datasetKey) "
                             "VALUES ('tmpPath', ?1, ?2)")
                    .bindAll(static_cast<int64_t>(pathType), datasetKey)
                    .run(),
                "Path not inserted correctly");
  return newKey(connection);
}

// Leaves the path type alone, which suits a path just inserted with its type.
void setPathName(sql::Connection& connection, int32_t pathKey, const std::string& name) {
  requireOneRow(connection.prepare("UPDATE Path SET pathName = ?1 WHERE pathKey = ?2")
                    .bindAll(name, pathKey)
                    .run(),
                "Path not updated correctly");
}

void updatePath(sql::Connection& connection, int32_t pathKey, const std::string& name,
                int16_t pathType) {
  requireOneRow(
      connection.prepare("UPDATE Path SET pathName = ?1, pathType = ?2 WHERE pathKey = ?3")
          .bindAll(name, static_cast<int64_t>(pathType), pathKey)
          .run(),
      "Path not updated correctly");
}

// Points go first and uncounted, since a path may have none; only the path's own row must exist.
// Run it in a transaction, because the points are already deleted when a missing path raises the
// error.
void deletePath(sql::Connection& connection, int32_t pathKey) {
  connection.prepare("DELETE FROM Node WHERE pathKey = ?1").bindAll(pathKey).run();
  requireOneRow(connection.prepare("DELETE FROM Path WHERE pathKey = ?1").bindAll(pathKey).run(),
                "Path not deleted correctly");
}

// Like a new path, the row holds a temporary name until setDatasetName replaces it.
int32_t insertDataset(sql::Connection& connection) {
  requireOneRow(connection.prepare("INSERT INTO Dataset (datasetName) VALUES ('tmpDataset')").run(),
                "Dataset not inserted correctly");
  return newKey(connection);
}

// Serves both the naming of a new dataset and a later rename.
void setDatasetName(sql::Connection& connection, int32_t datasetKey, const std::string& name) {
  requireOneRow(connection.prepare("UPDATE Dataset SET datasetName = ?1 WHERE datasetKey = ?2")
                    .bindAll(name, datasetKey)
                    .run(),
                "Dataset not updated correctly");
}

// Deleting points by dataset key covers free points and path points in one statement. Only the
// dataset's row is counted, as a dataset may be empty; the three deletions need the caller's
// transaction to succeed or fail together.
void deleteDataset(sql::Connection& connection, int32_t datasetKey) {
  connection.prepare("DELETE FROM Node WHERE datasetKey = ?1").bindAll(datasetKey).run();
  connection.prepare("DELETE FROM Path WHERE datasetKey = ?1").bindAll(datasetKey).run();
  requireOneRow(
      connection.prepare("DELETE FROM Dataset WHERE datasetKey = ?1").bindAll(datasetKey).run(),
      "Dataset not deleted correctly");
}

}  // namespace korrin::dataset_store
