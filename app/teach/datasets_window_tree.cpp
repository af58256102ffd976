// The dataset window's handling of its tree: the keys (Delete, Esc, Ctrl+C, Ctrl+V), renaming
// and axis values by label editing, the information shown for a clicked item, and the check
// boxes that choose what the view draws.
#include <QAction>
#include <QGuiApplication>
#include <QStatusBar>

#include "app/shell/axis_value_format.h"
#include "app/shell/shell_state.h"
#include "app/teach/dataset_tree.h"
#include "app/teach/dataset_view.h"
#include "app/teach/datasets_window.h"
#include "app/teach/store_failure_watch.h"
#include "app/teach/teach_services.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/measurement.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/ui_services.h"
#include "platform/value_rules.h"

namespace tavlo::teach {

namespace {

constexpr const char* kCannotEdit = "You cannot edit the selected node.";

void refuseEdit(std::string_view text, std::string_view title) {
  tavlo::uiServices()->messageBox(text, title, tavlo::MessageButtons::Ok,
                                  tavlo::MessageIcon::Exclamation);
}

// Gives the object its new name and stores it; a store the library refuses gives it its old name
// back. Whether it was stored.
template <class Named>
bool storeName(Named& object, const std::string& name, const std::function<bool()>& store) {
  // The old name is kept because the object is changed before the store is tried, and a refusal
  // has to put it back.
  const std::string old = object.name();
  // The new name must be set before store() runs, since the callers' callbacks pass this same
  // object to the library and store whatever name it holds then.
  object.setName(name);
  if (store()) return true;
  object.setName(old);
  return false;
}

// A length of motor 1's slide in the display unit, as the status line shows it.
QString displayLength(double counts) {
  // The configuration is read on each call, so the text follows the unit, pitch and drive type in
  // force at that moment.
  korrin::Configuration& config = configuration();
  return shell::displayNumber(measurement().getPosition(
      korrin::Units::dvu, config.unit(), counts, config.MOTOR_X_PITCH(), config.MOTOR_X_TYPE()));
}

}  // namespace

// Hands the tree one callback per user action. All but the label edit run through handle() with
// their own failure text; a handler not set here stays empty in the struct.
void DatasetsWindow::connectTree() {
  DatasetTree::Handlers handlers;
  handlers.deleteReleased = [this] {
    handle("Can't delete the selection", [this] { deleteSelected(); });
    // Focus goes back to the tree after the deletion, so that the next key press reaches it again.
    tree_->setFocus();
  };
  handlers.escapePressed = [this] { handle("Can't edit the item", [this] { escapePressed(); }); };
  handlers.copyPressed = [this] { handle("Can't copy the point", [this] { copyPressed(); }); };
  handlers.pastePressed = [this] { handle("Can't paste the point", [this] { pastePressed(); }); };
  handlers.nodeClicked = [this](QTreeWidgetItem* item) {
    handle("Can't show the item", [this, item] { nodeClick(item); });
  };
  handlers.nodeChecked = [this](QTreeWidgetItem* item, bool checked) {
    handle("Can't show the checked items", [this, item, checked] { nodeCheck(item, checked); });
  };
  // This handler has to return an answer to the tree, so it bypasses handle(); labelEdited()
  // catches and reports its own exceptions.
  handlers.labelEdited = [this](QTreeWidgetItem* item, const QString& text) {
    return labelEdited(item, text);
  };
  tree_->setHandlers(std::move(handlers));
}

// ---- Keys.

void DatasetsWindow::escapePressed() {
  QTreeWidgetItem* selected = tree_->selectedItem();
  if (!selected) return;
  // Editability is decided from the item's key before the edit starts, so a refused item never
  // opens its label.
  if (!tree_->isEditableTreeItem(DatasetTree::keyOf(selected))) {
    tavlo::uiServices()->messageBox(kCannotEdit, "", tavlo::MessageButtons::Ok,
                                    tavlo::MessageIcon::None);
    return;
  }
  // This only opens the label. The typed text comes back later through the labelEdited handler,
  // where it is checked and stored.
  tree_->editSelectedLabel();
}

// Remembers the selected point for a later paste. With an item of another kind selected nothing
// changes, so a point copied earlier can still be pasted.
void DatasetsWindow::copyPressed() {
  QTreeWidgetItem* selected = tree_->selectedItem();
  // A reference to the library's point: later changes of it are in the pasted copy.
  if (DatasetTree::kindOf(selected) == TreeItemKind::Point)
    copiedNode_ = tree_->nodeOfTreeItem(selected);
}

void DatasetsWindow::pastePressed() {
  if (!copiedNode_) return;
  // The clone is made at each paste, not at the copy. Two pastes in a row therefore give two
  // separate points, and copiedNode_ remains ready for a third.
  std::shared_ptr<korrin::Node> copy = copiedNode_->clone(true);
  createNode(copy, 0, nullptr, nullptr);
}

// ---- Label edits.

bool DatasetsWindow::labelEdited(QTreeWidgetItem* item, const QString& text) {
  // The flag is up for the whole decision, including the message boxes and refreshes that
  // acceptLabel() may start. It comes down after a normal return and after a caught exception
  // alike.
  decidingLabel_ = true;
  // It starts as false so that an exception on the way rejects the edit.
  bool accepted = false;
  try {
    accepted = acceptLabel(item, text);
  } catch (const std::exception& e) {
    refuseEdit("Got error while editing -> " + tavlo::descriptionOf(e), "Invalid value");
  }
  decidingLabel_ = false;
  return accepted;
}

// Decides whether the edited text stands. Each kind follows the same steps: check the text, change
// the object, store it, put the old value back on a refusal, and only after a successful store
// tell the other windows. The result is true only when the store succeeded.
bool DatasetsWindow::acceptLabel(QTreeWidgetItem* item, const QString& text) {
  // The lookups below read the selection, which is the edited item (Esc edits the selected
  // item, and a click elsewhere ends the edit before it selects anything).
  if (item != tree_->selectedItem()) return false;
  if (text.trimmed().isEmpty()) {
    refuseEdit("Please enter a valid value.", "Invalid value");
    return false;
  }
  // Trimming served only the test for emptiness; the checks and the stored name get the text as
  // typed, with its outer spaces.
  const std::string name = text.toStdString();
  // Called without an item, this lookup goes by the selection, which is why the comparison with
  // the selected item has to come first.
  const std::shared_ptr<korrin::DataSet> dataset = tree_->datasetOfTreeItem();
  switch (DatasetTree::kindOf(item)) {
    case TreeItemKind::Dataset: {
      korrin::DataSets& sets = dataSets();
      if (!sets.isValidDatasetName(name)) {
        refuseEdit("Please enter valid dataset name.", "Invalid name");
        return false;
      }
      // The inner callback does the update, storeSucceeded() turns its outcome into a bool, and
      // storeName() uses that bool to keep the new name or restore the old one.
      const bool stored = storeName(*dataset, name, [&] {
        return storeSucceeded("Can't update the dataset in the database.",
                              [&] { sets.updateDataset(dataset); });
      });
      if (!stored) return false;
      // The program windows are refreshed only once the new name is stored, so they are never told
      // of a name that was refused.
      followStored([&] { refreshProgramWindows(dataset, nullptr, nullptr); });
      return true;
    }
    case TreeItemKind::Path: {
      if (!dataset->isValidPathName(name)) {
        refuseEdit("Please enter valid path name.", "Invalid name");
        return false;
      }
      const auto path = tree_->pathOfTreeItem();
      const bool stored = storeName(*path, name, [&] {
        return storeSucceeded("Can't update the path(s) in the database.",
                              [&] { dataset->updatePath(path, korrin::LINEAR_PATH); });
      });
      if (!stored) return false;
      // The path is passed along with its dataset here, where the dataset case passes none.
      followStored([&] { refreshProgramWindows(dataset, path, nullptr); });
      return true;
    }
    case TreeItemKind::Point: {
      const auto path = tree_->pathOfPointItem();
      // A point that lies directly in the dataset has no path, and its name is then checked under
      // path key 0.
      if (!dataset->isValidNodeName(name, path ? path->key() : 0)) {
        refuseEdit("Please enter valid point name.", "Invalid name");
        return false;
      }
      const auto node = tree_->nodeOfTreeItem();
      // updateNode() reports success itself, so its result goes straight to storeName() without
      // storeSucceeded() around it.
      if (!storeName(*node, name, [&] { return dataset->updateNode(node, path); })) return false;
      followStored([&] {
        // Only a point outside any path refreshes the program windows; the dataset change is
        // raised for both sorts of point.
        if (!path) refreshProgramWindows(dataset, nullptr, node);
        raiseDatasetChanged();
      });
      return true;
    }
    case TreeItemKind::Axis: {
      if (!dataset->isValidAxisValue(name)) {
        refuseEdit("Please enter valid axis value.", "Invalid value");
        return false;
      }
      // The text has passed the axis check by now; should it still yield no number, 0 is used.
      const double value = shell::typedNumber(text).value_or(0.0);
      const int16_t axis = tree_->axisIndexOfTreeItem();
      const auto node = tree_->nodeOfAxisItem();
      // The node named "rotations" holds plain whole numbers, so its value is rounded and not
      // converted by axis: 2.5 becomes 2 and 3.5 becomes 4, as halves go to the even neighbour.
      // Values of other nodes are turned into counts for their axis.
      const int32_t counts = node->name() == "rotations"
                                 ? tavlo::toInt32(tavlo::roundHalfEven(value))
                                 : shell::AxisValueFormat().countsOf(axis, value);
      // The stored counts are saved, not the shown text, so a refused store restores the exact
      // value without a second conversion.
      const int32_t old = node->axis(axis);
      node->setAxis(axis, counts);
      // An axis item hangs below its point, so the path is looked up from the parent item.
      if (!dataset->updateNode(node, tree_->pathOfPointItem(item->parent()))) {
        node->setAxis(axis, old);
        return false;
      }
      followStored([&] { raiseDatasetChanged(); });
      return true;
    }
    default:
      return false;
  }
}

// ---- A clicked item.

void DatasetsWindow::nodeClick(QTreeWidgetItem* item) {
  if (!item) return;
  const TreeItemKind kind = DatasetTree::kindOf(item);
  if (kind == TreeItemKind::Point) {
    const auto node = tree_->nodeOfTreeItem(item);
    // Ctrl+click on a point switches between inserting and updating, and a plain click keeps the
    // current mode. After one Ctrl+click from insert mode, plain clicks on other points still show
    // "Update Point".
    if (QGuiApplication::keyboardModifiers() & Qt::ControlModifier)
      updatePointMode_ = !updatePointMode_;
    createPointsButton_->setText(updatePointMode_ ? "Update Point" : "Insert Point");
    createPointsButton_->setToolTip(updatePointMode_
                                        ? "Update the selected point"
                                        : "Insert current position before selected point");
    if (node)
      setStatusText(QString::fromStdString(node->name()) +
                    " : orderNumber = " + QString::number(node->orderNumber()));
    return;
  }
  // Only the button changes for an item that is not a point. updatePointMode_ keeps its value, so
  // the next point clicked shows the mode chosen before.
  createPointsButton_->setText("Create Point");
  createPointsButton_->setToolTip("Create current position as a point");
  const std::shared_ptr<korrin::DataSet> dataset = tree_->datasetOfTreeItem(item);
  switch (kind) {
    case TreeItemKind::Path: {
      const auto path = tree_->pathOfTreeItem(item);
      // A linear path shows its point count and length, an arc path its radius. A path of another
      // type leaves the status text as it was.
      if (path->pathType() == korrin::LINEAR_PATH)
        setStatusText(QString::fromStdString(path->name()) +
                      " : total points = " + QString::number(path->count()) +
                      ", length = " + displayLength(path->effectiveLength()));
      else if (path->pathType() == korrin::ARC_PATH)
        setStatusText(QString::fromStdString(path->name()) +
                      " : radius = " + displayLength(path->getRadius()));
      break;
    }
    case TreeItemKind::PathsGroup:
      setStatusText("Total paths = " + QString::number(dataset->paths()->count()));
      break;
    case TreeItemKind::PointsGroup:
      setStatusText("Total points = " + QString::number(dataset->nodes()->count()));
      break;
    case TreeItemKind::Dataset:
      setStatusText("Total paths = " + QString::number(dataset->paths()->count()) +
                    ", total points = " + QString::number(dataset->nodes()->count()));
      break;
    case TreeItemKind::Root:
      // The count comes from the library's whole collection, so this case does not use the dataset
      // looked up above.
      setStatusText("Total datasets = " + QString::number(dataSets().dataSets()->count()));
      break;
    default:
      break;
  }
}

// ---- Check boxes.

void DatasetsWindow::nodeCheck(QTreeWidgetItem* item, bool checked) {
  // For items that have others below them the tree's boxes are set first and the view draws
  // afterwards. A single point has nothing below it and goes straight to the view.
  switch (DatasetTree::kindOf(item)) {
    case TreeItemKind::Root:
      tree_->checkDatasetItems(item, checked);
      view_->plotAll(checked);
      break;
    case TreeItemKind::Dataset:
      tree_->checkDatasetItem(item, checked);
      view_->plotDataset(item, checked);
      break;
    case TreeItemKind::PointsGroup:
      tree_->checkPointItems(item, checked);
      view_->plotNodes(item, checked);
      break;
    case TreeItemKind::Point:
      view_->plotNode(tree_->nodeOf(item), checked);
      break;
    case TreeItemKind::PathsGroup:
      tree_->checkPathItems(item, checked);
      view_->plotPaths(item, checked);
      break;
    case TreeItemKind::Path:
      tree_->checkPathPointItems(item, checked);
      view_->plotPath(tree_->pathOf(item), checked);
      break;
    default:
      break;
  }
  // One refresh at the end covers everything plotted above, however many items the check box
  // stands for. It also runs for kinds without a case of their own.
  view_->refreshGraphics();
}

}  // namespace tavlo::teach
