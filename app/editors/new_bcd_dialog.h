// frmBCD: the modal dialog that creates an empty BCD program: a checked program name, a backup of
// an existing program of that name, a new linear path "BCD_" + name in the global dataset, a
// program file holding only that path's breadcrumb, the file in the recent-program list, and the
// program opened in the BCD editor.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace tavlo::editors {

class NewBcdDialog : public QDialog {
 public:
  explicit NewBcdDialog(QWidget* owner = nullptr);

  // The Create button: the dialog stays open after a refused name, a No to the overwrite
  // question and a failure (said in a box); it closes after a creation.
  void create();

 private:
  QLineEdit* txtProgramName_;
  QPushButton* cmdCreate_;
};

}  // namespace tavlo::editors
