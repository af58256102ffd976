// Application: the top object of the main program on the GUI thread. Main creates the one
// Application after the login; its init connects to the motors (real or simulated) and shows the
// main window, which holds it until the window closes; its end closes the motor connection. It
// keeps the open program windows: the single-motor windows, and the multi-motor windows behind
// their ThreadedWindow objects, and it answers the library's program start, stop and pause
// requests.
#pragma once

#include <QPointer>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "library/foundation/event.h"
#include "platform/collection.h"

class QWidget;

namespace korrin {
class DataSet;
class Node;
class NodePath;
}  // namespace korrin

namespace tavlo::shell {

class MainWindow;
class SingleMotorProgramWindow;
class ThreadedWindow;

class Application : public std::enable_shared_from_this<Application> {
 public:
  // Logs "Initializing Application" (DEVELOPER) and listens to the program requests of the
  // library's Commands (the service locator's) for as long as it lives.
  Application();
  // The end, every step even after a failure: "Terminating Application", the process marker
  // closed, the slides' end (the chain left at 9600 baud), the shell state's references
  // released.
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Connects to the motors and shows the main window. A failure of the connection is reported
  // in the log ("Got error -> ") and the main window's status bar, and the main window opens
  // all the same; only a failure of that recovery reaches the caller.
  void init(std::shared_ptr<tavlo::Collection> fileNames, bool isSimulation, bool isBatchProgram);

  // Single-motor program windows (on the GUI thread): open the file's window or bring the open
  // one to the top; drop a window from the list (the window calls it while it unloads).
  void spawnSMP(const std::string& fileName);
  void terminateSMP(const std::string& fileName);

  // Multi-motor program windows. spawnMMP opens the file's window (run: started 200 ms later)
  // or acts on the open one; the others walk a copy of the list, so windows may come and go
  // during a walk.
  void spawnMMP(const std::string& fileName, bool run, bool isBatchProgram);
  void refreshMMPs(const std::shared_ptr<korrin::DataSet>& tmpDataset,
                   const std::shared_ptr<korrin::NodePath>& tmpNodePath,
                   const std::shared_ptr<korrin::Node>& tmpNode);
  // Stops the program of the file's window; the empty name stops every window's program.
  void terminateMMP(const std::string& fileName);
  void pauseMMP(const std::string& fileName, bool pauseStatus);
  void addThreadedWindow(const std::shared_ptr<ThreadedWindow>& tmpThreadedWindow);
  void removeThreadedWindow(const std::shared_ptr<ThreadedWindow>& tmpThreadedWindow);
  // Unloads every multi-motor program window on the list when the call starts (a window whose
  // program runs closes itself once the program has ended).
  void removeAllMMPForms();

  // The library's program requests: "TAVLO_PROGRAM_START", "TAVLO_PROGRAM_STOP",
  // "TAVLO_PROGRAM_PAUSE" (args "file, true" or "file, false"); others are ignored.
  void advancedCommandsEvent(const std::string& command, const std::string& args);

  // Shut-down of the programs: new calls from programs fail at once, every program is stopped,
  // and the runs are given the time-out to end while events keep flowing; then the windows
  // whose programs have ended are unloaded. False when a run was still going at the time-out
  // (its window is left alone).
  bool shutDownPrograms(std::chrono::milliseconds timeout);

  MainWindow* mainWindow() const;
  const std::vector<std::shared_ptr<ThreadedWindow>>& threadedWindows() const {
    return threadedWindows_;
  }
  std::vector<SingleMotorProgramWindow*> singleMotorWindows() const;

 private:
  struct SingleMotorEntry {
    SingleMotorProgramWindow* window = nullptr;
    QPointer<QWidget> widget;
  };

  void connectMotors(bool isSimulation);
  void showMainWindow(const std::shared_ptr<tavlo::Collection>& fileNames, bool isBatchProgram,
                      const std::string* failure);
  bool anyProgramRunning() const;

  std::vector<std::shared_ptr<ThreadedWindow>> threadedWindows_;
  std::vector<SingleMotorEntry> singleMotorWindows_;
  QPointer<MainWindow> mainWindow_;
  korrin::Event<const std::string&, const std::string&>::Connection programRequests_;
};

}  // namespace tavlo::shell
