// The rows of datasets, paths and points in the settings database (tables Dataset, Path and
// Node): the statements that DataSets and DataSet run, each a fixed text with bound values. A
// write that must touch one row fails with DATABASE_ERROR and the sentence naming the record
// and the action. Callers run multi-statement changes inside one transaction.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace korrin {

class Database;
class Node;

namespace sql {
class Connection;
class Statement;
}  // namespace sql

namespace dataset_store {

// The connection of the database given, else of the running library's database; fails with
// DATABASE_ERROR when there is none.
std::shared_ptr<sql::Connection> openConnection(const std::shared_ptr<Database>& database);

// The line a trapped failure of a dataset operation logs: the operation's fixed sentence, "-->"
// and the failure's description (source DATABASE_SOURCE, code "Unknown", level Error).
void logFailure(std::string_view operation, const std::exception& failure);

// Order numbers from 1 place a point in its group; -1 (never set) and 0 do not, and such points
// never move when others are inserted or removed. DataSet applies the same rule in memory.
inline constexpr bool isNumbered(int16_t orderNumber) {
  return orderNumber >= 1;
}

// Adds delta to the order number of every numbered point of the group (datasetKey, pathKey 0
// for the free points) whose order number is at least `from`. A stored point without a path
// key counts as a free point, as the loader reads it.
void shiftOrderNumbers(sql::Connection& connection, int32_t datasetKey, int32_t pathKey,
                       int32_t from, int delta);

// A new Node row with the point's axes 1 to 8, speed, acceleration and mode, and the order
// number and group given; no name yet. Returns the new key.
int32_t insertNode(sql::Connection& connection, const Node& node, int16_t orderNumber,
                   int32_t pathKey, int32_t datasetKey);
void setNodeName(sql::Connection& connection, int32_t nodeKey, const std::string& name);

// The two statements of a new point (its row, then its name), prepared once for many points.
class NewPointRows {
 public:
  explicit NewPointRows(sql::Connection& connection);
  ~NewPointRows();
  NewPointRows(const NewPointRows&) = delete;
  NewPointRows& operator=(const NewPointRows&) = delete;

  // As insertNode and setNodeName above.
  int32_t insert(const Node& node, int16_t orderNumber, int32_t pathKey, int32_t datasetKey);
  void setName(int32_t nodeKey, const std::string& name);

 private:
  sql::Connection& connection_;
  std::unique_ptr<sql::Statement> insert_;
  std::unique_ptr<sql::Statement> name_;
};
// Writes axes, order number, speed, acceleration, mode and name; never the group.
void updateNode(sql::Connection& connection, const Node& node);
void deleteNode(sql::Connection& connection, int32_t nodeKey);

// A new Path row named "tmpPath" until its key is known; returns the key.
int32_t insertPath(sql::Connection& connection, int16_t pathType, int32_t datasetKey);
void setPathName(sql::Connection& connection, int32_t pathKey, const std::string& name);
void updatePath(sql::Connection& connection, int32_t pathKey, const std::string& name,
                int16_t pathType);
// The path's points, then its row.
void deletePath(sql::Connection& connection, int32_t pathKey);

// A new Dataset row named "tmpDataset" until its key is known; returns the key.
int32_t insertDataset(sql::Connection& connection);
void setDatasetName(sql::Connection& connection, int32_t datasetKey, const std::string& name);
// The dataset's points (free and on paths), its paths, then its row.
void deleteDataset(sql::Connection& connection, int32_t datasetKey);

}  // namespace dataset_store
}  // namespace korrin
