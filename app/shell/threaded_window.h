// ThreadedWindow: the object through which Application drives one multi-motor program window.
// The window and this object live on the GUI thread; the window's engine runs each program on an
// interpreter thread of its own, wired by the shell (program_threads.h). The thread identifier of
// the window's texts is its program number, given from 1 in order of opening for the life of the
// process.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

#include "platform/dispatch.h"

namespace korrin {
class DataSet;
class Node;
class NodePath;
}  // namespace korrin

namespace tavlo::shell {

class Application;
class MultiMotorProgramWindow;

class ThreadedWindow : public tavlo::Dispatch {
 public:
  // Takes the next program number.
  ThreadedWindow();
  ~ThreadedWindow() override;

  // Logs "Initializing <file> in thread = <number>", joins the application's list, makes the
  // window and loads the file into it (with run, the window starts it 200 ms later), sets the
  // caption suffix " (ThreadID=<number>)" and logs "Spawning " + suffix, minimizes the window
  // for a batch start and shows it.
  void Initialize(std::shared_ptr<Application> tmpApplication, const std::string& fileName,
                  bool run, bool isBatchProgram);
  // Raises and activates the window (without keeping it on top).
  void bringToTop();
  void minimizeWindow();
  std::string getFileName() const { return fileName_; }
  // Logs "Unloading form = <name>" and unloads the window (which may refuse while its program
  // runs).
  void unloadMMPForm();
  void refreshMMPForm(const std::shared_ptr<korrin::DataSet>& tmpDataset,
                      const std::shared_ptr<korrin::NodePath>& tmpNodePath,
                      const std::shared_ptr<korrin::Node>& tmpNode);
  // Ends the running program (the engine's stop); returns at once.
  void stopProgram();
  void pauseProgram(bool pauseStatus);
  // The window's RunProgram: the program starts 200 ms later.
  void startProgram();
  // Called by the window while it unloads: leaves the application's list and drops both
  // references.
  void releaseWindow();

  int programNumber() const { return programNumber_; }
  // The owner, while the window is open.
  std::shared_ptr<Application> application() const { return application_.lock(); }
  // The window, while it exists.
  MultiMotorProgramWindow* window() const { return widget_ ? window_ : nullptr; }

  const tavlo::ClassInfo& classInfo() const override;

 private:
  int programNumber_;
  // The owner; not kept alive by its windows, so that it ends with the main window.
  std::weak_ptr<Application> application_;
  std::string fileName_;
  MultiMotorProgramWindow* window_ = nullptr;
  QPointer<QWidget> widget_;
};

}  // namespace tavlo::shell
