// frmMain: the main window, the one window the operator always has in front of them. It loads
// with the process raised to the high priority class and its saved place, shows the status
// message, offers the Stop command, runs the programs of a batch start 200 ms after its load, and
// ends the program when it closes: it saves its place, releases the Application (which closes the
// motor connection) and unloads every remaining window in reverse order of loading. The main-window
// issues extend it in place.
#pragma once

#include <QMainWindow>
#include <memory>

#include "app/shell/main_window_operations.h"

class QAction;
class QLabel;
class QTimer;
class QToolBar;

namespace tavlo::shell {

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
  // The monitor boxes, the motor terminal and the motor monitor come with the main window's
  // panels; until then these have nothing to act on.
  void clearMonitorAll() override {}
  void clearDebugOutput() override {}
  void unloadMotorMonitor() override {}

  const std::shared_ptr<Application>& application() const { return application_; }
  const std::shared_ptr<tavlo::Collection>& fileNames() const { return fileNames_; }

  // Stop: the general program stop, all motors stopped at once, every motor's program stopped.
  void stopAll();
  // The batch start (the one-shot timer armed at the end of the load): for every program file
  // name handed to init, in order, "Running program <name>" and its window opened and run,
  // minimised. A program that cannot be opened is logged and the next one runs.
  void runBatchPrograms();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void load();
  // The status message of the load: how many motors the chain has.
  void showMotorsFound();
  // The end of a status message's countdown: the panel is emptied.
  void clearStatusMessage();
  void buildToolbar();
  void toolbarCommand(void (MainWindow::*command)());
  void unload();

  std::shared_ptr<Application> application_;
  std::shared_ptr<tavlo::Collection> fileNames_ = tavlo::Collection::create();
  QToolBar* tbMain_ = nullptr;
  QLabel* messagePanel_ = nullptr;
  // Clears the status message after the time its caller gave (tmrStatusDisplay).
  QTimer* statusDisplayTimer_ = nullptr;
  QTimer* tmrMultithreadStartHack_ = nullptr;
  bool broughtToFront_ = false;
  bool unloading_ = false;
};

}  // namespace tavlo::shell
