// The dataset trees' nodes and keys.
#include "app/editors/dataset_tree_nodes.h"

#include <QTreeWidget>
#include <charconv>
#include <optional>
#include <unordered_map>

#include "app/shell/axis_value_format.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "platform/collection.h"

namespace tavlo::editors {
namespace {

// Builds trees of datasets, points and paths whose nodes each carry a text key in a data role
// beside the visible text. fill makes the root, then a node per dataset with the parts asked for,
// and leaves points to the filler's State. State remembers the points and axis texts it has met,
// so a point listed both as a free point and in several paths is built once and cloned after that.
// Children are gathered in lists and attached together, and expansion comes last, when the nodes
// are in the tree.
constexpr int kKeyRole = Qt::UserRole;

}  // namespace

QTreeWidgetItem* newTreeNode(const std::string& key, const std::string& text, bool bold) {
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(text)});
  item->setData(0, kKeyRole, QString::fromStdString(key));
  if (bold) {
    QFont font = item->font(0);
    font.setBold(true);
    item->setFont(0, font);
  }
  return item;
}

std::string treeKeyOf(const QTreeWidgetItem& item) {
  return item.data(0, kKeyRole).toString().toStdString();
}

int32_t databaseKeyOf(const std::string& treeKey) {
  int32_t key = 0;
  // Parsing stops at the first character that is no digit, so "12path" gives 12. With no leading
  // number, as in "root", or one too large for 32 bits, from_chars leaves key untouched at 0.
  std::from_chars(treeKey.data(), treeKey.data() + treeKey.size(), key);
  return key;
}

std::string breadcrumbOf(const QTreeWidgetItem& item) {
  std::string crumb = treeKeyOf(item);
  // Walks from the item outwards, so the root comes last: a free point may give
  // "5node.3nodes.3dataset.root".
  for (const QTreeWidgetItem* up = item.parent(); up; up = up->parent())
    crumb += "." + treeKeyOf(*up);
  return crumb;
}

struct DatasetTreeFiller::State {
  std::optional<shell::AxisValueFormat> format;
  // The texts of the axis values met so far (unused axes and repeated positions are common).
  std::unordered_map<uint64_t, QString> texts;
  // The first node made of each point (with the axes it has), owned by its tree.
  std::unordered_map<int32_t, std::pair<int, QTreeWidgetItem*>> made;

  // Returns a node without a parent, which the caller must attach. A remembered node is reused
  // only when it was made with the same number of axes; otherwise a new one is built and takes its
  // place in the map.
  QTreeWidgetItem* pointNode(const korrin::Node& point, int axes) {
    const auto found = made.find(point.key());
    // clone copies the axis children and their keys too, so every copy of a point has the same key
    // and only the breadcrumb tells them apart.
    if (found != made.end() && found->second.first == axes) return found->second.second->clone();
    const QString key = QString::number(point.key());
    auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(point.name())});
    item->setData(0, kKeyRole, key + "node");
    if (axes > 0) {
      // Made on the first point that shows axes. axisText dereferences format unchecked, so this
      // must run before it is called.
      if (!format) format.emplace();
      QList<QTreeWidgetItem*> values;
      values.reserve(axes);
      for (int axis = 1; axis <= axes; ++axis) {
        auto* value = new QTreeWidgetItem(
            QStringList{axisText(axis, point.axis(static_cast<int16_t>(axis)))});
        value->setData(0, kKeyRole, key + "axis" + QString::number(axis));
        values.push_back(value);
      }
      item->addChildren(values);
    }
    // The map does not own the item. It must still exist when the same point is met again, so a
    // tree filled earlier has to outlive further fills by this filler.
    made[point.key()] = {axes, item};
    return item;
  }

  const QString& axisText(int axis, int32_t counts) {
    // The axis takes the upper 32 bits and the counts the lower. The cast to uint32_t keeps a
    // negative count from spreading its sign into the axis: axis 2 with counts -1 gives
    // 0x00000002FFFFFFFF.
    const uint64_t key = (static_cast<uint64_t>(axis) << 32) | static_cast<uint32_t>(counts);
    auto [text, added] = texts.try_emplace(key);
    if (added) text->second = format->axisText(axis, counts);
    return text->second;
  }

  void addPoints(QTreeWidgetItem& parent, const Collection* points, int axes) {
    if (!points) return;
    QList<QTreeWidgetItem*> children;
    children.reserve(points->count());
    for (const Variant& entry : *points)
      children.push_back(pointNode(*entry.toObjectOf<korrin::Node>(), axes));
    parent.addChildren(children);
  }
};

DatasetTreeFiller::DatasetTreeFiller() : state_(std::make_unique<State>()) {}
DatasetTreeFiller::~DatasetTreeFiller() = default;

QTreeWidgetItem* fillDatasetTree(QTreeWidget& tree, const korrin::DataSets& datasets,
                                 const DatasetTreeParts& parts) {
  return DatasetTreeFiller().fill(tree, datasets, parts);
}

QTreeWidgetItem* DatasetTreeFiller::fill(QTreeWidget& tree, const korrin::DataSets& datasets,
                                         const DatasetTreeParts& parts) {
  auto* root = newTreeNode("root", "Position Data", true);
  tree.addTopLevelItem(root);
  QList<QTreeWidgetItem*> datasetNodes;
  for (const Variant& entry : *datasets.dataSets()) {
    const auto dataset = entry.toObjectOf<korrin::DataSet>();
    const std::string key = std::to_string(dataset->key());
    QTreeWidgetItem* node = newTreeNode(key + "dataset", dataset->name(), parts.boldDatasets);
    if (parts.points) {
      QTreeWidgetItem* points = newTreeNode(key + "nodes", "Points", true);
      node->addChild(points);
      state_->addPoints(*points, dataset->nodes().get(), parts.axes);
    }
    if (parts.paths) {
      QTreeWidgetItem* paths = newTreeNode(key + "paths", "Paths", true);
      node->addChild(paths);
      QList<QTreeWidgetItem*> pathNodes;
      for (const Variant& pathEntry : *dataset->paths()) {
        const auto path = pathEntry.toObjectOf<korrin::NodePath>();
        QTreeWidgetItem* pathNode = newTreeNode(std::to_string(path->key()) + "path", path->name());
        if (parts.pathPoints) state_->addPoints(*pathNode, path->nodes().get(), parts.axes);
        pathNodes.push_back(pathNode);
      }
      paths->addChildren(pathNodes);
    }
    datasetNodes.push_back(node);
  }
  root->addChildren(datasetNodes);
  // Expansion is a state of the view, so it takes effect only on items already in a tree; hence it
  // follows addChildren.
  root->setExpanded(true);
  if (parts.expanded)
    for (QTreeWidgetItem* node : datasetNodes) {
      node->setExpanded(true);
      // "Paths" is added after "Points", so it is the last child whether or not points are shown.
      if (parts.paths) node->child(node->childCount() - 1)->setExpanded(true);
    }
  return root;
}

}  // namespace tavlo::editors
