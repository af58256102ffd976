// DataSet: points and paths of one dataset. Every change that writes several rows runs in one
// transaction, and memory changes only after the commit: every check that the in-memory step
// could fail is made before the first write, so a failure leaves database and memory as they
// were. Order numbers move by the same rule in the database and in memory.
#include "library/datasets/data_set.h"

#include <QLocale>
#include <QString>

#include "library/datasets/dataset_store.h"
#include "library/foundation/library_links.h"
#include "library/foundation/utils.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/settings/sql_connection.h"
#include "platform/automation_error.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

using dataset_store::isNumbered;
using tavlo::AutomationError;
using tavlo::ErrorNumber::InvalidProcedureCall;
using tavlo::ErrorNumber::KeyAlreadyAssociated;
using tavlo::ErrorNumber::ObjectVariableNotSet;

// The point an item of a group holds, or null for an item of another kind.
Node* pointOf(const tavlo::Variant& item) {
  // The returned pointer does not own the point; it stays valid only while the group or someone
  // else holds it.
  return item.isObject() ? dynamic_cast<Node*>(item.toObject().get()) : nullptr;
}

// Collections are keyed by the plain decimal text of the database key, so key 12 is found under
// "12". Every lookup and insertion here must use this form.
std::string keyText(int32_t key) {
  return std::to_string(key);
}

template <class T>
const T& required(const std::shared_ptr<T>& object) {
  // Turns a null argument into an automation error that callers can catch, instead of a null
  // dereference.
  if (!object) throw AutomationError(ObjectVariableNotSet);
  return *object;
}

// The key and name of a row just written.
struct StoredRow {
  // Key and name are kept here until the commit; only then are they copied to the object, so a
  // failed write leaves it unchanged.
  int32_t key;
  std::string name;
};

// A new path's row, written inside the caller's transaction and named "Path" followed by its
// key; that key must be new to the dataset's paths (457).
StoredRow storePathRow(sql::Connection& connection, const NodePath& path, int32_t datasetKey,
                       const tavlo::Collection& paths) {
  // The row is inserted first because its name needs the key: key 12 gives "Path12", written by a
  // second statement.
  const int32_t key = dataset_store::insertPath(connection, path.pathType(), datasetKey);
  std::string name = "Path" + keyText(key);
  dataset_store::setPathName(connection, key, name);
  // This check runs while the transaction is still open, so a clash cancels the row, and adding
  // the path to memory later cannot fail on its key.
  if (paths.contains(keyText(key))) throw AutomationError(KeyAlreadyAssociated);
  return {key, std::move(name)};
}

// The in-memory twin of dataset_store::shiftOrderNumbers: adds delta to the order numbers of
// the numbered points of a group from `from` on, leaving `skip` alone.
void shiftOrderNumbers(const tavlo::Collection& points, int32_t from, int delta, const Node* skip) {
  for (const tavlo::Variant& item : points) {
    Node* point = pointOf(item);
    if (!point || point == skip) continue;
    const int16_t n = point->orderNumber();
    // With `from` 3 and delta +1 the numbers 1, 2, 3, 4 become 1, 2, 4, 5. Points without a number
    // are left as they are.
    if (isNumbered(n) && n >= from) point->setOrderNumber(static_cast<int16_t>(n + delta));
  }
}

// Moving the points from `from` up by one must keep every order number in 16 bits (overflow 6).
void checkShiftUpFits(const tavlo::Collection& points, int32_t from, const Node* skip) {
  // Only a point already at 32767 can overflow when moved up by one, so that is the single value
  // looked for. It must run before any change, because the shift itself does not check.
  for (const tavlo::Variant& item : points) {
    const Node* point = pointOf(item);
    if (point && point != skip && isNumbered(point->orderNumber()) &&
        point->orderNumber() >= from && point->orderNumber() == INT16_MAX)
      throw AutomationError(tavlo::ErrorNumber::Overflow);
  }
}

// The entry of the point must be in the group (5 otherwise).
void requireInGroup(const tavlo::Collection& points, const Node& node) {
  points.item(std::string_view(keyText(node.key())));
}

}  // namespace

// Both collections exist from construction on, so the other methods use them without a null check.
DataSet::DataSet() : nodes_(tavlo::Collection::create()), paths_(tavlo::Collection::create()) {}

// Finds the collection a point belongs to: key 0 means the free points of the dataset, any other
// key the points of that path. The returned path pointer keeps the owner of the raw collection
// pointer alive while the caller works with it.
DataSet::Group DataSet::groupOf(int32_t pathKey) const {
  if (pathKey == 0) return {nullptr, nodes_.get()};
  auto path = paths_->itemAs<NodePath>(std::string_view(keyText(pathKey)));
  if (!path) throw AutomationError(ObjectVariableNotSet);
  // The collection has to be read before the path is moved into the result, because the moved-from
  // pointer is empty afterwards.
  tavlo::Collection* points = path->nodes().get();
  return {std::move(path), points};
}

void DataSet::addPathInMemory(const std::shared_ptr<NodePath>& tmpNodePath) {
  // The path must already carry its database key here, since that key becomes its entry in the
  // collection.
  paths_->add(tavlo::Variant(tmpNodePath), keyText(required(tmpNodePath).key()));
}

void DataSet::removePathInMemory(const std::shared_ptr<NodePath>& tmpNodePath) {
  paths_->remove(std::string_view(keyText(required(tmpNodePath).key())));
}

// Adds a point to a group without touching the database. All checks come before the first change,
// and insertNode makes the same ones before writing, so this step can follow a commit. The point
// must already have its final key and order number.
void DataSet::addNodeInMemory(int32_t pathKey, const std::shared_ptr<Node>& tmpNode,
                              const std::shared_ptr<Node>& beforeNode) {
  const Node& node = required(tmpNode);
  const Group group = groupOf(pathKey);
  const std::string key = keyText(node.key());
  if (group.points->contains(key)) throw AutomationError(KeyAlreadyAssociated);
  std::string beforeKey;
  if (beforeNode) {
    // A point cannot be placed before itself.
    if (beforeNode == tmpNode) throw AutomationError(InvalidProcedureCall);
    beforeKey = keyText(beforeNode->key());
    requireInGroup(*group.points, *beforeNode);
  }
  // Only an insertion before another point moves numbers; a point added at the end, or one without
  // a number, leaves the others alone.
  const bool renumber = beforeNode && isNumbered(node.orderNumber());
  if (renumber) checkShiftUpFits(*group.points, node.orderNumber(), &node);

  // Points of a path go through NodePath::addNode and not straight into its collection; free
  // points have no path object, so their collection is used directly.
  if (group.path) {
    group.path->addNode(tmpNode, key, beforeKey);
  } else if (beforeNode) {
    group.points->add(tavlo::Variant(tmpNode), key, beforeKey);
  } else {
    group.points->add(tavlo::Variant(tmpNode), key);
  }
  // The new point is in the group by now and has to be skipped, or it would be moved too.
  // Inserting a point numbered 2 into 1, 2, 3 turns the old numbers into 1, 3, 4 and keeps 2 for
  // the new one.
  if (renumber) shiftOrderNumbers(*group.points, node.orderNumber(), +1, &node);
}

void DataSet::removeNodeInMemory(int32_t pathKey, const std::shared_ptr<Node>& tmpNode) {
  const Node& node = required(tmpNode);
  const Group group = groupOf(pathKey);
  if (group.path) {
    group.path->removeNode(node);
  } else {
    group.points->remove(std::string_view(keyText(node.key())));
  }
  // The removed point keeps its own number; only the points after it close the gap. Removing 2
  // from 1, 2, 3, 4 leaves 1, 2, 3.
  const int16_t removed = node.orderNumber();
  // The sum is calculated as an int, so removing the point numbered 32767 does not wrap around. No
  // point has to be skipped, since the removed one has already left the group.
  if (isNumbered(removed)) shiftOrderNumbers(*group.points, removed + 1, -1, nullptr);
}

// Checks the arguments, writes the rows in one transaction, then sets the point's fields and adds
// it to memory. Errors are logged and reported as null instead of being thrown, so callers must
// test the result.
std::shared_ptr<Node> DataSet::insertNode(const std::shared_ptr<Node>& node, int32_t pathKey,
                                          const std::shared_ptr<Node>& beforeNode) {
  try {
    required(node);
    const Group group = groupOf(pathKey);
    int16_t orderNumber = 0;
    if (beforeNode) {
      if (beforeNode == node) throw AutomationError(InvalidProcedureCall);
      requireInGroup(*group.points, *beforeNode);
      // The new point takes over the number of the point it goes before. If that point has no
      // number, neither gets one and nothing is shifted.
      orderNumber = beforeNode->orderNumber();
      if (isNumbered(orderNumber)) checkShiftUpFits(*group.points, orderNumber, node.get());
    } else {
      // Without a point to go before, the new one is numbered last: in a group of 4 it gets 5. The
      // sum is a double, so it cannot wrap before toInt16 narrows it.
      orderNumber = tavlo::toInt16(group.points->count() + 1.0);
    }

    // The database is held by a weak reference, so the dataset does not keep it alive; lock gives
    // null once it has gone.
    auto connection = dataset_store::openConnection(database_.lock());
    sql::Transaction transaction(*connection);
    // The rows are moved before the new one is inserted. This call has no point to skip, so in the
    // opposite order the new row would be moved as well.
    if (beforeNode && isNumbered(orderNumber))
      dataset_store::shiftOrderNumbers(*connection, key_, pathKey, orderNumber, +1);
    const int32_t key = dataset_store::insertNode(*connection, *node, orderNumber, pathKey, key_);
    // An unnamed point is named after its key, for example "Point7" for key 7, which is known only
    // after the insertion.
    const std::string name = node->name().empty() ? "Point" + keyText(key) : node->name();
    dataset_store::setNodeName(*connection, key, name);
    // Checked before the commit, since a clash found later would leave a stored row without its
    // point in memory.
    if (group.points->contains(keyText(key))) throw AutomationError(KeyAlreadyAssociated);
    transaction.commit();

    // Everything addNodeInMemory checks holds now, so memory follows the committed rows.
    node->setKey(key);
    node->setName(name);
    // The number must be set before the next call, which shifts the other points starting from it.
    node->setOrderNumber(orderNumber);
    addNodeInMemory(pathKey, node, beforeNode);
    return node;
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't insert the point in the database.", e);
    return nullptr;
  }
}

// Removes the row and then the entry in memory. A failure is only logged, and since there is no
// return value, a caller can tell only by looking whether the point is still in the group.
void DataSet::deleteNode(const std::shared_ptr<Node>& node, int32_t pathKey) {
  try {
    required(node);
    const Group group = groupOf(pathKey);
    // A point from another group is refused before anything is written; otherwise the numbers of
    // the wrong group would be shifted.
    requireInGroup(*group.points, *node);
    const int16_t orderNumber = node->orderNumber();

    auto connection = dataset_store::openConnection(database_.lock());
    sql::Transaction transaction(*connection);
    // The shift starts one after the deleted point, as in removeNodeInMemory, so stored and
    // in-memory numbers stay equal.
    if (isNumbered(orderNumber))
      dataset_store::shiftOrderNumbers(*connection, key_, pathKey, orderNumber + 1, -1);
    dataset_store::deleteNode(*connection, node->key());
    transaction.commit();

    removeNodeInMemory(pathKey, node);
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't delete the point in the database.", e);
  }
}

// Writes only the row of the path itself; points it may already hold are not stored. For a path
// together with its points there is insertPathWithNodes.
std::shared_ptr<NodePath> DataSet::insertPath(const std::shared_ptr<NodePath>& tmpNodePath) {
  try {
    const NodePath& path = required(tmpNodePath);
    auto connection = dataset_store::openConnection(database_.lock());
    sql::Transaction transaction(*connection);
    StoredRow stored = storePathRow(*connection, path, key_, *paths_);
    transaction.commit();

    // The key is set before addPathInMemory, which files the path under it.
    tmpNodePath->setKey(stored.key);
    tmpNodePath->setName(std::move(stored.name));
    addPathInMemory(tmpNodePath);
    return tmpNodePath;
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't insert the path in the database.", e);
    return nullptr;
  }
}

// Stores a path and its points in one transaction, so either all rows are written or none. Points
// are numbered by their position in the vector, starting at 1, and any number they had before is
// replaced.
std::shared_ptr<NodePath> DataSet::insertPathWithNodes(
    const std::shared_ptr<NodePath>& tmpNodePath, const std::vector<std::shared_ptr<Node>>& nodes) {
  const char* failure = "Can't insert the path in the database.";
  try {
    // The path and every point are checked for null before the database is opened, so the loops
    // below can dereference them freely.
    const NodePath& path = required(tmpNodePath);
    for (const auto& node : nodes)
      required(node);
    // Order numbers are 16-bit: a path longer than that is refused before anything is written.
    if (nodes.size() > static_cast<size_t>(INT16_MAX))
      throw AutomationError(tavlo::ErrorNumber::Overflow);

    auto connection = dataset_store::openConnection(database_.lock());
    sql::Transaction transaction(*connection);
    StoredRow storedPath = storePathRow(*connection, path, key_, *paths_);
    const int32_t key = storedPath.key;

    // From here on a failure concerns the points, so the logged text changes with the step that is
    // running.
    failure = "Can't insert the point in the database.";
    std::vector<StoredRow> stored;
    stored.reserve(nodes.size());
    dataset_store::NewPointRows rows(*connection);
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Node& node = *nodes[i];
      // The new key of the path, not the one still in the object, ties the point to its path; the
      // object receives its key only after the commit.
      const int32_t nodeKey = rows.insert(node, static_cast<int16_t>(i + 1), key, key_);
      std::string nodeName = node.name().empty() ? "Point" + keyText(nodeKey) : node.name();
      rows.setName(nodeKey, nodeName);
      stored.push_back({nodeKey, std::move(nodeName)});
    }
    transaction.commit();

    // Nothing below can fail: the path's key is new to `paths` and each point's key is new.
    tmpNodePath->setKey(key);
    tmpNodePath->setName(std::move(storedPath.name));
    addPathInMemory(tmpNodePath);
    // The points are appended in vector order with numbers already final, so unlike
    // addNodeInMemory this loop shifts nothing.
    for (size_t i = 0; i < nodes.size(); ++i) {
      const std::shared_ptr<Node>& node = nodes[i];
      node->setKey(stored[i].key);
      node->setName(std::move(stored[i].name));
      // i + 1 fits into 16 bits because longer vectors were refused at the start.
      node->setOrderNumber(static_cast<int16_t>(i + 1));
      tmpNodePath->addNode(node, keyText(stored[i].key));
    }
    return tmpNodePath;
  } catch (const std::exception& e) {
    dataset_store::logFailure(failure, e);
    return nullptr;
  }
}

bool DataSet::updateNode(const std::shared_ptr<Node>& node,
                         const std::shared_ptr<NodePath>& tmpNodePath) {
  try {
    required(node);
    auto connection = dataset_store::openConnection(database_.lock());
    dataset_store::updateNode(*connection, *node);
    // The path's length depends on its points, so it is calculated again after the point is
    // stored. Without a path, as for a free point, this step is left out.
    if (tmpNodePath) tmpNodePath->calculateLength(true);
    return true;
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't update the point in the database.", e);
    return false;
  }
}

// The pathType argument is ignored; the row gets the name and type that the path object holds.
void DataSet::updatePath(const std::shared_ptr<NodePath>& tmpNodePath, int16_t /*pathType*/) {
  if (!tmpNodePath) {
    // Without a path there is no row to write; the type of other paths is never changed here.
    logMessage("No path was given to update; no path was changed.", LogSource::DATABASE_SOURCE,
               kUnknownCode, LogLevel::WARNING);
    return;
  }
  try {
    auto connection = dataset_store::openConnection(database_.lock());
    dataset_store::updatePath(*connection, tmpNodePath->key(), tmpNodePath->name(),
                              tmpNodePath->pathType());
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't update the path(s) in the database.", e);
  }
}

void DataSet::deletePath(const std::shared_ptr<NodePath>& tmpNodePath) {
  try {
    // The key is copied after the null check, so both the membership check and the deletion work
    // with the same value.
    const int32_t key = required(tmpNodePath).key();
    paths_->item(std::string_view(keyText(key)));  // a path of this dataset (5 otherwise)
    auto connection = dataset_store::openConnection(database_.lock());
    sql::Transaction transaction(*connection);
    dataset_store::deletePath(*connection, key);
    transaction.commit();

    // Memory follows only after the commit, so a failed deletion leaves the path in the dataset.
    removePathInMemory(tmpNodePath);
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't delete the path in the database.", e);
  }
}

// Returns the first path whose name is exactly equal, with upper and lower case distinct, or null
// when there is none. Items that are not paths are passed over.
std::shared_ptr<NodePath> DataSet::pathNamed(std::string_view name) const {
  for (const tavlo::Variant& item : *paths_) {
    auto path = item.toObjectOf<NodePath>();
    if (path && path->name() == name) return path;
  }
  return nullptr;
}

bool DataSet::hasFreePointNamed(std::string_view name) const {
  for (const tavlo::Variant& item : *nodes_) {
    auto point = item.toObjectOf<Node>();
    if (point && point->name() == name) return true;
  }
  return false;
}

std::shared_ptr<NodePath> DataSet::getPathByName(const std::string& pathName) const {
  return pathNamed(pathName);
}

// Paths share their names with the free points, so both are searched. Points inside paths are not
// looked at.
bool DataSet::isValidPathName(const std::string& pathName) const {
  return libraryUtils().isValidVariableName(pathName) && !pathNamed(pathName) &&
         !hasFreePointNamed(pathName);
}

// A point's name must be unique within its own group and differ from every path name, but two
// paths may each have a point called "Start". An unknown pathKey raises an error here, because
// nothing catches what groupOf throws.
bool DataSet::isValidNodeName(const std::string& nodeName, int32_t pathKey) const {
  if (!libraryUtils().isValidVariableName(nodeName)) return false;
  const Group group = groupOf(pathKey);
  for (const tavlo::Variant& item : *group.points) {
    auto point = item.toObjectOf<Node>();
    if (point && point->name() == nodeName) return false;
  }
  return !pathNamed(nodeName);
}

bool DataSet::isValidAxisValue(const std::string& axisValue) const {
  bool ok = false;
  // The text is read by the rules of the default locale, so "1,5" is a number where the comma is
  // the decimal sign. Surrounding spaces are ignored, and an empty text is not valid.
  QLocale().toDouble(QString::fromStdString(axisValue).trimmed(), &ok);
  return ok;
}

// The table is built once, on the first call, and shared by all datasets. A method that is not
// listed, such as insertPathWithNodes, can be called from C++ but not by name through late
// binding.
const tavlo::ClassInfo& DataSet::classInfo() const {
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<DataSet>("DataSet")
          .property("key", &DataSet::key, &DataSet::setKey)
          .let("name", &DataSet::setName)
          .get("name", &DataSet::name)
          .method("addPathInMemory", &DataSet::addPathInMemory, {{"tmpNodePath"}})
          .method("removePathInMemory", &DataSet::removePathInMemory, {{"tmpNodePath"}})
          .get("nodes", &DataSet::nodes)
          .get("paths", &DataSet::paths)
          .method("insertNode", &DataSet::insertNode, {{"Node"}, {"pathKey"}, {"beforeNode"}})
          .method("addNodeInMemory", &DataSet::addNodeInMemory,
                  {{"pathKey"}, {"tmpNode"}, {"beforeNode"}})
          .method("deleteNode", &DataSet::deleteNode, {{"Node"}, {"pathKey"}})
          .method("removeNodeInMemory", &DataSet::removeNodeInMemory, {{"pathKey"}, {"tmpNode"}})
          .method("insertPath", &DataSet::insertPath, {{"tmpNodePath"}})
          .method("updateNode", &DataSet::updateNode, {{"Node"}, {"tmpNodePath"}})
          .method("updatePath", &DataSet::updatePath, {{"tmpNodePath"}, {"pathType"}})
          .method("deletePath", &DataSet::deletePath, {{"tmpNodePath"}})
          .method("getPathByName", &DataSet::getPathByName, {{"pathName"}})
          .method("isValidPathName", &DataSet::isValidPathName, {{"pathName"}})
          .method("isValidNodeName", &DataSet::isValidNodeName, {{"nodeName"}, {"pathKey"}})
          .method("isValidAxisValue", &DataSet::isValidAxisValue, {{"axisValue"}})
          .argumentsByReference({"addPathInMemory", "removePathInMemory", "insertNode",
                                 "addNodeInMemory", "deleteNode", "removeNodeInMemory",
                                 "insertPath", "updateNode", "updatePath", "deletePath",
                                 "getPathByName", "isValidPathName", "isValidNodeName",
                                 "isValidAxisValue"})
          .build();
  return info;
}

}  // namespace korrin
