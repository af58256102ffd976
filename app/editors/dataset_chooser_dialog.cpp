// The dataset chooser: the datasets under the tree's root, OK only on a dataset.
#include "app/editors/dataset_chooser_dialog.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/editors/bcd_services.h"
#include "app/editors/dataset_tree_nodes.h"
#include "app/shell/main_window_operations.h"
#include "app/shell/shell_state.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/log.h"
#include "platform/automation_error.h"
#include "platform/collection.h"

namespace tavlo::editors {
namespace {

// Shows the datasets as a tree, lets the user pick one and hands the key of the chosen node to the
// main window. The constructor builds and connects the widgets and fills the tree; each change of
// the current node then runs nodeChosen, which switches OK. Both accept and reject give their
// answer before the base class ends the dialog, so the result is in place by then. Without a main
// window the answer is dropped.
void answer(const std::string& datasetKey) {
  if (shell::MainWindowOperations* main = bcdMainWindow()) main->setSelectedDataset(datasetKey);
}

}  // namespace

DatasetChooserDialog::DatasetChooserDialog(QWidget* owner)
    : QDialog(owner),
      treeData_(new QTreeWidget),
      cmdOK_(new QPushButton("OK")),
      cmdCancel_(new QPushButton("Cancel")) {
  setObjectName("frmBCDChooseNodes");
  treeData_->setObjectName("treeData");
  treeData_->setHeaderHidden(true);
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setToolTip("Use the selected collection for BCD points");
  // Neither button is an auto default, so Enter pressed in the tree does not click one of them.
  cmdOK_->setAutoDefault(false);
  cmdCancel_->setObjectName("cmdCancel");
  cmdCancel_->setAutoDefault(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(treeData_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(cmdOK_);
  buttons->addStretch(1);
  buttons->addWidget(cmdCancel_);
  buttons->addStretch(1);
  layout->addLayout(buttons);
  resize(320, 360);
  connect(cmdOK_, &QPushButton::clicked, this, &DatasetChooserDialog::accept);
  connect(cmdCancel_, &QPushButton::clicked, this, &DatasetChooserDialog::reject);
  connect(treeData_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item) { nodeChosen(item); });

  // Load: the root, the caption, a node per dataset, the root expanded, OK off.
  setWindowTitle("Select Dataset to import data into");
  // A failure here is logged and the dialog still opens. The dataset nodes are attached to the
  // root last, so a failure among them leaves the bare root, on which OK stays off.
  try {
    fillDatasetTree(*treeData_, bcdDataSets(), {});
  } catch (const std::exception& e) {
    shell::windowLog(korrin::LogLevel::WARNING, "Can't show the datasets -> " + descriptionOf(e));
  }
  cmdOK_->setEnabled(false);
}

void DatasetChooserDialog::init(const std::string& fileName, bool importMode) {
  fileName_ = fileName;
  importMode_ = importMode;
}

void DatasetChooserDialog::nodeChosen(QTreeWidgetItem* item) {
  // The item is null when the tree has no current node. Otherwise the end of the key decides:
  // "3dataset" turns OK on, "root" turns it off.
  cmdOK_->setEnabled(item && treeKeyOf(*item).ends_with("dataset"));
}

void DatasetChooserDialog::accept() {
  // OK is on only while a dataset is chosen.
  const QTreeWidgetItem* chosen = treeData_->currentItem();
  if (!chosen || !treeKeyOf(*chosen).ends_with("dataset")) return;
  answer(treeKeyOf(*chosen));
  QDialog::accept();
}

void DatasetChooserDialog::reject() {
  answer("");
  QDialog::reject();
}

}  // namespace tavlo::editors
