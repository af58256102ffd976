// The dataset trees' nodes and keys.
#include "app/editors/dataset_tree_nodes.h"

#include <QTreeWidget>
#include <charconv>

#include "app/teach/axis_value_format.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "platform/collection.h"

namespace tavlo::editors {
namespace {

constexpr int kKeyRole = Qt::UserRole;

void addPoints(QTreeWidgetItem& parent, const Collection* points, int axes,
               teach::AxisValueFormat* format) {
  if (!points) return;
  QList<QTreeWidgetItem*> children;
  children.reserve(points->count());
  for (const Variant& entry : *points) {
    const auto point = entry.toObjectOf<korrin::Node>();
    const std::string key = std::to_string(point->key());
    QTreeWidgetItem* item = newTreeNode(key + "node", point->name());
    for (int axis = 1; axis <= axes; ++axis) {
      auto* value = new QTreeWidgetItem(
          QStringList{format->axisText(axis, point->axis(static_cast<int16_t>(axis)))});
      value->setData(0, kKeyRole, QString::fromStdString(key + "axis" + std::to_string(axis)));
      item->addChild(value);
    }
    children.push_back(item);
  }
  parent.addChildren(children);
}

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
  std::from_chars(treeKey.data(), treeKey.data() + treeKey.size(), key);
  return key;
}

std::string breadcrumbOf(const QTreeWidgetItem& item) {
  std::string crumb = treeKeyOf(item);
  for (const QTreeWidgetItem* up = item.parent(); up; up = up->parent())
    crumb += "." + treeKeyOf(*up);
  return crumb;
}

QTreeWidgetItem* fillDatasetTree(QTreeWidget& tree, const korrin::DataSets& datasets,
                                 const DatasetTreeParts& parts) {
  auto* root = newTreeNode("root", "Position Data", true);
  tree.addTopLevelItem(root);
  std::optional<teach::AxisValueFormat> format;
  if (parts.axes > 0) format.emplace();
  QList<QTreeWidgetItem*> datasetNodes;
  for (const Variant& entry : *datasets.dataSets()) {
    const auto dataset = entry.toObjectOf<korrin::DataSet>();
    const std::string key = std::to_string(dataset->key());
    QTreeWidgetItem* node = newTreeNode(key + "dataset", dataset->name(), parts.boldDatasets);
    if (parts.points) {
      QTreeWidgetItem* points = newTreeNode(key + "nodes", "Points", true);
      node->addChild(points);
      addPoints(*points, dataset->nodes().get(), parts.axes, format ? &*format : nullptr);
    }
    if (parts.paths) {
      QTreeWidgetItem* paths = newTreeNode(key + "paths", "Paths", true);
      node->addChild(paths);
      QList<QTreeWidgetItem*> pathNodes;
      for (const Variant& pathEntry : *dataset->paths()) {
        const auto path = pathEntry.toObjectOf<korrin::NodePath>();
        QTreeWidgetItem* pathNode = newTreeNode(std::to_string(path->key()) + "path", path->name());
        if (parts.pathPoints)
          addPoints(*pathNode, path->nodes().get(), parts.axes, format ? &*format : nullptr);
        pathNodes.push_back(pathNode);
      }
      paths->addChildren(pathNodes);
    }
    datasetNodes.push_back(node);
  }
  root->addChildren(datasetNodes);
  root->setExpanded(true);
  if (parts.expanded)
    for (QTreeWidgetItem* node : datasetNodes) {
      node->setExpanded(true);
      if (parts.paths) node->child(node->childCount() - 1)->setExpanded(true);
    }
  return root;
}

}  // namespace tavlo::editors
