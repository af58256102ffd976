// The dataset trees of the program windows (the dataset chooser, the New Program wizard): every
// node carries a text key, a database key followed by a kind word ("12path", "3nodes",
// "3dataset", "5node", "5axis2", and "root"), from which a node's kind and its record are found
// and its breadcrumb is made.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

namespace korrin {
class DataSets;
}

namespace tavlo::editors {

QTreeWidgetItem* newTreeNode(const std::string& key, const std::string& text, bool bold = false);
std::string treeKeyOf(const QTreeWidgetItem& item);
// The database key at the start of a node's key; 0 when it has none ("root").
int32_t databaseKeyOf(const std::string& treeKey);
// The node's key followed by the key of each ancestor up to the root, joined by ".".
std::string breadcrumbOf(const QTreeWidgetItem& item);

// What a tree shows below each dataset.
struct DatasetTreeParts {
  bool boldDatasets = false;
  bool points = false;      // "Points" with the free points
  bool paths = false;       // "Paths" with the paths
  bool pathPoints = false;  // the points of each path under it
  bool expanded = false;    // datasets and their "Paths" folders expanded
  int axes = 0;             // axis values under every point: axes 1 to this, in the display unit
};

// Fills trees with the root "Position Data" (bold, expanded) and every dataset in collection
// order with the parts asked for. A point shown in several trees of one filler is made once
// and copied, axis values and all.
class DatasetTreeFiller {
 public:
  DatasetTreeFiller();
  ~DatasetTreeFiller();
  DatasetTreeFiller(const DatasetTreeFiller&) = delete;
  DatasetTreeFiller& operator=(const DatasetTreeFiller&) = delete;

  // The root.
  QTreeWidgetItem* fill(QTreeWidget& tree, const korrin::DataSets& datasets,
                        const DatasetTreeParts& parts);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One tree filled by a filler of its own; the root.
QTreeWidgetItem* fillDatasetTree(QTreeWidget& tree, const korrin::DataSets& datasets,
                                 const DatasetTreeParts& parts);

}  // namespace tavlo::editors
