// frmProgramsets: the New Program wizard. Creates a program in the programs folder and opens it:
// a multi-motor program (blank, or generated for dispensing, palletizing or pick and place), a
// BCD program (on a new empty path or on chosen stored points), or a single-motor program for
// one motor. Its pages are shown one at a time and change only through Next; Finish writes the
// program wherever it is enabled.
#pragma once

#include <QDialog>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editors/program_templates.h"
#include "app/shell/window_registry.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace korrin {
class Node;
}

namespace tavlo::shell {
class FieldChecks;
}

namespace tavlo::editors {

class NewProgramWizard : public QDialog, public shell::ProgramsetsWindow {
 public:
  // The pages, in the order of the wizard's tabs.
  enum Page : int {
    KindPage = 0,
    TaskPage = 1,
    DispensingPathsPage = 2,
    GridPage = 3,
    AbsoluteMotionPage = 4,
    BcdTaskPage = 5,
    BcdPointsPage = 6,
    PickAndPlacePage = 7,
    SingleMotorTaskPage = 8,
    PercentageMotionPage = 9,
  };

  explicit NewProgramWizard(QWidget* owner = nullptr);
  ~NewProgramWizard() override;

  void init(std::shared_ptr<shell::Application> application) override;

  int page() const;
  // Next and Finish as their buttons run them.
  void next();
  void finish();

  // The texts that Next prepared (the state a later Finish starts from).
  const ProgramTexts& preparedTexts() const { return prepared_; }
  ProgramTask task() const { return task_; }
  double minMaxSpeed() const { return minMaxSpeed_; }
  double minMaxAcceleration() const { return minMaxAcceleration_; }

 private:
  enum class Kind { MultiMotor, Bcd, SingleMotor };

  void buildPages();
  void load();
  void fillMotors();
  void fillTrees();
  void computeMotionBounds();
  void setUpFieldChecks();
  void showPage(int page);
  void updateSuffix();
  Kind kind() const;
  std::string suffix() const;

  // Dispensing page.
  void dispensingNodeClicked(QTreeWidgetItem* item);
  void dispensingNodeDoubleClicked(QTreeWidgetItem* item);
  void addSelectedPath();
  void removeSelectedPath();
  void checkPathsConnected(const std::string& first, const std::string& second);
  std::vector<std::string> pathEntries() const;
  // Pick-and-place page.
  void pickAndPlaceNodeClicked(QTreeWidgetItem* item);
  void showPlaceCheckBoxes(QTreeWidgetItem* group);
  void takeHomeOrPick(bool home);
  void takePlaces();
  void updatePickAndPlaceButtons();
  // BCD points page.
  void bcdNodeClicked(QTreeWidgetItem* item);

  // The template steps of the page shown, on the texts given (Next keeps what they make; Finish
  // makes its own from a copy, so a repeated Finish writes the same program).
  void prepareTexts(ProgramTexts& texts, bool forFinish) const;
  ProgramTemplates templates() const;
  GridValues gridValues() const;
  MotionValues motionValues() const;
  // Whether the program is open in one of the Application's program windows (it may not be
  // overwritten under it); shows why when it is.
  bool refusedAsOpen(const std::string& fullPath) const;
  // Writes the program of the chosen kind; the failure text, or none.
  std::optional<std::string> writeProgram(const std::string& fullPath, const ProgramTexts& texts);
  void openProgram(const std::string& fullPath);

  std::shared_ptr<shell::Application> application_;
  shell::FieldChecks* checks_ = nullptr;
  ProgramTexts prepared_;
  ProgramTask task_ = ProgramTask::None;
  double minMaxSpeed_ = 0;
  double minMaxAcceleration_ = 0;
  std::shared_ptr<korrin::Node> homeNode_;
  std::shared_ptr<korrin::Node> pickNode_;
  std::optional<std::vector<std::shared_ptr<korrin::Node>>> placeNodes_;
  // The points folder whose places show check boxes, and the place whose box a click ticked.
  QTreeWidgetItem* checkedGroup_ = nullptr;
  QTreeWidgetItem* placeToggled_ = nullptr;

  QStackedWidget* wizardTab_;
  QPushButton* cmdCancel_;
  QPushButton* cmdNext_;
  QPushButton* cmdFinish_;
  // Page 0.
  QRadioButton* optMMP_;
  QRadioButton* optBCD_;
  QRadioButton* optSMP_;
  QComboBox* cmbMotors_;
  QLineEdit* txtProgramName_;
  QLabel* lblSuffix_;
  // Page 1.
  QRadioButton* optBlank_;
  QRadioButton* optDispensing_;
  QRadioButton* optPalletizing_;
  QRadioButton* optMMPPickAndPlace_;
  // Page 2.
  QTreeWidget* treeData_;
  QPushButton* cmdDispensingAdd_;
  QPushButton* cmdDispensingRemove_;
  QListWidget* lstPaths_;
  // Page 3.
  QLineEdit* txtX_;
  QLineEdit* txtY_;
  QLineEdit* txtXdelta_;
  QLineEdit* txtYdelta_;
  // Page 4.
  QLineEdit* txtSpeedAbsolute_;
  QLineEdit* txtAccelerationAbsolute_;
  QLabel* lblSpeedUnit_;
  QLabel* lblAccelerationUnit_;
  // Page 5.
  QRadioButton* optBCDSelect_;
  QRadioButton* optBCDBlank_;
  // Page 6.
  QTreeWidget* bcdTreeData_;
  // Page 7.
  QTreeWidget* mmpPickAndPlaceTreeData_;
  QLineEdit* txtMMPHome_;
  QPushButton* cmdMMPHome_;
  QLineEdit* txtMMPPick_;
  QPushButton* cmdMMPPick_;
  QLineEdit* txtMMPPlaces_;
  QPushButton* cmdMMPPlaces_;
  // Page 8.
  QRadioButton* optSMPBlank_;
  // Page 9.
  QLineEdit* txtSpeedPercentage_;
  QLineEdit* txtAccelerationPercentage_;
};

// Registers frmProgramsets (modal, owned by its opener).
void registerNewProgramWizard();

}  // namespace tavlo::editors
