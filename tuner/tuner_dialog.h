// CTunerDlg, the tuner's main window ("Drivon Tuning Utility"): the motor address selector, the
// eight gain fields, the list of recorded runs, the command buttons and the chart of the shown
// run, with its menus. Its commands (Initialize, Get Tuning, Set Tuning, Run Tuner) reach the
// motors through their own link object each, framed by the port hand-over, and block the window
// until they end, as a long command's "Please wait..." window tells the user.
#pragma once

#include <QDialog>
#include <array>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "tuner/gain_fields.h"
#include "tuner/port_handover.h"
#include "tuner/tuner_link.h"
#include "tuner/tuner_profile.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

namespace tuner {

class TunerChart;
class WaitWindow;

class CTunerDlg : public QDialog {
 public:
  static constexpr const char* kCaption = "Drivon Tuning Utility";
  // A command shows the wait window when a run takes more samples than this.
  static constexpr int32_t kQuickSamples = 25;

  // The settings are read from the link's profile.
  explicit CTunerDlg(const TunerLink& link, QWidget* parent = nullptr);
  ~CTunerDlg() override;

  // --- Commands (a menu entry and a button each) ---
  void OnInitialize();
  void OnGetTuning();
  void OnSetTuning();
  void OnRunTuner();
  void OnCopy();
  void OnHelpContents();
  void OnAbout();

  // --- Workers of the commands ---
  // Reads the selected motor's gains into the fields.
  void ReadGains();
  // Writes the fields' gains to the selected motor; false when a field fails its check.
  bool WriteGains();
  // Initializes the daisy chain, fills the selector and selects the default motor.
  void InitChain();

  // --- The shown run and the chart ---
  // The chart set-up from the current settings and samples.
  void chartSetUp();
  // Draws the shown run.
  void plot();
  const std::vector<std::string>& positionTexts() const { return positionTexts_; }
  const std::vector<std::string>& timeTexts() const { return timeTexts_; }

  // --- Gains ---
  const Gains& gains() const { return gains_; }
  // Takes the fields over into the gains, checking each in the dialog's order; false, with the
  // message and the focus on the field, at the first that fails.
  bool takeOverGains();
  // Shows the gains in the fields.
  void showGains();

  // The run settings (what the setup dialog keeps).
  TunerSettings& settings() { return settings_; }
  TunerChart* chart() const { return chart_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildControls();
  void buildMenus();
  void updateMenuStates();
  // The motor selector: its selected index is the address of every command.
  int32_t selectedAddress() const;
  bool allSelected() const;
  void fillUnknownMotor();
  void onMotorActivated(int index);
  void enableMotorButtons();
  // True, after the message, when "all" is chosen among several entries.
  bool refusedForAllMotors();
  void showWaitWindowForLongRun();
  void hideWaitWindow();
  // An error that left a command: the wait window hidden, the error shown with the hint, the
  // port given back to other programs.
  void failCommand(std::exception_ptr error, const char* hint);
  // The end of a run: the history records it.
  void recordRun();

  TunerLink link_;
  TunerSettings settings_;
  PortHandover handover_;
  Gains gains_ = kInitialGains;
  std::vector<std::string> positionTexts_;
  std::vector<std::string> timeTexts_;
  int selectedIndex_ = 0;

  QComboBox* motorCombo_ = nullptr;
  std::array<QLineEdit*, kGainFields.size()> gainEdits_{};
  QTreeWidget* historyList_ = nullptr;
  QPushButton* setupButton_ = nullptr;
  QPushButton* getButton_ = nullptr;
  QPushButton* runButton_ = nullptr;
  TunerChart* chart_ = nullptr;
  WaitWindow* waitWindow_ = nullptr;

  QAction* newAction_ = nullptr;
  QAction* openAction_ = nullptr;
  QAction* saveAction_ = nullptr;
  QAction* saveAsAction_ = nullptr;
  QAction* copyAction_ = nullptr;
  QAction* previousAction_ = nullptr;
  QAction* nextAction_ = nullptr;
  QAction* lastAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  QAction* deleteAllAction_ = nullptr;
  QAction* editAction_ = nullptr;
  QAction* setupAction_ = nullptr;
  QAction* getAction_ = nullptr;
  QAction* runAction_ = nullptr;
};

}  // namespace tuner
