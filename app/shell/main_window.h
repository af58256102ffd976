// frmMain: the main window, the one window the operator always has in front of them: menu bar,
// toolbar tbMain, status bar with the time, database, port, unit, message and one panel per
// motor, and the right-hand panel pctRHS with the teach pendant, the motor terminal and the
// logs. It loads with the process raised to the high priority class and its saved place, is
// shaped by profile and role, shows the status message, offers the Stop command, runs the
// programs of a batch start 200 ms after its load, and ends the program when it closes: it saves
// its place, releases the Application (which closes the motor connection) and unloads every
// remaining window in reverse order of loading.
//
// The code is split by concern: main_window.cpp (loading, Stop, closing), main_window_menus.cpp,
// main_window_toolbar.cpp, main_window_layout.cpp (the right-hand panel),
// main_window_status.cpp (status bar and motor panels, configuration changes),
// main_window_shaping.cpp (profile and role, the motor-dependent parts),
// main_window_pendant.cpp (sliders, axis captions, jogging, typed positions),
// main_window_monitor.cpp (the position monitor, servo and brake boxes),
// main_window_terminal.cpp (the motor terminal),
// main_window_teach.cpp (what the dataset window sets),
// main_window_commands.cpp (the windows the toolbar and menus open, the company screens),
// main_window_diagnostics.cpp (the chain repair and the release of the connection),
// main_window_blink.cpp (blinking motor icons), main_window_progress.cpp (the progress
// window), main_window_logs.cpp (the log list, the status bar's messages of the log, the homed
// state) and main_window_about.cpp.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/main_window_operations.h"
#include "library/foundation/event.h"

class QLabel;

namespace korrin {
class IMotor;
}

namespace tavlo::shell {

class LogoutDialog;
struct MainWindowControls;
class ProgressWindow;
class JogController;
class TerminalList;

class MainWindow : public QMainWindow, public MainWindowOperations {
  Q_OBJECT

 public:
  // Builds the window and runs its loading steps.
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  void init(std::shared_ptr<Application> application,
            std::shared_ptr<tavlo::Collection> fileNames) override;
  void displayMessage(const std::string& message, std::optional<int> secondsToDisplay,
                      bool isError) override;
  // "Monitor All" and the motor terminal's listen-only box unchecked (their handlers stop the
  // monitor and the reader); the motor monitor hidden and unloaded when it is loaded.
  void clearMonitorAll() override;
  void clearDebugOutput() override;
  void unloadMotorMonitor() override;
  int speedPercentage() const override;
  int accelerationPercentage() const override;
  void updateStatusBarPanel(int16_t motorId) override;
  void setSelectedDataset(const std::string& datasetKey) override;
  // The graphics menu, its marks and the "Visual Trace" box (main_window_teach.cpp).
  QMenu* graphicsMenu() override;
  void setSwitchAxesChecked(bool checked) override;
  void setSnapToGridChecked(bool checked) override;
  void clearVisualTrace() override;
  void startBlinkMotorIcon(int16_t motorId) override;
  void stopBlinkMotorIcon() override;
  void displayProgressBar(bool display, int32_t value, const std::string& message, int16_t min,
                          int16_t max) override;
  // The recent programs (main_window_programs.cpp), most recent first.
  void addMRUFile(const std::string& file) override;
  const std::vector<std::string>& recentPrograms() const { return recentPrograms_; }
  bool isLogout() const override { return isLogout_; }
  void setIsLogout(bool logout) override { isLogout_ = logout; }

  const std::shared_ptr<Application>& application() const { return application_; }
  const std::shared_ptr<tavlo::Collection>& fileNames() const { return fileNames_; }
  // The named controls.
  MainWindowControls& controls() const { return *controls_; }

  // Form state (set at load: the global dataset's key, True, False).
  std::string selectedDatasetKey() const override { return selectedDatasetKey_; }
  bool servoClickEnabled() const { return servoClickEnabled_; }
  void setServoClickEnabled(bool enabled) { servoClickEnabled_ = enabled; }
  // One tick of the position monitor (tmrMonitor): every motor's position, indicators and servo
  // boxes, then the dataset window's marker with "Visual Trace".
  void monitorTick();
  // Enter in the motor terminal's request box: the line is sent to the chain and the replies
  // are listed (a line that sets a motor's homed flag z to anything but 0 is refused).
  void sendTerminalRequest();
  // One tick of the listen-only reader (tmrMotorTerminal): the lines the motors sent unasked.
  void readMotorOutput();
  // A jog button is held and its motor runs in velocity mode.
  bool jogContinuous() const;
  // The jog of axis row r (motor r + 1), main_window_pendant.cpp.
  JogController& jogController(int row) const;

  // The shaping of Profile::morph. shapeForProfile: the complete profile (0) or the Vandry/Oskel
  // profile (1), each with the motor-dependent parts as the chain has motors now; failures of
  // the complete shape are logged ("Can't initialize application -->"). buildMotorPanels: the
  // motor-dependent parts built (motors present) or taken down; each step of a motor's build
  // that fails is skipped.
  void shapeForProfile(int16_t profile);
  void buildMotorPanels(bool motorsPresent);
  // The handler of the configuration-change event (listenConfigEvents_configChanged): for
  // "main" and "config" the unit panel, the sliders (reset), the port panel and every motor's
  // status panel and axis caption are refreshed; other sources change nothing.
  void configurationChanged(const std::string& source);
  // The caption of the motor's axis frame: its name and the speed and acceleration the sliders
  // stand for, in the display unit.
  void updateAxisCaption(int motorId);

  // The log list (main_window_logs.cpp): a message that the log let through (message, level),
  // listed as the chosen filter allows, or shown in the status bar (DISPLAYONLY) or the message
  // pop-up (LOGWINDOW).
  void showLoggedMessage(const std::string& message, int16_t level);
  // The homed state changed: the status panel of every motor that has one is refreshed.
  void calibrationStatusChanged();

  // The keys of tbMain's entries, left to right (separators included).
  QStringList toolbarKeys() const;

  // Closes the window without the log-out question (the process is told to end).
  void closeWithoutLogout();

  // Stop: the general program stop, all motors stopped at once, every motor's program stopped.
  void stopAll();
  // The batch start (the one-shot timer armed at the end of the load): for every program file
  // name handed to init, in order, "Running program <name>" and its window opened and run,
  // minimised. A program that cannot be opened is logged and the next one runs.
  void runBatchPrograms();

  // The program commands (main_window_programs.cpp). newProgram: the New Program wizard, modal.
  // openProgram: the Open dialog, then the chosen file to the recent programs and opened by its
  // ending. openRecentProgram: the entry's file to the head of the list and opened when it
  // exists. openMostRecentProgram: the "Programs" button. openProgramFile: ".mmp", ".smp" and
  // ".bcd" (exactly, lower case) each open their window; other endings nothing.
  void newProgram();
  void openProgram();
  void openRecentProgram(const std::string& file);
  void openMostRecentProgram();
  void openProgramFile(const std::string& file);
  // The BCD editor loads the file and is shown (modeless, with the focus) when it could.
  void openBcdEditor(const std::string& file);

  // Help and homing (main_window_help_homing.cpp). The help pages of the profile chosen at load
  // (empty: none); showHelpTopic opens the page of topic 1 to 11. The homing commands home one
  // motor or every motor in chain order, in direction -1 or +1, and refresh their panels.
  const std::string& helpFolder() const { return helpFolder_; }
  void showHelpTopic(int topic);
  void homeAllMotors(int16_t direction);
  void homeOneMotor(int16_t motorId, int16_t direction);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The window as designed (the build* functions live in the files of their concern).
  void buildMenus();
  void buildToolbar();
  void buildStatusBar();
  void buildRightHandPanel();
  // The behaviour of the teach pendant's sliders, jog buttons and position boxes.
  void connectTeachPendant();
  // Both sliders at 0 to 100, steps 1 and 5, at 50 with a Tamble motor on the chain, else 10.
  void resetSpeedSliders();
  // Enter in the position box of axis row r: the motor moves to the typed position.
  void goToTypedPosition(int row);
  // The position monitor, "Monitor All", "Visual Trace" and each row's servo and brake boxes
  // (main_window_monitor.cpp).
  void connectMonitor();
  void monitorToggled(bool checked);
  // The first two motors' positions (display unit) to the dataset window's marker, swapped
  // when "switchAxes" is "true"; nothing while the window is not loaded.
  void traceToDatasetWindow(double first, double second);
  void servoToggled(int row, bool checked);
  void autoBrakeToggled(int row, bool checked);
  // The motor terminal (main_window_terminal.cpp).
  void connectMotorTerminal();
  TerminalList& terminalList() const;
  void listenOnlyToggled(bool checked);

  void load();
  // The number of motors on the connected chain (0 without a connection).
  int motorCount() const;
  // The status message of the load: how many motors the chain has.
  void showMotorsFound();
  // The end of a status message's countdown: the panel is emptied.
  void clearStatusMessage();
  void toolbarCommand(void (MainWindow::*command)());
  // A menu entry's command: a failure is logged.
  void menuCommand(void (MainWindow::*command)());
  // Connects the toolbar entries and menu entries to their commands.
  void connectCommands();
  // The commands (main_window_commands.cpp, main_window_diagnostics.cpp).
  void openDatasets();
  void openMotorMonitor();
  void openCalculator();
  void tuneMotors();
  void openSettings();
  void openSimulation();
  void openVelocityRecorder();
  void openCompanyScreen();
  void runDiagnostics();
  void releaseConnection();
  // Profile::morph of the thread's profile on this window.
  void morph(int16_t profile);
  // Clicks on the status bar's panels, by the panel's key.
  void panelClick(const QString& key);
  void panelDoubleClick(const QString& key);
  // Listens to the log and to the homed state (load step 4); "Clear Logs" empties the list.
  void subscribeToLogAndCalibration();
  bool logFilterPasses(int16_t level) const;
  // The "About" entries of the help menus show the about box.
  void connectAboutEntries();
  // Builds the parts of one motor (chain index) as buildMotorPanels does.
  void buildMotorParts(int motorId);
  // The status panel of the motor (chain index); "Element not found" (35601) when there is none.
  QLabel& motorPanel(int motorId) const;
  // Refreshes the status panels the motors have now. While the motor parts are taken down (a
  // tuning, a repair, a released connection) no motor has one, and there is nothing to refresh.
  void updateExistingStatusPanels();
  // The motor of that chain index on the connected chain.
  static std::shared_ptr<korrin::IMotor> chainMotor(int motorId);
  // The homed state of the motor on its panel: the tip and the picture of its family (a motor of
  // no known family leaves the picture as it is).
  static void showHomedState(QLabel& panel, korrin::IMotor& motor);
  // One tick of tmrMotorBlink: the blinking icon hidden or shown.
  void blinkTick();
  // The blinking motor's icon as its homed state is now (while a run streams, the picture it
  // showed last); restoreBlinkingIcon logs a failure.
  void showBlinkingIcon();
  void restoreBlinkingIcon();
  void unload();
  // The log-out dialog's answer (main_window_logout.cpp).
  bool askToLogOut();
  void logoutAnswered();
  void connectProgramCommands();
  void connectRecentEntry(QAction& entry);
  void connectHelpAndHoming();
  void chooseHelpFolder();
  void loadRecentPrograms();
  void rebuildRecentMenu();

  std::unique_ptr<MainWindowControls> controls_;
  std::shared_ptr<Application> application_;
  std::shared_ptr<tavlo::Collection> fileNames_ = tavlo::Collection::create();
  std::string selectedDatasetKey_;
  bool servoClickEnabled_ = true;
  std::array<JogController*, 8> jog_{};
  korrin::Event<const std::string&>::Connection configChanged_;
  // The motor whose status icon blinks (0: none yet), the next tick's phase (false: hide) and
  // the picture the icon shows when a tick cannot ask the motor.
  int16_t blinkMotor_ = 0;
  bool blinkPhase_ = false;
  QString blinkPicture_;
  // The progress window, made at its first use.
  QPointer<ProgressWindow> progressWindow_;
  korrin::Event<const std::string&, int16_t>::Connection messagedLogged_;
  korrin::Event<>::Connection calibrationStatusChanged_;
  bool broughtToFront_ = false;
  bool unloading_ = false;
  std::vector<std::string> recentPrograms_;
  std::string helpFolder_;
  bool isLogout_ = false;
  // Set once the user confirmed the log-out: the close then goes on without asking again.
  bool logoutConfirmed_ = false;
  QPointer<LogoutDialog> logoutDialog_;
};

}  // namespace tavlo::shell
