// The dataset tree (treeData): every dataset with its points, its paths and each point's axis
// values, built from the library's datasets. Every item keeps its key (dataset_tree_keys.h) and a
// map from key to item serves lookups. The tree turns its items into the library's DataSet,
// NodePath and Node objects, decides which items may be edited or deleted and spreads check
// marks downwards. User actions reach the window through handlers; editing starts only when the
// window asks (Esc), and a label edit is checked before the item's text changes.
#pragma once

#include <QHash>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/teach/dataset_tree_keys.h"

namespace tavlo {
class Collection;
}  // namespace tavlo

namespace korrin {
class DataSet;
class Node;
class NodePath;
}  // namespace korrin

namespace tavlo::shell {
class AxisValueFormat;
}  // namespace tavlo::shell

namespace tavlo::teach {

class DatasetTree : public QTreeWidget {
 public:
  // What the tree passes on to its window.
  struct Handlers {
    std::function<void()> deleteReleased;  // the Delete key released over a selected item
    std::function<void()> escapePressed;   // Esc with an item selected
    std::function<void()> copyPressed;     // Ctrl+C
    std::function<void()> pastePressed;    // Ctrl+V
    // An item selected by a click or by the keyboard.
    std::function<void(QTreeWidgetItem*)> nodeClicked;
    // A check box changed by the user (not by the window).
    std::function<void(QTreeWidgetItem*, bool)> nodeChecked;
    // A label edit ends with this text: true lets the item take it, false keeps the old one.
    std::function<bool(QTreeWidgetItem*, const QString&)> labelEdited;
  };

  explicit DatasetTree(QWidget* parent = nullptr);
  ~DatasetTree() override;

  void setHandlers(Handlers handlers) { handlers_ = std::move(handlers); }

  // ---- Items.
  static QString keyOf(const QTreeWidgetItem* item);
  static TreeItemKind kindOf(const QTreeWidgetItem* item);
  // The item of that key, or null.
  QTreeWidgetItem* itemByKey(const QString& key) const;
  QTreeWidgetItem* rootItem() const { return itemByKey(QLatin1String(kRootKey)); }
  // The selected item (one at most), or null.
  QTreeWidgetItem* selectedItem() const;
  // Makes the item the selected (and current) one.
  void selectItem(QTreeWidgetItem* item);
  // A new unchecked item under the parent (the top level when none), last or before `before`.
  QTreeWidgetItem* addItem(QTreeWidgetItem* parent, const QString& key, const QString& text,
                           bool bold, QTreeWidgetItem* before = nullptr);
  // Takes the item and its children out of the tree and deletes them.
  void removeItem(QTreeWidgetItem* item);
  int itemCount() const { return static_cast<int>(items_.size()); }

  // Check marks set by the window: no check event follows.
  static bool isChecked(const QTreeWidgetItem* item);
  void setChecked(QTreeWidgetItem* item, bool checked);

  // ---- Building (the datasets of the library's DataSets).
  // Removes every item and adds the top item, each dataset with its points group (points and
  // their axis values) and its paths group (paths with their points); an arc path's "pitch" and
  // "rotations" only with more than two motors. The top item is expanded; nothing is checked.
  void refreshTree();
  // The axis items of a point: one per motor (8 without motors), text in the display unit.
  void addAxisItems(QTreeWidgetItem* pointItem, const korrin::Node& node);
  // The one axis item of an arc path's "pitch" (converted with motor 1's slide) or "rotations"
  // (counts as they stand); other names get none.
  void addArcParameterItem(QTreeWidgetItem* pointItem, const korrin::Node& node);
  // The items of the points at positions first to last of a linear path's points, each with its
  // axis items, joined at once as the last children of the path's item.
  void appendPointItems(QTreeWidgetItem* pathItem, const tavlo::Collection& points, int32_t first,
                        int32_t last);

  // ---- Lookups of any item (the library's collection errors reach the caller).
  // The dataset that owns the item; the global dataset for the top item and for none.
  std::shared_ptr<korrin::DataSet> datasetOf(const QTreeWidgetItem* item) const;
  // A path item's path, else null.
  std::shared_ptr<korrin::NodePath> pathOf(const QTreeWidgetItem* item) const;
  // The path that holds a point item of a path, else null.
  std::shared_ptr<korrin::NodePath> pathOfPoint(const QTreeWidgetItem* item) const;
  // A point item's point, else null.
  std::shared_ptr<korrin::Node> nodeOf(const QTreeWidgetItem* item) const;
  // A point item of a dataset's own points (its parent is a points group).
  static bool isFreeNodeItem(const QTreeWidgetItem* item);

  // ---- The lookups of the selection. Without a selected item they give nothing (the dataset
  // lookup the global dataset), whatever item is passed; without an item they use the selected
  // one.
  std::shared_ptr<korrin::DataSet> datasetOfTreeItem(const QTreeWidgetItem* item = nullptr) const;
  std::shared_ptr<korrin::NodePath> pathOfTreeItem(const QTreeWidgetItem* item = nullptr) const;
  std::shared_ptr<korrin::NodePath> pathOfPointItem(const QTreeWidgetItem* item = nullptr) const;
  std::shared_ptr<korrin::Node> nodeOfTreeItem(const QTreeWidgetItem* item = nullptr) const;
  // The point of the selected axis item, else null.
  std::shared_ptr<korrin::Node> nodeOfAxisItem() const;
  // The axis number of the selected axis item, else 0.
  int16_t axisIndexOfTreeItem() const;
  // Not the top item, the global dataset, a group, or (looking at the selection) a point of an
  // arc path; deletable also excludes axis items.
  bool isEditableTreeItem(const QString& key) const;
  bool isDeletableTreeItem(const QString& key) const;

  // ---- Check spreading, downwards only, never to axis items; no check events.
  void checkDatasetItems(QTreeWidgetItem* top, bool checked);
  void checkDatasetItem(QTreeWidgetItem* datasetItem, bool checked);
  void checkPointItems(QTreeWidgetItem* pointsGroup, bool checked);
  void checkPathItems(QTreeWidgetItem* pathsGroup, bool checked);
  void checkPathPointItems(QTreeWidgetItem* pathItem, bool checked);

  // The label edit of the selected item (its editor opens; the handler decides at its end).
  void editSelectedLabel();
  bool labelEditAccepted(QTreeWidgetItem* item, const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  // A click with Ctrl held selects like any click (Ctrl on a point toggles the window's update
  // mode; it never clears the selection).
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event) const override;

 private:
  class Item;
  class LabelDelegate;

  Item* makeItem(const QString& key, const QString& text, bool bold);
  void addPointItems(QTreeWidgetItem* parent, const korrin::NodePath* arcPath,
                     const std::shared_ptr<tavlo::Collection>& points,
                     shell::AxisValueFormat& format, int32_t motors);
  void addAxisItems(QTreeWidgetItem* pointItem, const korrin::Node& node,
                    shell::AxisValueFormat& format, int32_t motors);
  void addArcParameterItem(QTreeWidgetItem* pointItem, const korrin::Node& node,
                           shell::AxisValueFormat& format);
  void forgetKeys(QTreeWidgetItem* item);
  void itemChanged(QTreeWidgetItem* item);
  // The dataset item above (or at) the item, or null.
  static const QTreeWidgetItem* datasetItemOf(const QTreeWidgetItem* item);
  std::shared_ptr<korrin::DataSet> datasetOfDatasetItem(const QTreeWidgetItem* item) const;

  Handlers handlers_;
  QHash<QString, QTreeWidgetItem*> items_;
  QFont boldFont_;
};

}  // namespace tavlo::teach
