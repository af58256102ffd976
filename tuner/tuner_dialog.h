// CTunerDlg, the tuner's main window ("Drivon Tuning Utility"): the motor address selector, the
// eight gain fields, the list of recorded runs, the command buttons and the chart of the shown
// run, with its menus. Its commands (Initialize, Get Tuning, Set Tuning, Run Tuner) reach the
// motors through their own link object each, framed by the port hand-over, and block the window
// until they end, as a long command's "Please wait..." window tells the user.
#pragma once

#include <QDialog>
#include <array>
#include <ctime>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tuner/gain_fields.h"
#include "tuner/ole_file_manager.h"
#include "tuner/port_handover.h"
#include "tuner/tuner_link.h"
#include "tuner/tuner_profile.h"

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tuner {

struct HistoryRecord;
class TunerChart;
class WaitWindow;

class CTunerDlg : public QDialog {
 public:
  static constexpr const char* kCaption = "Drivon Tuning Utility";
  // A command shows the wait window when a run takes more samples than this.
  static constexpr int32_t kQuickSamples = 25;
  // Written to the profile's Version at every start.
  static constexpr int32_t kProfileVersion = 1011;

  // The settings are read from the link's profile.
  explicit CTunerDlg(const TunerLink& link, QWidget* parent = nullptr);
  ~CTunerDlg() override;

  // The initialization when the dialog starts: the start values of the profile, the window's
  // place, the working history file and the port.
  void OnInitDialog();
  // The automatic initialization of the chain when the profile asks for it, once the window
  // shows, with the wait window shown meanwhile.
  void initializeChainAtStart();

  // --- Commands (a menu entry and a button each) ---
  void OnInitialize();
  void OnGetTuning();
  void OnSetTuning();
  void OnRunTuner();
  void OnCopy();
  void OnHelpContents();
  void OnAbout();
  // The setup dialog, then the chart set-up again.
  void OnSetup();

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

  // --- History of runs (File and History menus) ---
  inline static const std::string kHistoryFilter = "Tuner History files (*.tnh)|*.tnh||";
  void OnNew();
  void OnOpen();
  // True when the working file was copied to the user's file.
  bool OnSave();
  bool OnSaveAs();
  // Exit and closing the window: true when the program may end (then the working file is gone
  // and the window's place is in the profile).
  bool OnExit();
  void OnPrevious();
  void OnNext();
  void OnLast();
  void OnDelete();
  void OnDeleteAll();
  void OnEdit();
  // Lists the runs of a history file: the chosen file is copied over the working file first
  // (unless it is the working file itself, as at start).
  void loadHistoryFile(const std::string& chosen);
  // The working file: the profile's InstallDir + "History.tnh"; without an InstallDir, the
  // user's data folder "Tuner".
  std::string workingFilePath() const;
  bool modified() const { return modified_; }
  const std::string& currentFile() const { return currentFile_; }
  // The wall clock of the recorded runs' names and labels (seconds since 1970).
  void setClock(std::function<std::time_t()> clock) { clock_ = std::move(clock); }
  // Sets the list column to its contents, at least to the list's base width.
  void fitListColumn();

  // The run settings (what the setup dialog keeps).
  TunerSettings& settings() { return settings_; }
  TunerChart* chart() const { return chart_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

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
  // The end of a run, however it ended: the history records it. A working file that is no
  // history file any more is kept under a new name and a new one started with the run.
  void recordRun();
  // A fault of the history files: the wait window hidden, the text in the log and shown.
  void reportHistoryFault(const std::string& text);
  // The History storage of the open working file, or null after a failure's message.
  CompoundElement* openHistoryStorage();
  // Shows the record of a list entry: gains, run settings and samples.
  void showEntry(QTreeWidgetItem* item);
  void showRecord(const HistoryRecord& record);
  // Makes the entry the current and selected one, scrolled into view (which shows its record).
  void selectEntry(QTreeWidgetItem* item);
  void onLabelEdited(QTreeWidgetItem* item);
  void addEntry(const QString& label, const std::string& streamName);
  // The question before unsaved runs are left: Yes saves (false when that fails or is
  // cancelled), No goes on, Cancel stops (false).
  bool saveChangesFirst();
  bool saveTo(const std::string& target);
  // currentFile and the profile's MRUFile1.
  void rememberFile(const std::string& file);
  void setFileCaption(const std::string& file);
  void clearShownRun();
  std::optional<std::string> chooseHistoryFile(bool save);

  TunerLink link_;
  TunerSettings settings_;
  PortHandover handover_;
  Gains gains_ = kInitialGains;
  std::vector<std::string> positionTexts_;
  std::vector<std::string> timeTexts_;
  int selectedIndex_ = 0;

  COleFileManager historyFile_;
  bool modified_ = false;
  std::string currentFile_;
  int listBaseWidth_ = 0;
  // While the list is filled or changed by the program: no record is shown, no label stored.
  bool listing_ = false;
  std::function<std::time_t()> clock_;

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
