// frmBCDChooseNodes: the modal chooser of the dataset into which the main window's Import puts
// what it reads. The answer goes to the main window's selected dataset: the chosen dataset's
// tree key after OK, the empty text after Cancel or the close box (the Import then imports
// nothing).
#pragma once

#include <QDialog>
#include <string>

#include "app/shell/window_registry.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tavlo::editors {

class DatasetChooserDialog : public QDialog, public shell::DatasetChooserWindow {
 public:
  explicit DatasetChooserDialog(QWidget* owner = nullptr);

  // Keeps the file name (not used here) and the import mode.
  void init(const std::string& fileName, bool importMode) override;
  bool importMode() const { return importMode_; }

  void accept() override;
  // Cancel, Escape and the close box.
  void reject() override;

 private:
  void nodeChosen(QTreeWidgetItem* item);

  QTreeWidget* treeData_;
  QPushButton* cmdOK_;
  QPushButton* cmdCancel_;
  std::string fileName_;
  bool importMode_ = false;
};

}  // namespace tavlo::editors
