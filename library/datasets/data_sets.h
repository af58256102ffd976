// DataSets: every dataset of the settings database with its paths and points, loaded once at
// construction and from then on changed in memory and in the database together; lookups by key,
// name and breadcrumb of the dataset tree, chains of appended paths, and dataset names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/collection.h"
#include "platform/dispatch.h"

namespace korrin {

class DataSet;
class Database;
class NodePath;

class DataSets final : public tavlo::Dispatch {
 public:
  // Loads datasets, paths and points through the database's connection (the running library's
  // database when none is given). Each of the three loading steps ends at its first bad row
  // (logged) and keeps the rows before it; the next step still runs.
  explicit DataSets(std::shared_ptr<Database> database = nullptr);
  ~DataSets() override;
  DataSets(const DataSets&) = delete;
  DataSets& operator=(const DataSets&) = delete;

  // The dataset with key 1; the collection's not-found error (5) when there is none.
  std::shared_ptr<DataSet> GLOBAL_DATASET() const;

  // Breadcrumbs: "<path>path.<dataset>paths.<dataset>dataset..." names a path,
  // "<dataset>nodes.<dataset>dataset..." the free points of a dataset. A first part of another
  // kind gives null; a path or free-points form that names nothing loaded logs "BCD program data
  // is not valid. Program can't be loaded." and gives null.
  // The live point collection of the path or of the dataset's free points.
  std::shared_ptr<tavlo::Collection> getNodesFromBreadCrumb(const std::string& tmpBreadCrumb) const;
  std::shared_ptr<DataSet> getDatasetFromBreadCrumb(const std::string& tmpBreadCrumb) const;
  // Only a path form names a path.
  std::shared_ptr<NodePath> getPathFromBreadCrumb(const std::string& tmpBreadCrumb) const;

  // The first dataset named exactly so, or null.
  std::shared_ptr<DataSet> getDatasetByName(const std::string& datasetName) const;

  // Stores a new dataset, then gives the object its key and the name "Dataset" followed by the
  // key and appends it to the collection. Null on failure (logged), nothing changed.
  std::shared_ptr<DataSet> insertDataset(const std::shared_ptr<DataSet>& tmpDataset);
  // Writes the dataset's current name to its row (the caller checks it first). Failures are
  // logged.
  void updateDataset(const std::shared_ptr<DataSet>& tmpDataset);
  // Deletes the dataset's points, paths and row and takes it out of the collection; false on
  // failure (logged), with database and memory as they were. The global dataset is not refused.
  bool deleteDataset(const std::shared_ptr<DataSet>& tmpDataset);
  // Memory only: takes the dataset out of the collection (absent: 5).
  void removeDatasetInMemory(const std::shared_ptr<DataSet>& tmpDataset);

  // Every dataset under its key's decimal text, in loading order, then in order of insertion;
  // the live collection.
  const std::shared_ptr<tavlo::Collection>& dataSets() const { return dataSets_; }

  // Appends a copy of secondPath to the end of firstPath's chain of next paths (memory only)
  // and returns firstPath; secondPath null cuts the chain after firstPath. Two stored paths of
  // the same key are refused (logged, null).
  std::shared_ptr<NodePath> AppendPaths(const std::shared_ptr<NodePath>& firstPath,
                                        const std::shared_ptr<NodePath>& secondPath);

  // A valid variable name that no dataset has (case counts).
  bool isValidDatasetName(const std::string& datasetName) const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  void loadDatasets();
  void loadPaths();
  void loadNodes();
  // The dataset under a key text (5 when absent, 13 for an item of another kind).
  std::shared_ptr<DataSet> datasetAt(const std::string& keyText) const;

  std::shared_ptr<Database> database_;
  std::shared_ptr<tavlo::Collection> dataSets_;
};

}  // namespace korrin
