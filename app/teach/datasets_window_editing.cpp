// The dataset window's editing operations: creating, inserting and updating a point, creating a
// dataset, a linear path and an arc path with its six named points, and deleting the selected
// dataset, path or point. Each stores the change through the library's datasets, changes the
// tree item by item, keeps the view current and passes the change on.
#include <QTreeWidgetItem>
#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "app/shell/axis_value_format.h"
#include "app/shell/shell_state.h"
#include "app/teach/dataset_tree.h"
#include "app/teach/dataset_view.h"
#include "app/teach/datasets_window.h"
#include "app/teach/teach_services.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/log.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/model/point_geometry.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/imotor.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/ui_services.h"

namespace tavlo::teach {

namespace {

// The names of an arc path's points, in the order an arc path is made.
constexpr const char* kArcPointNames[] = {"center",    "start", "end",
                                          "direction", "pitch", "rotations"};

// Matches exactly and with case, so "Start" is no arc point name. appendToArcPath depends on this
// test to keep ordinary points, such as motor positions, out of an arc.
bool isArcPointName(const std::string& name) {
  for (const char* arcName : kArcPointNames)
    if (name == arcName) return true;
  return false;
}

QString qText(const std::string& text) {
  return QString::fromStdString(text);
}

// Tells the user that an operation was not carried out. It only shows the box: the caller still
// has to return by itself, and to log if the refusal belongs in the log.
void refuse(const std::string& text, std::string_view title,
            tavlo::MessageIcon icon = tavlo::MessageIcon::Exclamation) {
  tavlo::uiServices()->messageBox(text, title, tavlo::MessageButtons::Ok, icon);
}

// Asks before a deletion and returns true for Yes alone, so any other answer leaves everything as
// it was. Callers ask before they touch the tree, the view or the library.
bool confirmDeletion(std::string_view kind, const std::string& name) {
  const std::string text = "Are you sure you want to delete the " + std::string(kind) + " " + name +
                           "?\r\nAll programs that depend on this " + std::string(kind) +
                           " will not operate correctly.";
  std::string title = "Delete " + std::string(kind) + " " + name;
  // "Delete " takes up indexes 0 to 6, so index 7 is the first letter of the kind: "Delete dataset
  // A" becomes "Delete Dataset A". The cast to unsigned char is needed because toupper is
  // undefined for negative char values.
  title[7] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[7])));
  return tavlo::uiServices()->messageBox(text, title, tavlo::MessageButtons::YesNo,
                                         tavlo::MessageIcon::Exclamation) ==
         tavlo::MessageAnswer::Yes;
}

}  // namespace

// For items that must exist at this point, such as the group a new point goes under. A missing one
// throws, so callers use the result without a null check. Where an item may rightly be gone,
// itemByKey is called directly, as in showPointsOfNewPath.
QTreeWidgetItem* DatasetsWindow::requiredItem(const QString& key) const {
  if (QTreeWidgetItem* item = tree_->itemByKey(key)) return item;
  throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall,
                               "The dataset tree has no item " + key.toStdString() + ".");
}

// ---- Points.

void DatasetsWindow::createNode(std::shared_ptr<korrin::Node>& node, int16_t mode,
                                const std::shared_ptr<korrin::DataSet>& dataset,
                                const std::shared_ptr<korrin::NodePath>& path) {
  // A null node means "take the point where the motors stand now", which is how the teach timer
  // calls this. Motors and axes both count from 1, and axes beyond the last motor keep what
  // Node::create gave them. The smaller of the two counts keeps setAxis within the node's axes.
  if (!node) {
    auto fromMotors = korrin::Node::create();
    const auto& motors = linearSlides().motors();
    const int32_t count = std::min<int32_t>(motorCount(), korrin::Node::kAxisCount);
    for (int32_t i = 1; i <= count; ++i)
      fromMotors->setAxis(static_cast<int16_t>(i), motors->itemAs<korrin::IMotor>(i)->position());
    node = fromMotors;
  }
  // Given arguments win over the tree's selection. With both null the selection decides
  // everything, so callers such as createLinearPath select the right item first. One of the two
  // sources must yield a dataset, since the branches below dereference it.
  const std::shared_ptr<korrin::DataSet> target = dataset ? dataset : tree_->datasetOfTreeItem();
  const std::shared_ptr<korrin::NodePath> targetPath = path ? path : tree_->pathOfTreeItem();
  // A linear or arc path as the target always means appending, and the selected point and
  // updatePointMode_ are not looked at. Only after these two branches does a selected point
  // matter.
  if (targetPath && targetPath->pathType() == korrin::LINEAR_PATH) {
    appendToLinearPath(node, *target, targetPath);
    return;
  }
  if (targetPath && targetPath->pathType() == korrin::ARC_PATH) {
    appendToArcPath(node, *target, targetPath);
    return;
  }
  // An independent path or none: the selected point decides.
  const std::shared_ptr<korrin::Node> selected = tree_->nodeOfTreeItem();
  // With no point selected either, the new point joins the dataset's own points, outside any path.
  if (!selected) {
    appendToOwnPoints(node, target);
    return;
  }
  // From here the point is either written into the selected one or inserted at it. For mode 2 on
  // an arc's point, adjustArcPoint may first replace the node; when it returns false the user has
  // been told and nothing may change.
  const std::shared_ptr<korrin::NodePath> selectedPath = tree_->pathOfPointItem();
  // Only Ctrl alone changes anything here.
  if (mode == 2 && selectedPath && selectedPath->pathType() == korrin::ARC_PATH &&
      !adjustArcPoint(node, *selected, *selectedPath))
    return;
  if (updatePointMode_)
    updateSelected(*node, *target, selected, selectedPath);
  else
    insertBeforeSelected(node, target, selected, selectedPath);
}

// Appends at the end of the path. On success the caller's pointer is replaced by the stored node,
// whose key the tree item needs; on a duplicate or a refusal the pointer is left as it was.
void DatasetsWindow::appendToLinearPath(std::shared_ptr<korrin::Node>& node,
                                        korrin::DataSet& dataset,
                                        const std::shared_ptr<korrin::NodePath>& path) {
  const int32_t count = path->count();
  // Only the last point is compared, and nodeAt counts from 1. Adding A, A, B, A therefore leaves
  // A, B, A: returning to an earlier position is allowed. While teaching, this keeps slides at
  // rest from adding the same point at every tick.
  if (count > 0 && node->equals(*path->nodeAt(count))) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Removed the duplicate node being added to the path -> " + path->name());
    return;
  }
  auto stored = dataset.insertNode(node, path->key(), nullptr);
  if (!stored) return;  // refused: the library's line says why
  node = stored;
  // The tree is changed only after the library has accepted the point, so a refused point never
  // shows up as an item.
  followStored([&] {
    QTreeWidgetItem* item = tree_->addItem(requiredItem(pathItemKey(path->key())),
                                           pointItemKey(node->key()), qText(node->name()), false);
    tree_->addAxisItems(item, *node);
    tree_->scrollToItem(item);
  });
  // Reached only when a point was really added: the duplicate and refusal cases have returned
  // above.
  announcePathChange();
  tree_->setFocus();
}

// Accepts only points that carry one of the six arc names, which is how createArcPath fills a new
// arc. An unnamed motor position gets the refusal box instead.
void DatasetsWindow::appendToArcPath(std::shared_ptr<korrin::Node>& node, korrin::DataSet& dataset,
                                     const std::shared_ptr<korrin::NodePath>& path) {
  if (!isArcPointName(node->name())) {
    refuseArcPoint(*path);
    return;
  }
  auto stored = dataset.insertNode(node, path->key(), nullptr);
  if (!stored) return;
  // createArcPath checks the key of this pointer after the call to learn whether the point was
  // stored, so the stored node must be handed back even when no tree item follows.
  node = stored;
  followStored([&] {
    // These two hold a single value rather than a position, so they get one parameter item instead
    // of an item per axis. With two motors all six points are stored but only center, start, end
    // and direction appear in the tree.
    const bool parameter = node->name() == "pitch" || node->name() == "rotations";
    // Pitch and rotations are values of a helix, which needs a third motor.
    if (parameter && motorCount() <= 2) return;
    QTreeWidgetItem* item = tree_->addItem(requiredItem(pathItemKey(path->key())),
                                           pointItemKey(node->key()), qText(node->name()), false);
    if (parameter)
      tree_->addArcParameterItem(item, *node);
    else
      tree_->addAxisItems(item, *node);
  });
  tree_->setFocus();
}

// Shows and logs the same text. Used both when appending to an arc and when inserting at one of
// its points, since an arc has a fixed set of named points.
void DatasetsWindow::refuseArcPoint(const korrin::NodePath& arc) {
  const std::string text = "You can not add more points in the arc path -> " + arc.name();
  refuse(text, "Can't add points");
  shell::windowLog(korrin::LogLevel::WARNING, text);
}

// Same duplicate rule as for a linear path, but against the last of the dataset's own points. Path
// key 0 in insertNode stands for these points that belong to no path.
void DatasetsWindow::appendToOwnPoints(std::shared_ptr<korrin::Node>& node,
                                       const std::shared_ptr<korrin::DataSet>& dataset) {
  const auto& points = dataset->nodes();
  if (points->count() > 0 && node->equals(*points->itemAs<korrin::Node>(points->count()))) {
    shell::windowLog(korrin::LogLevel::WARNING,
                     "Removed the duplicate node being added to the points");
    return;
  }
  auto stored = dataset->insertNode(node, 0, nullptr);
  if (!stored) return;
  node = stored;
  // Both items are needed again after the tree change, for the check mark and the selection, so
  // they are declared outside the lambda.
  QTreeWidgetItem* group = nullptr;
  QTreeWidgetItem* item = nullptr;
  followStored([&] {
    group = requiredItem(pointsGroupKey(dataset->key()));
    item = tree_->addItem(group, pointItemKey(node->key()), qText(node->name()), false);
    tree_->addAxisItems(item, *node);
    tree_->scrollToItem(item);
  });
  view_->plotNode(node, true);
  tree_->setChecked(item, true);
  refreshProgramWindows(dataset, nullptr, node);
  // The group is selected rather than the new point. A selected point would make the next
  // createNode insert at it or update it instead of appending.
  tree_->selectItem(group);
  nodeClick(group);
  tree_->setFocus();
  view_->refreshGraphics();
}

// Turns the given position into the one an arc's center or end needs, and hands it back through
// node. False means the user was told why and the caller must stop; for the other arc points node
// stays unchanged and the result is true.
bool DatasetsWindow::adjustArcPoint(std::shared_ptr<korrin::Node>& node,
                                    const korrin::Node& selected, const korrin::NodePath& arc) {
  if (selected.name() == "center") {
    const auto start = arc.getNodeByName("start");
    const auto end = arc.getNodeByName("end");
    // The given position is taken as a third point on the circle, not as the center itself. The
    // center of the circle through it, start and end replaces it. A missing start or end gives
    // null and ends in the same refusal as three points on a line.
    auto center =
        start && end ? korrin::geometry::getCenterOfThreePointCircle(*node, *start, *end) : nullptr;
    if (!center) {
      refuse(
          "Can't decide the center. Please make sure that start, end and selected points are "
          "not in straight line.",
          "Can't decide the center!");
      return false;
    }
    node = center;
  } else if (selected.name() == "end") {
    const auto center = arc.getNodeByName("center");
    const auto end = arc.getNodeByName("end");
    if (!center || !end) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    // The given position plays no part here: the new end is worked out from the stored center, end
    // and radius. If that equals the present end there is nothing to change, so the user is
    // informed and the caller stops.
    auto onCircle = korrin::geometry::getNodeOnPath(*center, *end, arc.getRadius());
    if (onCircle->equals(*end)) {
      refuse("End point is already on the circle.", "End point is already on the circle.",
             tavlo::MessageIcon::Information);
      return false;
    }
    node = onCircle;
  }
  return true;
}

// Stores the point at the selected one, among the dataset's own points or in a linear path. Arcs
// refuse it.
void DatasetsWindow::insertBeforeSelected(std::shared_ptr<korrin::Node>& node,
                                          const std::shared_ptr<korrin::DataSet>& dataset,
                                          const std::shared_ptr<korrin::Node>& selected,
                                          const std::shared_ptr<korrin::NodePath>& selectedPath) {
  // Fetched before anything is added, because it supplies both the parent and the position of the
  // new item.
  QTreeWidgetItem* selectedItem = tree_->selectedItem();
  const bool freePoint = DatasetTree::isFreeNodeItem(selectedItem);
  if (!freePoint && selectedPath && selectedPath->pathType() == korrin::ARC_PATH) {
    refuseArcPoint(*selectedPath);
    return;
  }
  if (freePoint || (selectedPath && selectedPath->pathType() == korrin::LINEAR_PATH)) {
    // The selected node tells the library where the new one goes, and selectedItem does the same
    // for the tree below. Both must name the same point, or the two orders would drift apart.
    auto stored = dataset->insertNode(node, freePoint ? 0 : selectedPath->key(), selected);
    if (!stored) return;
    node = stored;
    QTreeWidgetItem* item = nullptr;
    followStored([&] {
      item = tree_->addItem(selectedItem->parent(), pointItemKey(node->key()), qText(node->name()),
                            false, selectedItem);
      tree_->addAxisItems(item, *node);
      tree_->scrollToItem(item);
    });
    // Only a free point is plotted and checked one by one; a point of a linear path relies on the
    // view refresh that follows.
    if (freePoint) {
      view_->plotNode(node, true);
      tree_->setChecked(item, true);
    }
    view_->refreshGraphics();
    tree_->setFocus();
    refreshProgramWindows(dataset, nullptr, node);
    raiseDatasetChanged();
  }
  // A point of an independent path: nothing is stored.
  tree_->setFocus();
  view_->refreshGraphics();
}

// Writes the new position into the selected point itself, so its key and its tree item stay the
// same and only the axis texts need changing.
void DatasetsWindow::updateSelected(const korrin::Node& node, korrin::DataSet& dataset,
                                    const std::shared_ptr<korrin::Node>& selected,
                                    const std::shared_ptr<korrin::NodePath>& selectedPath) {
  QTreeWidgetItem* selectedItem = tree_->selectedItem();
  const bool arcParameter = selectedPath && selectedPath->pathType() == korrin::ARC_PATH &&
                            (selected->name() == "rotations" || selected->name() == "pitch");
  if (arcParameter) {
    refuse("Node " + selected->name() + " can't be updated using graphics windows.",
           "Invalid update operation");
  } else {
    // The motors' axes take the new values; the other axes, the name, speed, acceleration, mode
    // and order number stay.
    const int32_t count = std::min<int32_t>(motorCount(), korrin::Node::kAxisCount);
    // The selected node is changed in place before the library is asked, so its old values are
    // kept for putting back. Axis i lies at index i - 1: axis 1 is before[0].
    std::array<int32_t, korrin::Node::kAxisCount> before{};
    for (int16_t i = 1; i <= count; ++i) {
      before[static_cast<size_t>(i - 1)] = selected->axis(i);
      selected->setAxis(i, node.axis(i));
    }
    if (!dataset.updateNode(selected, selectedPath)) {
      // Refused (the library's line says why): the point keeps its values.
      for (int16_t i = 1; i <= count; ++i)
        selected->setAxis(i, before[static_cast<size_t>(i - 1)]);
      // Leaves early, so the tree texts, the view and the listeners see no change, which matches
      // the restored values.
      return;
    }
    followStored([&] {
      shell::AxisValueFormat format;
      for (int16_t i = 1; i <= count; ++i)
        requiredItem(axisItemKey(selected->key(), i))
            ->setText(0, format.axisText(i, selected->axis(i)));
    });
    // Takes the old drawing of the point off the view and draws it again at its new position; the
    // check mark then agrees with what is drawn.
    view_->plotNode(selected, false);
    view_->plotNode(selected, true);
    tree_->setChecked(selectedItem, true);
    raiseDatasetChanged();
    // Moves the selection from the point to its parent, so the next position is not written over
    // the same point again.
    QTreeWidgetItem* parent = selectedItem->parent();
    tree_->selectItem(parent);
    nodeClick(parent);
  }
  tree_->setFocus();
  view_->refreshGraphics();
}

// ---- Datasets and paths.

void DatasetsWindow::createDataset() {
  // Works on the object the library returns, since its key builds the tree keys. A refusal ends
  // here without touching the tree.
  auto dataset = dataSets().insertDataset(korrin::DataSet::create());
  if (!dataset) return;
  QTreeWidgetItem* item = nullptr;
  followStored([&] {
    item = tree_->addItem(requiredItem(QLatin1String(kRootKey)), datasetItemKey(dataset->key()),
                          qText(dataset->name()), true);
    // Both groups are made with the dataset because later additions look them up through
    // requiredItem, which throws when a group is missing.
    tree_->addItem(item, pointsGroupKey(dataset->key()), QStringLiteral("Points"), true);
    tree_->addItem(item, pathsGroupKey(dataset->key()), QStringLiteral("Paths"), true);
  });
  refreshProgramWindows(dataset, nullptr, nullptr);
  tree_->scrollToItem(item);
  tree_->selectItem(item);
  tree_->setFocus();
}

// Stores an empty path and adds its item to the dataset's "Paths" group. The caller's pointer is
// replaced by the stored path, and a refusal raises an error, so callers go on with a path that
// has a key.
QTreeWidgetItem* DatasetsWindow::storeNewPath(std::shared_ptr<korrin::NodePath>& path,
                                              korrin::DataSet& dataset) {
  path = dataset.insertPath(path);
  if (!path)
    korrin::raiseError(korrin::ErrorCodes::DATABASE_ERROR,
                       "Can't insert the path in the database.");
  QTreeWidgetItem* item = nullptr;
  followStored([&] {
    item = tree_->addItem(requiredItem(pathsGroupKey(dataset.key())), pathItemKey(path->key()),
                          qText(path->name()), false);
  });
  return item;
}

// Null unless a path item itself is selected; a selected point inside a path does not count. It
// reads the selection, so it must be called before a new path is selected.
std::shared_ptr<korrin::Node> DatasetsWindow::endOfSelectedPath() const {
  if (DatasetTree::kindOf(tree_->selectedItem()) != TreeItemKind::Path) return nullptr;
  return tree_->pathOfTreeItem()->getEndNode(true);
}

std::shared_ptr<korrin::NodePath> DatasetsWindow::createLinearPath(
    const std::shared_ptr<korrin::DataSet>& dataset, bool skipSelectedPathEnd) {
  const std::shared_ptr<korrin::DataSet> target = dataset ? dataset : tree_->datasetOfTreeItem();
  auto path = korrin::NodePath::create();
  QTreeWidgetItem* item = storeNewPath(path, *target);
  refreshProgramWindows(target, path, nullptr);
  tree_->setChecked(item, true);
  tree_->scrollToItem(item);
  // The new path goes on from where the selected path ends.
  const std::shared_ptr<korrin::Node> end = skipSelectedPathEnd ? nullptr : endOfSelectedPath();
  tree_->selectItem(item);
  // The end is cloned so that the new path gets a point of its own and the old path's end is not
  // shared. With null arguments createNode follows the selection, which by now is the new, empty
  // path, so the duplicate test cannot reject the point.
  if (end) {
    std::shared_ptr<korrin::Node> first = end->clone(true);
    createNode(first, 0, nullptr, nullptr);
  }
  tree_->setFocus();
  return path;
}

std::shared_ptr<korrin::NodePath> DatasetsWindow::createPathOfPoints(
    const std::shared_ptr<korrin::DataSet>& dataset, const tavlo::Collection& points,
    const PointsShown& progress) {
  const std::shared_ptr<korrin::DataSet> target = dataset ? dataset : tree_->datasetOfTreeItem();
  // A point equal to the one before it is left out, as a path's append leaves it out.
  std::vector<std::shared_ptr<korrin::Node>> kept;
  kept.reserve(static_cast<size_t>(points.count()));
  int32_t duplicates = 0;
  // Each point is compared with the last one kept. For A, A, A, B the kept list is A, B and
  // duplicates is 2, which later gives two warnings. An empty entry throws before anything has
  // been stored.
  for (int32_t i = 1; i <= points.count(); ++i) {
    std::shared_ptr<korrin::Node> node = points.itemAs<korrin::Node>(i);
    if (!node) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    if (!kept.empty() && node->equals(*kept.back()))
      ++duplicates;
    else
      kept.push_back(std::move(node));
  }
  // The path and all its points are stored at once, or nothing is.
  std::shared_ptr<korrin::NodePath> path =
      target->insertPathWithNodes(korrin::NodePath::create(), kept);
  if (!path)
    korrin::raiseError(korrin::ErrorCodes::DATABASE_ERROR,
                       "Can't insert the path in the database.");

  // The tree follows a run of points at a time, events flowing in between (progress).
  const EventsFlowing flowing(*this);
  followStored([&] {
    tree_->addItem(requiredItem(pathsGroupKey(target->key())), pathItemKey(path->key()),
                   qText(path->name()), false);
  });
  try {
    refreshProgramWindows(target, path, nullptr);
    QTreeWidgetItem* pathItem = requiredItem(pathItemKey(path->key()));
    tree_->setChecked(pathItem, true);
    tree_->scrollToItem(pathItem);
    tree_->selectItem(pathItem);
    tree_->setFocus();
    for (int32_t i = 0; i < duplicates; ++i)
      shell::windowLog(korrin::LogLevel::WARNING,
                       "Removed the duplicate node being added to the path -> " + path->name());
    showPointsOfNewPath(*path, progress, flowing);
  } catch (...) {
    // The path is already stored, so the others must hear of it even if showing it failed. The
    // change is announced once for the whole path, not per point.
    if (flowing.windowAlive()) announcePathChange();
    throw;
  }
  if (flowing.windowAlive()) announcePathChange();
  return path;
}

// Adds the items run by run and reports after each. With 250 points and runs of 100, the runs
// would be 1 to 100, 101 to 200 and 201 to 250, the last one cut short by min.
void DatasetsWindow::showPointsOfNewPath(const korrin::NodePath& path, const PointsShown& progress,
                                         const EventsFlowing& flowing) {
  const int32_t total = path.count();
  const QString pathKey = pathItemKey(path.key());
  for (int32_t first = 1; first <= total; first += kPointsShownAtOnce) {
    // Events run between the runs (progress), so items are found by key each time: a rebuild
    // of the tree meanwhile shows every point already, and a path item gone takes its points
    // with it.
    QTreeWidgetItem* pathItem = tree_->itemByKey(pathKey);
    // Before the run starting at first, exactly first - 1 points should be shown. Any other count
    // means the tree was changed meanwhile, and adding more would produce doubled items.
    if (!pathItem || pathItem->childCount() != first - 1) return;
    const int32_t lastOfRun = std::min(total, first + kPointsShownAtOnce - 1);
    followStored([&] { tree_->appendPointItems(pathItem, *path.nodes(), first, lastOfRun); });
    if (progress) progress(lastOfRun, total);
    // Must come straight after the callback: the next pass and the lines after the loop use tree_,
    // which is gone with the window.
    if (!flowing.windowAlive()) return;
  }
  if (total > 0) {
    if (QTreeWidgetItem* last = tree_->itemByKey(pointItemKey(path.nodeAt(total)->key())))
      tree_->scrollToItem(last);
  }
  tree_->setFocus();
}

std::shared_ptr<korrin::NodePath> DatasetsWindow::createArcPath() {
  const std::shared_ptr<korrin::DataSet> target = tree_->datasetOfTreeItem();
  // Read before the new arc is stored and selected, since it depends on the path selected now.
  const std::shared_ptr<korrin::Node> end = endOfSelectedPath();
  auto path = korrin::NodePath::create();
  path->setPathType(korrin::ARC_PATH);
  QTreeWidgetItem* item = storeNewPath(path, *target);
  tree_->setChecked(item, true);
  tree_->scrollToItem(item);
  tree_->selectItem(item);
  // The arc is the selected item, so createNode sends each named point to appendToArcPath. Only
  // "start" takes over the earlier path's end, as a clone; "rotations" begins with the value 1,
  // held in axis 1.
  for (const char* name : kArcPointNames) {
    std::shared_ptr<korrin::Node> point =
        std::string_view(name) == "start" && end ? end->clone(true) : korrin::Node::create();
    point->setName(name);
    if (std::string_view(name) == "rotations") point->setAxis(1, 1);
    createNode(point, 0, nullptr, nullptr);
    // A point the library refused leaves the arc without it: the caller must know.
    if (point->key() == 0)
      korrin::raiseError(korrin::ErrorCodes::DATABASE_ERROR,
                         "Can't insert the point " + std::string(name) + " in the database.");
  }
  tree_->setFocus();
  return path;
}

// ---- Deleting.

void DatasetsWindow::deleteSelected() {
  // The item's key ends in the kind of thing it stands for, and that ending picks the deletion.
  // The dataset is looked up from the selection before any item is removed.
  QTreeWidgetItem* item = tree_->selectedItem();
  if (!item) {
    refuse("Nothing is selected for deletion.", "", tavlo::MessageIcon::None);
    return;
  }
  const QString key = DatasetTree::keyOf(item);
  if (!tree_->isDeletableTreeItem(key)) {
    refuse("You cannot delete the selected node.", "", tavlo::MessageIcon::None);
    return;
  }
  const std::shared_ptr<korrin::DataSet> dataset = tree_->datasetOfTreeItem();
  if (key.endsWith(QLatin1String("dataset")))
    deleteDataset(item, dataset);
  else if (key.endsWith(QLatin1String("path")))
    deletePath(item, dataset);
  else if (key.endsWith(QLatin1String("node")))
    deletePoint(item, dataset);
}

void DatasetsWindow::deleteDataset(QTreeWidgetItem* item,
                                   const std::shared_ptr<korrin::DataSet>& dataset) {
  if (!confirmDeletion("dataset", dataset->name())) return;
  // The check mark and the drawing go first, while the item still exists to tell the view what to
  // take away. If the library then refuses, the item remains in the tree.
  tree_->checkDatasetItem(item, false);
  view_->plotDataset(item, false);
  if (!dataSets().deleteDataset(dataset)) return;  // stays, unchecked
  view_->refreshGraphics();
  tree_->removeItem(item);
}

void DatasetsWindow::deletePath(QTreeWidgetItem* item,
                                const std::shared_ptr<korrin::DataSet>& dataset) {
  // The pointer is taken before the item goes, because it comes from the selection and is still
  // needed for the view and the check after the deletion.
  const auto path = tree_->pathOfTreeItem();
  if (!confirmDeletion("path", path->name())) return;
  tree_->setChecked(item, false);
  nodeCheck(item, false);
  view_->plotPath(path, false);
  dataset->deletePath(path);
  // The library answers nothing: a path still in its dataset was not deleted (its line says why).
  if (dataset->paths()->contains(std::to_string(path->key()))) return;
  tree_->removeItem(item);
  view_->refreshGraphics();
}

void DatasetsWindow::deletePoint(QTreeWidgetItem* item,
                                 const std::shared_ptr<korrin::DataSet>& dataset) {
  const auto node = tree_->nodeOfTreeItem();
  if (!confirmDeletion("point", node->name())) return;
  // Taken before the deletion, so the check afterwards looks for the key the point had while it
  // was stored.
  const std::string pointKey = std::to_string(node->key());
  if (DatasetTree::isFreeNodeItem(item)) {
    // Path key 0 again means the dataset's own points; the other branch passes the key of the path
    // that holds the point.
    dataset->deleteNode(node, 0);
    if (dataset->nodes()->contains(pointKey)) return;  // not deleted
    tree_->removeItem(item);
    view_->plotNode(node, false);
  } else {
    const auto path = tree_->pathOfPointItem();
    dataset->deleteNode(node, path->key());
    if (path->nodes()->contains(pointKey)) return;  // not deleted
    tree_->removeItem(item);
    view_->plotNode(node, false);
    // Looked up anew because removing the item can move the selection, either to another point of
    // a path or to a path item; both cases are tried.
    auto shown = tree_->pathOfPointItem();
    if (!shown) shown = tree_->pathOfTreeItem();
    if (shown) view_->plotPath(shown, false);
    view_->refreshGraphics();
  }
  // Reached only when the point is really gone, since both branches return early if the library
  // kept it.
  raiseDatasetChanged();
}

}  // namespace tavlo::teach
