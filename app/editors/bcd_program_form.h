// frmBCDProgramming: the editor of one BCD program (a ".bcd" file, or a company's customer
// program ".cus"). It shows the program's stored points in a table with one column per motor,
// keeps the common mode, speed and acceleration or switches to each point's own, writes one
// single-motor program per motor after every change and shows each in a read-only program view,
// builds, downloads, runs and stops those programs on all motors, and lets the user teach, edit,
// delete and run points in the table. One instance in the process, on the GUI thread.
#pragma once

#include <QMainWindow>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/editors/bcd_file.h"
#include "app/shell/window_registry.h"
#include "library/foundation/event.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTableWidget;
class QToolBar;

namespace korrin {
class DataSet;
class Node;
class NodePath;
}  // namespace korrin

namespace tavlo {
class Collection;
}

namespace tavlo::editors {

class CodeView;

class BcdProgramForm : public QMainWindow, public shell::BcdEditorWindow {
 public:
  // The caption until a file is loaded.
  static constexpr const char* kCaption = "Binary Coded Decimal Programming";

  explicit BcdProgramForm(QWidget* parent = nullptr);
  ~BcdProgramForm() override;

  // Loads the file; ok tells whether it was loaded (the opener shows the window only then).
  void init(const std::string& fileName, bool& ok) override;

  // ---- The program.
  const std::string& fileName() const { return fileName_; }
  const BcdValues& values() const { return values_; }
  int16_t maxPoints() const { return maxPoints_; }
  // Rebuilds the table from the stored points (and the common fields from the values), then
  // writes the generated programs again.
  void fill();
  // Writes the generated programs, one per motor, and selects motor 1 in the program view's list.
  void regenerate();
  // Shows the generated program of the motor selected in the list; a failure keeps the view.
  void showProgramView();

  // ---- The motors: each stops at the first motor that fails, with its box.
  void buildAndDownloadAll();
  void runAll();
  void stopAll();

  // ---- The point table (rows and columns from 1; -1 when none).
  int16_t columnAtX(int x) const;
  int16_t rowAtY(int y) const;
  // Stores the open cell editor's value into that cell's point; false (with its box) when the
  // value is refused or the cell names no point.
  bool commitCellEdit(int16_t row, int16_t column);
  // "create" or "update": what the create button does.
  const std::string& pointAction() const { return pointAction_; }
  void createOrUpdatePoint();
  void deletePoint();
  void runSelected();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildToolbars();
  void buildTableView(QWidget* page);
  void buildCodeView(QWidget* page);
  void setUp();
  bool load();
  bool save();
  void configChanged(const std::string& source);
  void raiseBcdChanged();
  void setStatus(const std::string& text);
  // The common speed or acceleration field's fault, or "" when it holds 0 to 100.
  std::string commonFieldFault(const QLineEdit& field, const char* name) const;
  void acceptCommonField(QLineEdit& field, int16_t& value);
  void commonModeChosen(int index);
  void differentValuesClicked();
  void tabChanged(int index);
  // Ends a failed operation: Error line and box naming it, the table refilled from the store.
  void operationFailed(const std::string& operation, const std::string& description);
  // Runs the operation with the toolbars, the table, the common fields and the tabs disabled
  // (the window still repaints), and enables them again whatever the outcome.
  void withControlsOff(const std::function<void()>& operation);
  struct MotorFailure {
    std::string text;
    std::string title;
  };
  // One motor's step: nothing after its success (its status shown), else its failure.
  using MotorStep =
      std::function<std::optional<MotorFailure>(int32_t motor, const std::string& program)>;
  // Runs the step on every motor from 1 with the hourglass, ending at the first failure (logged,
  // and shown with the exclamation mark); the success box when every motor succeeded.
  void allMotors(const std::string& operation, const MotorStep& step,
                 const std::string& successText, const std::string& successTitle);

  // Table editing.
  void tableMousePressed(Qt::MouseButtons buttons, const QPoint& at);
  void tableClicked();
  void openCellEditor();
  void enterCreateMode();
  void setPointButtons(bool create, bool run, bool remove);
  void hideCellEditors();
  // The point of a row (from 1), or null.
  std::shared_ptr<korrin::Node> pointAt(int16_t row) const;
  // The row (from 1) of the point with that key among the shown rows, or -1.
  int16_t rowOfPoint(int32_t key) const;
  int32_t pathKey() const;
  // After a fill: the clicked and edited points found again in their (maybe new) rows; when one
  // of them is gone, the editors close and the table returns to create mode.
  void followRememberedPoints();
  int32_t currentPosition(int32_t motor) const;

  // Controls.
  QToolBar* tbBCD_;
  QToolBar* tbBCD2_;
  QLabel* status_;
  QTabWidget* bcdTab_;
  QTableWidget* nodeList_;
  QGroupBox* frmCustom_;
  QComboBox* cmbMode_;
  QLabel* lblSpeed_;
  QLineEdit* txtSpeed_;
  QLabel* lblAcceleration_;
  QLineEdit* txtAcceleration_;
  QCheckBox* chkDifferentValues_;
  QLineEdit* txtEditCell_;
  QComboBox* cmbEditCell_;
  QComboBox* cmbMotors_;
  CodeView* smIDE_;
  QAction* createButton_ = nullptr;
  QAction* runButton_ = nullptr;
  QAction* deleteButton_ = nullptr;

  // The program.
  std::string fileName_;
  std::string breadcrumb_;
  BcdValues values_;
  int16_t maxPoints_ = 100;
  std::shared_ptr<tavlo::Collection> nodes_;
  std::shared_ptr<korrin::DataSet> dataset_;
  std::shared_ptr<korrin::NodePath> path_;
  bool isInitializing_ = false;
  bool filling_ = false;
  int16_t modeColumn_ = -1;
  int16_t speedColumn_ = -1;
  int16_t accelerationColumn_ = -1;
  korrin::Event<const std::string&>::Connection configListener_;

  // Table editing: the point clicked and the point whose cell editor is open are kept by their
  // database keys, so a refill that moves the rows never makes an edit land on another point.
  std::string pointAction_ = "create";
  Qt::MouseButtons mouseButton_;
  int16_t clickColumn_ = -1;
  int16_t clickRow_ = -1;
  int32_t clickKey_ = 0;
  int16_t editColumn_ = -1;
  int16_t editRow_ = -1;
  int32_t editKey_ = 0;
};

}  // namespace tavlo::editors
