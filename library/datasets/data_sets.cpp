// DataSets: loading every dataset, path and point at construction, lookups by key, name and
// breadcrumb, creating, renaming and deleting datasets (each write in one transaction, memory
// changed after the commit), and chains of appended paths.
#include "library/datasets/data_sets.h"

#include <optional>
#include <unordered_set>

#include "library/datasets/breadcrumb.h"
#include "library/datasets/data_set.h"
#include "library/datasets/dataset_store.h"
#include "library/foundation/error_codes.h"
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

using tavlo::AutomationError;
using tavlo::ErrorNumber::InvalidUseOfNull;
using tavlo::ErrorNumber::KeyAlreadyAssociated;
using tavlo::ErrorNumber::ObjectVariableNotSet;

// Turns a null object into error 91 before anything is read through it. The reference it returns
// lasts only as long as the caller's pointer keeps the object alive.
template <class T>
const T& required(const std::shared_ptr<T>& object) {
  if (!object) throw AutomationError(ObjectVariableNotSet);
  return *object;
}

// Column readers of the loading steps: the conversions of the stored values, with the value a
// NULL stands for or, where a value is required, invalid use of Null (94).
std::string trimmedText(const sql::Statement& row, int column) {
  // A NULL name reads as an empty text, so a row without a name still loads.
  const std::optional<std::string> text = row.text(column);
  return text ? std::string(tavlo::trimBlanks(*text)) : std::string();
}

// Keeps the key as text because the collections are looked up by text. A NULL key throws, and in
// the loading steps that ends the step at this row.
std::string requiredKeyText(const sql::Statement& row, int column) {
  const std::optional<std::string> text = row.text(column);
  if (!text) throw AutomationError(InvalidUseOfNull);
  return std::string(tavlo::trimBlanks(*text));
}

// Returns the plain double; callers narrow it with toInt32. A double holds every 32-bit integer
// exactly, so keys lose nothing on the way.
double requiredNumber(const sql::Statement& row, int column) {
  const std::optional<double> value = row.number(column);
  if (!value) throw AutomationError(InvalidUseOfNull);
  return *value;
}

// The fallback replaces NULL only: a stored 0 stays 0, and a stored value still goes through the
// toInt32 conversion.
int32_t longOr(const sql::Statement& row, int column, int32_t fallback) {
  const std::optional<double> value = row.number(column);
  return value ? tavlo::toInt32(*value) : fallback;
}

int16_t integerOr(const sql::Statement& row, int column, int16_t fallback) {
  const std::optional<double> value = row.number(column);
  return value ? tavlo::toInt16(*value) : fallback;
}

// Shared by the three breadcrumb lookups, which log this one sentence whatever the cause and drop
// the text of the exception.
void logBreadcrumbFailure() {
  logMessage("BCD program data is not valid. Program can't be loaded.", LogSource::All,
             kUnknownCode, LogLevel::Error);
}

// What a breadcrumb names among the loaded datasets.
struct Named {
  // Set in every result that resolve returns.
  std::shared_ptr<DataSet> dataset;
  // Null for a free-points breadcrumb, and also for a path breadcrumb when the caller did not ask
  // for the path.
  std::shared_ptr<NodePath> path;
};

}  // namespace

// The order matters: a path row needs its dataset already in the collection, and a point row needs
// its dataset and, unless it is a free point, its path. Each step catches its own exceptions, so a
// failed step leaves later rows without their parents but does not stop construction.
DataSets::DataSets(std::shared_ptr<Database> database) : database_(std::move(database)) {
  logMessage(LogLevel::DEVELOPER, "Initializing datasets");
  logMessage(LogLevel::DEVELOPER, "Loading datasets");
  loadDatasets();
  logMessage(LogLevel::DEVELOPER, "Loading paths");
  loadPaths();
  logMessage(LogLevel::DEVELOPER, "Loading nodes");
  loadNodes();
}

// Saves nothing here, since changes are written to the database when they are made; the members
// then release the collection and the database.
DataSets::~DataSets() {
  logMessage(LogLevel::DEVELOPER, "Terminating dataset");
}

void DataSets::loadDatasets() {
  // Created before the try block, so the collection exists, empty, even when the database cannot
  // be opened. The later steps and all lookups rely on it being non-null.
  dataSets_ = tavlo::Collection::create();
  try {
    auto connection = dataset_store::openConnection(database_);
    auto rows =
        connection->prepare("SELECT datasetKey, datasetName FROM Dataset ORDER BY datasetKey");
    while (rows.step()) {
      auto dataset = DataSet::create();
      dataset->setKey(tavlo::toInt32(requiredNumber(rows, 0)));
      dataset->setName(trimmedText(rows, 1));
      // Hands on the same database, so that the dataset's own point and path writes go where it
      // was loaded from.
      dataset->setDatabase(database_);
      // The decimal text of the key is the form datasetAt searches for; dataset 12 is found under
      // "12". A duplicate key throws and ends the loading.
      dataSets_->add(tavlo::Variant(dataset), std::to_string(dataset->key()));
    }
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't load the datasets from the database.", e);
  }
}

void DataSets::loadPaths() {
  try {
    auto connection = dataset_store::openConnection(database_);
    auto rows = connection->prepare(
        "SELECT pathKey, pathName, pathType, datasetKey FROM Path ORDER BY pathKey ASC");
    std::string datasetKey;
    std::shared_ptr<DataSet> dataset;
    while (rows.step()) {
      auto path = NodePath::create();
      path->setKey(tavlo::toInt32(requiredNumber(rows, 0)));
      path->setName(trimmedText(rows, 1));
      // A path stored without a type counts as linear.
      path->setPathType(integerOr(rows, 2, LINEAR_PATH));
      std::string key = requiredKeyText(rows, 3);
      // Remembers the last dataset to save lookups. Rows come by path key, so datasets may
      // alternate: dataset keys 1, 1, 2, 1 cost three lookups. A key with no loaded dataset throws
      // in datasetAt and ends this step.
      if (!dataset || key != datasetKey) {
        dataset = datasetAt(key);
        datasetKey = std::move(key);
      }
      dataset->addPathInMemory(path);
    }
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't load the paths from the database.", e);
  }
}

void DataSets::loadNodes() {
  try {
    auto connection = dataset_store::openConnection(database_);
    // The order gives every group its points by ascending order number, ties by key.
    auto rows = connection->prepare(
        "SELECT nodeKey, nodeName, p1, p2, p3, p4, p5, p6, p7, p8, pathKey, datasetKey, "
        "orderNumber, speed, acceleration, mode FROM Node "
        "ORDER BY datasetKey ASC, pathKey ASC, orderNumber ASC, nodeKey ASC");
    std::string datasetKey;
    std::shared_ptr<DataSet> dataset;
    while (rows.step()) {
      auto node = Node::create();
      node->setKey(tavlo::toInt32(requiredNumber(rows, 0)));
      node->setName(trimmedText(rows, 1));
      // Columns 0 and 1 hold the key and name, so axis n sits in column n + 1: axis 1 in column 2,
      // axis 3 in column 4. These three must have a value; a NULL ends the loading.
      for (int16_t axis = 1; axis <= 3; ++axis)
        node->setAxis(axis, tavlo::toInt32(requiredNumber(rows, 1 + axis)));
      // The remaining axes may be NULL and then read as 0.
      for (int16_t axis = 4; axis <= Node::kAxisCount; ++axis)
        node->setAxis(axis, longOr(rows, 1 + axis, 0));
      // A NULL path key means a free point, just as 0 does; shiftOrderNumbers treats the two alike
      // in its SQL.
      const int32_t pathKey = longOr(rows, 10, 0);
      std::string key = requiredKeyText(rows, 11);
      // NULL becomes -1, the mark of a point whose order was never set, so later renumbering
      // passes it by.
      node->setOrderNumber(integerOr(rows, 12, -1));
      node->setSpeed(integerOr(rows, 13, 10));
      node->setAcceleration(integerOr(rows, 14, 10));
      node->setMode(integerOr(rows, 15, 0));
      // Rows are sorted by dataset key here, so one lookup serves the whole run of a dataset's
      // points.
      if (!dataset || key != datasetKey) {
        dataset = datasetAt(key);
        datasetKey = std::move(key);
      }
      // With no beforeNode the point goes to the end of its group and nothing is renumbered, so
      // the order of the query becomes the order of the collection. A path key that is not in the
      // dataset throws and ends the step.
      dataset->addNodeInMemory(pathKey, node, nullptr);
    }
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't load the points from the database.", e);
  }
}

std::shared_ptr<DataSet> DataSets::datasetAt(const std::string& keyText) const {
  return dataSets_->itemAs<DataSet>(std::string_view(keyText));
}

std::shared_ptr<DataSet> DataSets::GLOBAL_DATASET() const {
  return datasetAt("1");
}

namespace {

// The dataset (and, when asked, the path) of a path or free-points breadcrumb; nothing for a
// breadcrumb of another kind. Throws when the form cannot be read or names nothing loaded.
std::optional<Named> resolve(const DataSets& sets, const std::string& text, bool withPath) {
  // Separates two outcomes: a breadcrumb of another kind is an ordinary "nothing" that callers
  // pass on silently, while an unreadable form throws so that they log it.
  const Breadcrumb crumb = parseBreadcrumb(text);
  if (crumb.kind == Breadcrumb::Kind::Other) return std::nullopt;
  if (crumb.kind == Breadcrumb::Kind::Invalid)
    throw AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  Named named;
  named.dataset = sets.dataSets()->itemAs<DataSet>(std::string_view(crumb.datasetKey));
  if (!named.dataset) throw AutomationError(ObjectVariableNotSet);
  // Without withPath the path key is not looked up, so a path breadcrumb still gives its dataset
  // when that path is not loaded.
  if (crumb.kind == Breadcrumb::Kind::Path && withPath) {
    named.path = named.dataset->paths()->itemAs<NodePath>(std::string_view(crumb.pathKey));
    if (!named.path) throw AutomationError(ObjectVariableNotSet);
  }
  return named;
}

}  // namespace

std::shared_ptr<tavlo::Collection> DataSets::getNodesFromBreadCrumb(
    const std::string& tmpBreadCrumb) const {
  try {
    const std::optional<Named> named = resolve(*this, tmpBreadCrumb, true);
    if (!named) return nullptr;
    // Because the path was asked for, a path form either has its path here or has already thrown;
    // a null path can therefore only mean the free points.
    return named->path ? named->path->nodes() : named->dataset->nodes();
  } catch (const std::exception&) {
    logBreadcrumbFailure();
    return nullptr;
  }
}

std::shared_ptr<DataSet> DataSets::getDatasetFromBreadCrumb(
    const std::string& tmpBreadCrumb) const {
  try {
    const std::optional<Named> named = resolve(*this, tmpBreadCrumb, false);
    return named ? named->dataset : nullptr;
  } catch (const std::exception&) {
    logBreadcrumbFailure();
    return nullptr;
  }
}

std::shared_ptr<NodePath> DataSets::getPathFromBreadCrumb(const std::string& tmpBreadCrumb) const {
  try {
    const std::optional<Named> named = resolve(*this, tmpBreadCrumb, true);
    // A free-points form resolves without error but has no path, so the result is null and nothing
    // is logged.
    return named ? named->path : nullptr;
  } catch (const std::exception&) {
    logBreadcrumbFailure();
    return nullptr;
  }
}

// Walks the collection in its own order and compares case-sensitively; with two datasets of the
// same name the earlier one wins.
std::shared_ptr<DataSet> DataSets::getDatasetByName(const std::string& datasetName) const {
  for (const tavlo::Variant& item : *dataSets_) {
    auto dataset = item.toObjectOf<DataSet>();
    if (dataset && dataset->name() == datasetName) return dataset;
  }
  return nullptr;
}

std::shared_ptr<DataSet> DataSets::insertDataset(const std::shared_ptr<DataSet>& tmpDataset) {
  try {
    required(tmpDataset);
    auto connection = dataset_store::openConnection(database_);
    // Covers both writes below, so an exception before the commit leaves no row with its temporary
    // name behind.
    sql::Transaction transaction(*connection);
    // The key is known only once the row exists, so the row is inserted first and named
    // afterwards: key 7 gives "Dataset7".
    const int32_t key = dataset_store::insertDataset(*connection);
    const std::string keyText = std::to_string(key);
    const std::string name = "Dataset" + keyText;
    dataset_store::setDatasetName(*connection, key, name);
    // Tested before the commit because the add further down would throw on a used key, and by then
    // the row could no longer be taken back.
    if (dataSets_->contains(keyText)) throw AutomationError(KeyAlreadyAssociated);
    transaction.commit();

    // The object changes only from here on, after the commit, so a failed insertion leaves it with
    // its old key, name and database.
    tmpDataset->setKey(key);
    tmpDataset->setName(name);
    tmpDataset->setDatabase(database_);
    dataSets_->add(tavlo::Variant(tmpDataset), keyText);
    return tmpDataset;
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't insert the dataset in the database.", e);
    return nullptr;
  }
}

// One statement, so no explicit transaction. A key without a row changes no rows, which the store
// raises as an error and this method logs.
void DataSets::updateDataset(const std::shared_ptr<DataSet>& tmpDataset) {
  try {
    const DataSet& dataset = required(tmpDataset);
    auto connection = dataset_store::openConnection(database_);
    dataset_store::setDatasetName(*connection, dataset.key(), dataset.name());
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't update the dataset in the database.", e);
  }
}

bool DataSets::deleteDataset(const std::shared_ptr<DataSet>& tmpDataset) {
  try {
    const int32_t key = required(tmpDataset).key();
    // The result is dropped; the call is made for its exception. Checking before any deletion also
    // means that the removal after the commit finds its key.
    datasetAt(std::to_string(key));  // a loaded dataset (5 otherwise)
    auto connection = dataset_store::openConnection(database_);
    sql::Transaction transaction(*connection);
    dataset_store::deleteDataset(*connection, key);
    transaction.commit();

    removeDatasetInMemory(tmpDataset);
    return true;
  } catch (const std::exception& e) {
    dataset_store::logFailure("Can't delete the dataset in the database.", e);
    return false;
  }
}

void DataSets::removeDatasetInMemory(const std::shared_ptr<DataSet>& tmpDataset) {
  // Goes by key, not by object: another DataSet object carrying the same key removes the one held
  // in the collection.
  dataSets_->remove(std::string_view(std::to_string(required(tmpDataset).key())));
}

std::shared_ptr<NodePath> DataSets::AppendPaths(const std::shared_ptr<NodePath>& firstPath,
                                                const std::shared_ptr<NodePath>& secondPath) {
  // Thrown to the caller, unlike the refusal of a duplicate below, which is logged and answered
  // with null.
  if (!firstPath) throw AutomationError(ObjectVariableNotSet);
  NodePath& first = *firstPath;
  if (!secondPath) {
    first.setNextPath(nullptr);
  } else {
    // Paths not yet stored share key 0, so equal zeros do not count as duplicates.
    if (first.key() != 0 && first.key() == secondPath->key()) {
      logMessage(
          secondPath->name() + " is duplicate path. Only unique paths can be appended together.",
          LogSource::All, kUnknownCode, LogLevel::Error);
      return nullptr;
    }
    // Chains cannot loop (NodePath::setNextPath refuses the link); the walk still ends at the
    // first path seen twice.
    NodePath* last = &first;
    // Starts with the first path already in the set, so a link back to it is caught as well: for
    // A, B, A the second A fails to insert and raises the error.
    std::unordered_set<const NodePath*> seen{last};
    while (last->nextPath()) {
      last = last->nextPath().get();
      if (!seen.insert(last).second)
        raiseError(ErrorCodes::INVALID_ARGUMENTS,
                   "The chain of paths appended to " + first.name() + " loops back on itself.");
    }
    // Links a copy, so the caller's secondPath does not itself become part of the chain.
    last->setNextPath(secondPath->clone());
  }
  // The level is tested first because the chain's text would otherwise be built even when the
  // message is not wanted.
  if (doLogMessage(LogLevel::DEVELOPER))
    logMessage(LogLevel::DEVELOPER, "Appended path = " + first.toStringAppendedPaths());
  return firstPath;
}

bool DataSets::isValidDatasetName(const std::string& datasetName) const {
  // The name rule is tested first, so the collection is searched only for well-formed names. A
  // dataset's own current name counts as taken.
  return libraryUtils().isValidVariableName(datasetName) && !getDatasetByName(datasetName);
}

const tavlo::ClassInfo& DataSets::classInfo() const {
  // Built once, on the first call, and shared by all instances. The strings are the names callers
  // use, so renaming a C++ method need not change them.
  static const tavlo::ClassInfo info =
      tavlo::ClassBuilder<DataSets>("DataSets")
          .get("GLOBAL_DATASET", &DataSets::GLOBAL_DATASET)
          .method("getNodesFromBreadCrumb", &DataSets::getNodesFromBreadCrumb, {{"tmpBreadCrumb"}})
          .method("getDatasetFromBreadCrumb", &DataSets::getDatasetFromBreadCrumb,
                  {{"tmpBreadCrumb"}})
          .method("getPathFromBreadCrumb", &DataSets::getPathFromBreadCrumb, {{"tmpBreadCrumb"}})
          .method("getDatasetByName", &DataSets::getDatasetByName, {{"datasetName"}})
          .method("insertDataset", &DataSets::insertDataset, {{"tmpDataset"}})
          .method("updateDataset", &DataSets::updateDataset, {{"tmpDataset"}})
          .method("deleteDataset", &DataSets::deleteDataset, {{"tmpDataset"}})
          .method("removeDatasetInMemory", &DataSets::removeDatasetInMemory, {{"tmpDataset"}})
          .get("DataSets", &DataSets::dataSets)
          .method("AppendPaths", &DataSets::AppendPaths, {{"firstPath"}, {"secondPath"}})
          .method("isValidDatasetName", &DataSets::isValidDatasetName, {{"datasetName"}})
          .build();
  return info;
}

}  // namespace korrin
