// The dataset tree: its keyed items, the rebuild from the library's datasets, the lookups of
// items and of the selection, check spreading, and the keys, clicks, checks and label edits it
// passes on to the window.
#include "app/teach/dataset_tree.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <algorithm>

#include "app/shell/axis_value_format.h"
#include "app/teach/teach_services.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "platform/automation_error.h"
#include "platform/collection.h"

namespace tavlo::teach {

// An item with its key and the check state last set or reported, which tells a check change
// from a text change (both arrive as one item change).
class DatasetTree::Item : public QTreeWidgetItem {
 public:
  // The type UserType marks the items that are an Item. keyOf(), setChecked() and itemChanged()
  // test it before they cast, so an item of another type must not use this number.
  explicit Item(const QString& key) : QTreeWidgetItem(QTreeWidgetItem::UserType), key_(key) {}
  const QString& key() const { return key_; }
  // Starts false to agree with the Unchecked state makeItem() sets. Whoever changes the check
  // state in code must keep the two in step, as setChecked() does; otherwise the next text change
  // is reported as a check.
  bool keptChecked = false;

 private:
  QString key_;
};

// Lets an item take its edited text only when the window accepts it. A box shown while the
// window decides takes the focus from the editor, which commits once more: that commit is
// ignored.
class DatasetTree::LabelDelegate : public QStyledItemDelegate {
 public:
  explicit LabelDelegate(DatasetTree& tree) : QStyledItemDelegate(&tree), tree_(tree) {}

  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (deciding_ || !line) return;
    QTreeWidgetItem* item = tree_.itemFromIndex(index);
    if (!item) return;
    deciding_ = true;
    // The window decides before anything is written to the model, so a refused text leaves the
    // item as it was.
    const bool accepted = tree_.labelEditAccepted(item, line->text());
    deciding_ = false;
    if (accepted) QStyledItemDelegate::setModelData(editor, model, index);
  }

 private:
  DatasetTree& tree_;
  // Mutable because setModelData() is const in Qt's interface, yet has to remember that a decision
  // is under way.
  mutable bool deciding_ = false;
};

DatasetTree::DatasetTree(QWidget* parent) : QTreeWidget(parent) {
  setObjectName("treeData");
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  // Labels are edited only when the window starts it (Esc); a double click expands.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setExpandsOnDoubleClick(true);
  // The view does not take ownership of a delegate; this one is deleted with the tree because its
  // constructor makes the tree its parent.
  setItemDelegate(new LabelDelegate(*this));
  // Every row is one line of the tree's font (bold or not) beside a check box: the view need not
  // measure each row to place the rows of a long path.
  setUniformRowHeights(true);
  boldFont_ = font();
  boldFont_.setBold(true);
  connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    // The handler is looked up at each click, so it may be set or replaced after construction, and
    // an empty one is skipped.
    if (handlers_.nodeClicked) handlers_.nodeClicked(item);
  });
  connect(this, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item) { itemChanged(item); });
}

DatasetTree::~DatasetTree() = default;

// ---- Items.

QString DatasetTree::keyOf(const QTreeWidgetItem* item) {
  // Null and items of another type give the empty key, so callers can pass whatever the view hands
  // them.
  if (!item || item->type() != QTreeWidgetItem::UserType) return {};
  return static_cast<const Item*>(item)->key();
}

TreeItemKind DatasetTree::kindOf(const QTreeWidgetItem* item) {
  return item ? kindOfKey(keyOf(item)) : TreeItemKind::Other;
}

QTreeWidgetItem* DatasetTree::itemByKey(const QString& key) const {
  return items_.value(key, nullptr);
}

QTreeWidgetItem* DatasetTree::selectedItem() const {
  const QList<QTreeWidgetItem*> selected = selectedItems();
  return selected.isEmpty() ? nullptr : selected.front();
}

void DatasetTree::selectItem(QTreeWidgetItem* item) {
  if (!item) {
    clearSelection();
    return;
  }
  // Moving the current item makes no itemClicked signal, so selecting from code does not call
  // nodeClicked.
  setCurrentItem(item);
  item->setSelected(true);
}

DatasetTree::Item* DatasetTree::makeItem(const QString& key, const QString& text, bool bold) {
  // The item is filled while it belongs to no tree, so none of these settings arrives as an item
  // change. Its key is registered at once: the caller has to attach the item, or call forgetKeys()
  // and delete it.
  auto* item = new Item(key);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable |
                 Qt::ItemIsEditable);
  item->setText(0, text);
  item->setCheckState(0, Qt::Unchecked);
  if (bold) item->setFont(0, boldFont_);
  // A key that is already present now leads to the new item; the earlier one stays where it is but
  // is no longer found by key.
  items_.insert(key, item);
  return item;
}

QTreeWidgetItem* DatasetTree::addItem(QTreeWidgetItem* parent, const QString& key,
                                      const QString& text, bool bold, QTreeWidgetItem* before) {
  // Without a parent the item goes to the top level. The item before is used only if it is a child
  // of that parent; in other cases the new item goes to the end.
  Item* item = makeItem(key, text, bold);
  if (!parent) {
    addTopLevelItem(item);
  } else if (before && before->parent() == parent) {
    parent->insertChild(parent->indexOfChild(before), item);
  } else {
    parent->addChild(item);
  }
  return item;
}

void DatasetTree::forgetKeys(QTreeWidgetItem* item) {
  // The whole subtree is walked, since deleting an item deletes its children too and their keys
  // would be left pointing at freed items.
  for (int i = 0; i < item->childCount(); ++i)
    forgetKeys(item->child(i));
  const QString key = keyOf(item);
  // The entry is dropped only while it still leads to this item. If a newer item has taken over
  // the same key, that one stays findable.
  if (items_.value(key) == item) items_.remove(key);
}

void DatasetTree::removeItem(QTreeWidgetItem* item) {
  if (!item) return;
  // The keys are read from the items, so they have to be forgotten before the delete.
  forgetKeys(item);
  delete item;
  // The item that took the removed one's place (its next or previous sibling or its parent) is
  // the selected item from now on.
  if (!selectedItem() && currentItem()) currentItem()->setSelected(true);
}

bool DatasetTree::isChecked(const QTreeWidgetItem* item) {
  return item && item->checkState(0) == Qt::Checked;
}

void DatasetTree::setChecked(QTreeWidgetItem* item, bool checked) {
  if (!item) return;
  // The kept state is set along with the shown one, so a later text change of this item is not
  // mistaken for a check.
  if (item->type() == QTreeWidgetItem::UserType) static_cast<Item*>(item)->keptChecked = checked;
  // Blocks only the tree's own signals, so nodeChecked is not called and spreading a check cannot
  // set off another spread. The model still tells the view to repaint.
  const QSignalBlocker quiet(this);
  item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void DatasetTree::itemChanged(QTreeWidgetItem* item) {
  if (!item || item->type() != QTreeWidgetItem::UserType) return;
  auto* kept = static_cast<Item*>(item);
  const bool checked = isChecked(item);
  if (checked == kept->keptChecked) return;  // the text changed
  // Stored before the handler runs: if the handler changes this item's text, the nested call finds
  // equal states and returns.
  kept->keptChecked = checked;
  if (handlers_.nodeChecked) handlers_.nodeChecked(item, checked);
}

// ---- Building.

void DatasetTree::refreshTree() {
  // The format and the motor count are fetched once and handed down, so all rows of one rebuild
  // are written by the same rules.
  shell::AxisValueFormat format;
  const int32_t motors = motorCount();
  // The map goes first, because clear() deletes the items its pointers lead to.
  items_.clear();
  clear();
  // Room in the key map for every item at once: a point and its axis items each.
  const auto& datasets = dataSets().dataSets();
  qsizetype points = 0;
  for (const tavlo::Variant& entry : *datasets) {
    const auto dataset = entry.toObjectOf<korrin::DataSet>();
    points += dataset->nodes()->count();
    for (const tavlo::Variant& path : *dataset->paths())
      points += path.toObjectOf<korrin::NodePath>()->count();
  }
  // Each dataset adds three items (its own and its two groups) and the root one more: two datasets
  // with 10 points in all reserve 10 * (1 + kAxisCount) + 7. Path items are not in the sum; the
  // map grows for them if needed.
  items_.reserve(points * (1 + korrin::Node::kAxisCount) + datasets->count() * 3 + 1);
  Item* root = makeItem(QLatin1String(kRootKey), QLatin1String(kRootText), true);
  for (const tavlo::Variant& entry : *datasets) {
    const auto dataset = entry.toObjectOf<korrin::DataSet>();
    Item* datasetItem =
        makeItem(datasetItemKey(dataset->key()), QString::fromStdString(dataset->name()), true);
    root->addChild(datasetItem);
    // Points has to be the first child and Paths the second: checkDatasetItem() finds the groups
    // by these positions.
    Item* points = makeItem(pointsGroupKey(dataset->key()), QStringLiteral("Points"), true);
    datasetItem->addChild(points);
    addPointItems(points, nullptr, dataset->nodes(), format, motors);
    Item* paths = makeItem(pathsGroupKey(dataset->key()), QStringLiteral("Paths"), true);
    datasetItem->addChild(paths);
    for (const tavlo::Variant& pathEntry : *dataset->paths()) {
      const auto path = pathEntry.toObjectOf<korrin::NodePath>();
      Item* pathItem =
          makeItem(pathItemKey(path->key()), QString::fromStdString(path->name()), false);
      paths->addChild(pathItem);
      // The path is handed over only when it is an arc, which is what turns on the special
      // treatment of its parameter points.
      addPointItems(pathItem, path->pathType() == korrin::ARC_PATH ? path.get() : nullptr,
                    path->nodes(), format, motors);
    }
  }
  // The whole tree joins the widget at once.
  addTopLevelItem(root);
  // Expanding works only for an item that is already in a view, so this has to follow
  // addTopLevelItem().
  root->setExpanded(true);
}

void DatasetTree::addPointItems(QTreeWidgetItem* parent, const korrin::NodePath* arcPath,
                                const std::shared_ptr<tavlo::Collection>& points,
                                shell::AxisValueFormat& format, int32_t motors) {
  if (!points) return;
  for (const tavlo::Variant& entry : *points) {
    const auto node = entry.toObjectOf<korrin::Node>();
    // The two names mean arc parameters only inside an arc path. A free point or a point of
    // another path called "pitch" is listed with its axes like the rest.
    const bool parameter = arcPath && (node->name() == "pitch" || node->name() == "rotations");
    // With two motors or fewer, the parameter points get no item at all, so an arc path can show
    // fewer rows than it has nodes.
    if (parameter && motors <= 2) continue;
    Item* item = makeItem(pointItemKey(node->key()), QString::fromStdString(node->name()), false);
    parent->addChild(item);
    if (parameter) {
      addArcParameterItem(item, *node, format);
    } else {
      addAxisItems(item, *node, format, motors);
    }
  }
}

void DatasetTree::appendPointItems(QTreeWidgetItem* pathItem, const tavlo::Collection& points,
                                   int32_t first, int32_t last) {
  // The run from first to last, both included, is built apart from the tree and joined at the end.
  // A failure halfway therefore leaves the path item unchanged.
  shell::AxisValueFormat format;
  const int32_t motors = motorCount();
  QList<QTreeWidgetItem*> items;
  // A run whose last lies before its first is empty: first 5 and last 3 would give -1, which
  // becomes 0, and the loop does not run.
  items.reserve(std::max(0, last - first + 1));
  try {
    for (int32_t position = first; position <= last; ++position) {
      const auto node = points.itemAs<korrin::Node>(position);
      if (!node) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
      Item* item = makeItem(pointItemKey(node->key()), QString::fromStdString(node->name()), false);
      // Listed before its axis items are made, so that the cleanup also reaches a point whose axes
      // failed.
      items.append(item);
      addAxisItems(item, *node, format, motors);
    }
  } catch (...) {
    for (QTreeWidgetItem* item : items) {
      // makeItem() has already registered the keys of the point and of its axes, so they are taken
      // back before the items are freed.
      forgetKeys(item);
      delete item;
    }
    throw;
  }
  // One insertion for the whole run keeps the view's work per point constant.
  pathItem->addChildren(items);
}

void DatasetTree::addAxisItems(QTreeWidgetItem* pointItem, const korrin::Node& node,
                               shell::AxisValueFormat& format, int32_t motors) {
  // A motor count of zero or less shows all kAxisCount axes; a positive one shows that many, but
  // no more than kAxisCount. Axes are numbered from 1, in the item keys as in the node.
  const int count =
      motors <= 0 ? korrin::Node::kAxisCount : std::min<int32_t>(motors, korrin::Node::kAxisCount);
  for (int i = 1; i <= count; ++i)
    pointItem->addChild(makeItem(axisItemKey(node.key(), i),
                                 format.axisText(i, node.axis(static_cast<int16_t>(i))), false));
}

void DatasetTree::addAxisItems(QTreeWidgetItem* pointItem, const korrin::Node& node) {
  // For a single point: format and motor count are fetched afresh here, while the bulk builders
  // pass theirs along.
  shell::AxisValueFormat format;
  addAxisItems(pointItem, node, format, motorCount());
}

void DatasetTree::addArcParameterItem(QTreeWidgetItem* pointItem, const korrin::Node& node) {
  shell::AxisValueFormat format;
  addArcParameterItem(pointItem, node, format);
}

void DatasetTree::addArcParameterItem(QTreeWidgetItem* pointItem, const korrin::Node& node,
                                      shell::AxisValueFormat& format) {
  QString text;
  if (node.name() == "pitch") {
    // Axis 1 holds the pitch: shown with the slide of motor 1.
    text = format.axisText(1, node.axis(1));
  } else if (node.name() == "rotations") {
    // The number of rotations is no axis position, so it is shown as stored, without the axis
    // format.
    text = QString::number(node.axis(1));
  } else {
    // A point with any other name gets no child.
    return;
  }
  // The value hangs under the key of axis 1, where the node stores it, so axisIndexOfTreeItem()
  // and nodeOfAxisItem() treat it like an ordinary axis item.
  pointItem->addChild(makeItem(axisItemKey(node.key(), 1), text, false));
}

// ---- Lookups of any item.

const QTreeWidgetItem* DatasetTree::datasetItemOf(const QTreeWidgetItem* item) {
  // Climbs from the item itself, so a dataset item is its own answer. The root has no dataset
  // above it and gives null, as null itself does.
  while (item && kindOf(item) != TreeItemKind::Dataset)
    item = item->parent();
  return item;
}

std::shared_ptr<korrin::DataSet> DatasetTree::datasetOfDatasetItem(
    const QTreeWidgetItem* item) const {
  // Items outside a dataset, such as the root, stand for the global dataset.
  if (!item) return dataSets().GLOBAL_DATASET();
  // The number taken from the item's key is passed as text, to find the member by its key;
  // appendPointItems() passes an integer position instead.
  return dataSets().dataSets()->itemAs<korrin::DataSet>(std::to_string(numberOfKey(keyOf(item))));
}

std::shared_ptr<korrin::DataSet> DatasetTree::datasetOf(const QTreeWidgetItem* item) const {
  return datasetOfDatasetItem(datasetItemOf(item));
}

std::shared_ptr<korrin::NodePath> DatasetTree::pathOf(const QTreeWidgetItem* item) const {
  if (kindOf(item) != TreeItemKind::Path) return nullptr;
  return datasetOf(item)->paths()->itemAs<korrin::NodePath>(
      std::to_string(numberOfKey(keyOf(item))));
}

bool DatasetTree::isFreeNodeItem(const QTreeWidgetItem* item) {
  // The first test also guards the second: null is of kind Other, so parent() is called only on a
  // real item.
  return kindOf(item) == TreeItemKind::Point && kindOf(item->parent()) == TreeItemKind::PointsGroup;
}

std::shared_ptr<korrin::NodePath> DatasetTree::pathOfPoint(const QTreeWidgetItem* item) const {
  // Free points belong to a dataset directly and have no path.
  if (kindOf(item) != TreeItemKind::Point || isFreeNodeItem(item)) return nullptr;
  return pathOf(item->parent());
}

std::shared_ptr<korrin::Node> DatasetTree::nodeOf(const QTreeWidgetItem* item) const {
  if (kindOf(item) != TreeItemKind::Point) return nullptr;
  const std::string number = std::to_string(numberOfKey(keyOf(item)));
  // The parent decides which collection is searched: free points are in the dataset's nodes, the
  // others in the nodes of their path.
  if (isFreeNodeItem(item)) return datasetOf(item)->nodes()->itemAs<korrin::Node>(number);
  const auto path = pathOfPoint(item);
  if (!path) return nullptr;
  return path->nodes()->itemAs<korrin::Node>(number);
}

// ---- Lookups of the selection.

std::shared_ptr<korrin::DataSet> DatasetTree::datasetOfTreeItem(const QTreeWidgetItem* item) const {
  const QTreeWidgetItem* selected = selectedItem();
  // An empty selection answers with the global dataset even when an item is passed; the item
  // counts only while something is selected.
  if (!selected) return dataSets().GLOBAL_DATASET();
  return datasetOf(item ? item : selected);
}

std::shared_ptr<korrin::NodePath> DatasetTree::pathOfTreeItem(const QTreeWidgetItem* item) const {
  const QTreeWidgetItem* selected = selectedItem();
  // As in datasetOfTreeItem(), the passed item is used only while there is a selection; without
  // one the answer is null.
  return selected ? pathOf(item ? item : selected) : nullptr;
}

std::shared_ptr<korrin::NodePath> DatasetTree::pathOfPointItem(const QTreeWidgetItem* item) const {
  const QTreeWidgetItem* selected = selectedItem();
  return selected ? pathOfPoint(item ? item : selected) : nullptr;
}

std::shared_ptr<korrin::Node> DatasetTree::nodeOfTreeItem(const QTreeWidgetItem* item) const {
  const QTreeWidgetItem* selected = selectedItem();
  return selected ? nodeOf(item ? item : selected) : nullptr;
}

std::shared_ptr<korrin::Node> DatasetTree::nodeOfAxisItem() const {
  const QTreeWidgetItem* selected = selectedItem();
  // This covers an empty selection too, since null is of kind Other.
  if (kindOf(selected) != TreeItemKind::Axis) return nullptr;
  return nodeOf(selected->parent());
}

int16_t DatasetTree::axisIndexOfTreeItem() const {
  const QTreeWidgetItem* selected = selectedItem();
  // 0 means that no axis is selected, which is unambiguous because axis numbers start at 1.
  return kindOf(selected) == TreeItemKind::Axis ? axisNumberOfKey(keyOf(selected)) : 0;
}

bool DatasetTree::isEditableTreeItem(const QString& key) const {
  // The root and the dataset with the key "1dataset" keep their labels.
  if (kindOfKey(key) == TreeItemKind::Root || key == QLatin1String("1dataset")) return false;
  // Keys that end in "nodes" or "paths" are refused whatever comes before these five letters.
  const QString tail = key.right(5);
  if (tail == QLatin1String("nodes") || tail == QLatin1String("paths")) return false;
  // The points of an arc path keep their names; the rule looks at the selection.
  const auto path = pathOfPointItem();
  // This part ignores the key passed in: a key that is otherwise editable is refused while a point
  // of an arc path is selected.
  return !(path && path->pathType() == korrin::ARC_PATH);
}

bool DatasetTree::isDeletableTreeItem(const QString& key) const {
  // Deleting is stricter than editing: a key with "axis" anywhere in it may be edited but not
  // deleted.
  return isEditableTreeItem(key) && !key.contains(QLatin1String("axis"));
}

// ---- Check spreading.

void DatasetTree::checkDatasetItems(QTreeWidgetItem* top, bool checked) {
  if (!top) return;
  // The top item itself keeps its check; only the datasets below it are set.
  for (int i = 0; i < top->childCount(); ++i)
    checkDatasetItem(top->child(i), checked);
}

void DatasetTree::checkDatasetItem(QTreeWidgetItem* datasetItem, bool checked) {
  if (!datasetItem) return;
  // setChecked() reports nothing, so no handler carries the check further down. Each level has to
  // be set here or in the methods called from here.
  setChecked(datasetItem, checked);
  if (datasetItem->childCount() > 0) {
    // Child 0 is the Points group and child 1 the Paths group, in the order refreshTree() adds
    // them. The count is tested before each, so a dataset item without groups is accepted.
    setChecked(datasetItem->child(0), checked);
    checkPointItems(datasetItem->child(0), checked);
  }
  if (datasetItem->childCount() > 1) {
    setChecked(datasetItem->child(1), checked);
    checkPathItems(datasetItem->child(1), checked);
  }
}

void DatasetTree::checkPointItems(QTreeWidgetItem* pointsGroup, bool checked) {
  if (!pointsGroup) return;
  // The spread ends at the points: axis items below them keep their own check state.
  for (int i = 0; i < pointsGroup->childCount(); ++i)
    setChecked(pointsGroup->child(i), checked);
}

void DatasetTree::checkPathItems(QTreeWidgetItem* pathsGroup, bool checked) {
  if (!pathsGroup) return;
  for (int i = 0; i < pathsGroup->childCount(); ++i) {
    // The path and its points are set together, which leaves no path checked with unchecked points
    // after a spread.
    setChecked(pathsGroup->child(i), checked);
    checkPathPointItems(pathsGroup->child(i), checked);
  }
}

void DatasetTree::checkPathPointItems(QTreeWidgetItem* pathItem, bool checked) {
  if (!pathItem) return;
  for (int i = 0; i < pathItem->childCount(); ++i)
    setChecked(pathItem->child(i), checked);
}

// ---- Label edits and the keyboard.

void DatasetTree::editSelectedLabel() {
  // An edit started from code works although the edit triggers are off; it needs only the editable
  // flag from makeItem(). The typed text then comes back through LabelDelegate to
  // labelEditAccepted().
  if (QTreeWidgetItem* item = selectedItem()) editItem(item, 0);
}

bool DatasetTree::labelEditAccepted(QTreeWidgetItem* item, const QString& text) {
  // Without a handler every edit is refused and the label stays as it was.
  return handlers_.labelEdited && handlers_.labelEdited(item, text);
}

void DatasetTree::keyPressEvent(QKeyEvent* event) {
  // While a label is being edited, Esc, Ctrl+C and Ctrl+V belong to the edit and must not reach
  // the window's handlers.
  if (state() == QAbstractItemView::EditingState) {
    QTreeWidget::keyPressEvent(event);
    return;
  }
  const bool control = event->modifiers() & Qt::ControlModifier;
  // Esc is taken only when an item is selected; otherwise it goes on to the base class below.
  if (event->key() == Qt::Key_Escape && selectedItem()) {
    if (handlers_.escapePressed) handlers_.escapePressed();
    event->accept();
    return;
  }
  if (control && (event->key() == Qt::Key_C || event->key() == Qt::Key_V)) {
    const auto& handler =
        event->key() == Qt::Key_C ? handlers_.copyPressed : handlers_.pastePressed;
    // The key counts as handled even without a handler, so the view's own copy does not run in its
    // place.
    if (handler) handler();
    event->accept();
    return;
  }
  // A selection moved by the keyboard is told like a click.
  QTreeWidgetItem* before = selectedItem();
  QTreeWidget::keyPressEvent(event);
  QTreeWidgetItem* after = selectedItem();
  // Keys that leave the selection where it was, or leave nothing selected, are not reported.
  if (after && after != before && handlers_.nodeClicked) handlers_.nodeClicked(after);
}

void DatasetTree::keyReleaseEvent(QKeyEvent* event) {
  // Acting on the release and skipping those made by auto-repeat reports a held Delete key once.
  if (event->key() == Qt::Key_Delete && !event->isAutoRepeat() &&
      state() != QAbstractItemView::EditingState && selectedItem()) {
    if (handlers_.deleteReleased) handlers_.deleteReleased();
    event->accept();
    return;
  }
  QTreeWidget::keyReleaseEvent(event);
}

QItemSelectionModel::SelectionFlags DatasetTree::selectionCommand(const QModelIndex& index,
                                                                  const QEvent* event) const {
  // In single selection Qt answers a Ctrl+click on the selected row with Deselect, which would
  // leave the tree without a selection.
  const QItemSelectionModel::SelectionFlags flags = QTreeWidget::selectionCommand(index, event);
  // Selecting the same row again in its place keeps it selected, so the lookups that start from
  // the selection still have an item.
  if (flags & QItemSelectionModel::Deselect)
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
  return flags;
}

}  // namespace tavlo::teach
