// Application: the top object of the main program on the GUI thread. Main creates the one
// Application after the login; its init connects to the motors (real or simulated) and shows the
// main window, which holds it until the window closes; its end closes the motor connection. The
// lists of program windows are filled by the program threads.
#pragma once

#include <QPointer>
#include <memory>
#include <vector>

#include "platform/collection.h"
#include "platform/dispatch.h"

class QWidget;

namespace tavlo::shell {

class MainWindow;

class Application : public std::enable_shared_from_this<Application> {
 public:
  // Logs "Initializing Application" (DEVELOPER).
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
  // Unloads every multi-motor program window.
  void removeAllMMPForms();

  MainWindow* mainWindow() const;

 private:
  void connectMotors(bool isSimulation);
  void showMainWindow(const std::shared_ptr<tavlo::Collection>& fileNames, bool isBatchProgram,
                      const std::string* failure);

  // One entry per open multi-motor program window, in order of opening.
  std::vector<std::shared_ptr<tavlo::Dispatch>> threadedWindows_;
  // One entry per open single-motor program window.
  std::vector<QPointer<QWidget>> singleMotorWindows_;
  QPointer<MainWindow> mainWindow_;
};

}  // namespace tavlo::shell
