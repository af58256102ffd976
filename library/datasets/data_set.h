// DataSet: one named set of taught positions, its free points and its paths (each path holding
// its own ordered points), kept in memory and written to tables Node and Path of the settings
// database as each point or path changes. Scripts reach every member by name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/collection.h"
#include "platform/dispatch.h"

namespace korrin {

class Database;
class Node;
class NodePath;

class DataSet final : public tavlo::Dispatch {
 public:
  // An unnamed dataset with key 0 and no points or paths.
  DataSet();
  static std::shared_ptr<DataSet> create() { return std::make_shared<DataSet>(); }

  // The key of the dataset's row; memory only.
  int32_t key() const { return key_; }
  void setKey(int32_t value) { key_ = value; }
  // The dataset's name; memory only (DataSets.updateDataset stores it).
  const std::string& name() const { return name_; }
  void setName(std::string value) { name_ = std::move(value); }

  // Memory only: a path at the end of `paths` under its key's text (a key already there: 457),
  // or out of it (absent: 5).
  void addPathInMemory(const std::shared_ptr<NodePath>& tmpNodePath);
  void removePathInMemory(const std::shared_ptr<NodePath>& tmpNodePath);

  // The free points (stored with path key 0) and the paths, each under its key's decimal text;
  // the live collections.
  const std::shared_ptr<tavlo::Collection>& nodes() const { return nodes_; }
  const std::shared_ptr<tavlo::Collection>& paths() const { return paths_; }

  // The group of a point is the free points (pathKey 0) or the points of the path with that key.
  // Order numbers from 1 place a point in its group; -1 (never set) and 0 do not.

  // Stores a new point at the end of its group (order number = count + 1) or before beforeNode
  // (its order number, the numbered points from there on moving up by one, in the database and
  // in memory alike), then gives the object its key, its order number and, when it has none,
  // the name "Point" followed by the key, and adds it to its group. Null on failure (logged),
  // leaving the database, the group and the object as they were.
  std::shared_ptr<Node> insertNode(const std::shared_ptr<Node>& node, int32_t pathKey,
                                   const std::shared_ptr<Node>& beforeNode);
  // Memory only: adds the point to its group under its key's text, at the end or before
  // beforeNode; with beforeNode, the other numbered points from the point's order number on
  // move up by one. Fails (91, 5, 457, 6) before changing anything.
  void addNodeInMemory(int32_t pathKey, const std::shared_ptr<Node>& tmpNode,
                       const std::shared_ptr<Node>& beforeNode);
  // Deletes a stored point of a group; the numbered points after it move down by one. On
  // failure (logged) the database and memory stay as they were.
  void deleteNode(const std::shared_ptr<Node>& node, int32_t pathKey);
  // Memory only: removes the point from its group (absent: 5, nothing changed); the numbered
  // points after it move down by one.
  void removeNodeInMemory(int32_t pathKey, const std::shared_ptr<Node>& tmpNode);

  // Stores a new path of this dataset, then gives the object its key and the name "Path"
  // followed by the key and appends it to `paths`. Null on failure (logged), nothing changed.
  std::shared_ptr<NodePath> insertPath(const std::shared_ptr<NodePath>& tmpNodePath);
  // Stores a new path with the points given as its points, in their order (order numbers 1 to
  // n), in one transaction: the path and each point as insertPath and insertNode (at the end)
  // store them, at a cost per point that does not grow with the path. Then the objects take
  // their keys, names and order numbers and join the dataset. Null on any failure (logged with
  // the sentence of the path's or the point's insertion), leaving the database, the dataset and
  // every object as they were.
  std::shared_ptr<NodePath> insertPathWithNodes(const std::shared_ptr<NodePath>& tmpNodePath,
                                                const std::vector<std::shared_ptr<Node>>& nodes);
  // Writes every field of a stored point (never its group); with a path, the path then
  // recomputes its lengths. False on failure (logged).
  bool updateNode(const std::shared_ptr<Node>& node, const std::shared_ptr<NodePath>& tmpNodePath);
  // Writes the path's name and its own type (the pathType argument is not used). Without a
  // path nothing is written and a warning is logged.
  void updatePath(const std::shared_ptr<NodePath>& tmpNodePath, int16_t pathType);
  // Deletes a path of this dataset with its points, in the database and in memory; on failure
  // (logged) both stay as they were.
  void deletePath(const std::shared_ptr<NodePath>& tmpNodePath);

  // The first path named exactly so, or null.
  std::shared_ptr<NodePath> getPathByName(const std::string& pathName) const;
  // A valid variable name that no path and no free point has.
  bool isValidPathName(const std::string& pathName) const;
  // A valid variable name that no point of the group and no path has (no such path: 5).
  bool isValidNodeName(const std::string& nodeName, int32_t pathKey) const;
  // Whether the text, blanks around it allowed, is a number in the user's locale.
  bool isValidAxisValue(const std::string& axisValue) const;

  // The database this dataset writes to; without one, the running library's.
  void setDatabase(std::weak_ptr<Database> database) { database_ = std::move(database); }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  struct Group {
    std::shared_ptr<NodePath> path;  // null for the free points
    tavlo::Collection* points = nullptr;
  };
  // The free points, or the points of the path under the key's text (absent: 5).
  Group groupOf(int32_t pathKey) const;
  std::shared_ptr<NodePath> pathNamed(std::string_view name) const;
  bool hasFreePointNamed(std::string_view name) const;

  int32_t key_ = 0;
  std::string name_;
  std::shared_ptr<tavlo::Collection> nodes_;
  std::shared_ptr<tavlo::Collection> paths_;
  std::weak_ptr<Database> database_;
};

}  // namespace korrin
