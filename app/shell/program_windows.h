// The program windows as Application and ThreadedWindow drive them. The multi-motor program
// window (a Basic program with its engine) and the single-motor program window come with the
// program editors; they register their makers here, and tests use stand-ins.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "basic/engine.h"

namespace korrin {
class DataSet;
class Node;
class NodePath;
}  // namespace korrin

namespace tavlo::shell {

class Application;
class ThreadedWindow;

// frmMultiMotorProgramming. A top-level window on the GUI thread; when it unloads (and the
// unload is not refused) it calls its owner's releaseWindow. While its program runs it refuses
// to close and closes itself 100 ms later if the program has ended by then.
class MultiMotorProgramWindow {
 public:
  virtual ~MultiMotorProgramWindow() = default;

  virtual QWidget& widget() = 0;
  // Loads the program file into the engine; with run, arms the one-shot 200 ms start timer.
  virtual void init(const std::string& fileName, bool run) = 0;
  // Arms the 200 ms start timer; returns at once.
  virtual void RunProgram() = 0;
  // Registers changed stored data with the engine again.
  virtual void addExtension(const std::shared_ptr<korrin::DataSet>& dataset,
                            const std::shared_ptr<korrin::NodePath>& path,
                            const std::shared_ptr<korrin::Node>& point) = 0;
  // The window's engine, and the listener of the window's own engine events (which the shell
  // puts behind its program-thread listener; the window does not set a listener itself).
  virtual basic::Engine& engine() = 0;
  virtual std::shared_ptr<basic::EngineListener> engineListener() = 0;
  virtual void setThreadedWindow(std::shared_ptr<ThreadedWindow> owner) = 0;
  virtual std::shared_ptr<ThreadedWindow> threadedWindow() const = 0;
  // The text the window appends to its caption for a user of the developer role.
  virtual void setCaptionSuffix(const std::string& suffix) = 0;
  virtual std::string captionSuffix() const = 0;
  // When the program ends with nobody to answer: unsaved changes go to a side copy beside the
  // program file, never over it, and then count as saved. The side copy's path, or nothing when
  // nothing was unsaved; a failure is thrown (the changes are then given up all the same).
  virtual std::optional<std::string> keepUnsavedChangesAside() { return std::nullopt; }
};

// frmSingleMotorProgramming, on the GUI thread. When it unloads it calls
// Application.terminateSMP with its file path.
class SingleMotorProgramWindow {
 public:
  virtual ~SingleMotorProgramWindow() = default;

  virtual QWidget& widget() = 0;
  // False when the window cannot open the file.
  virtual bool init(const std::string& fileName, std::shared_ptr<Application> application) = 0;
  virtual std::string currentFilePath() const = 0;
  // Makes the window the topmost window.
  virtual void bringToTop() = 0;
  // As MultiMotorProgramWindow::keepUnsavedChangesAside.
  virtual std::optional<std::string> keepUnsavedChangesAside() { return std::nullopt; }
};

// Makers of new windows (each a new top-level widget that the caller shows or deletes).
using MultiMotorWindowMaker = std::function<MultiMotorProgramWindow*()>;
using SingleMotorWindowMaker = std::function<SingleMotorProgramWindow*()>;
void setMultiMotorWindowMaker(MultiMotorWindowMaker maker);
void setSingleMotorWindowMaker(SingleMotorWindowMaker maker);
// A new window; an AutomationError when no maker is registered.
MultiMotorProgramWindow* makeMultiMotorWindow();
SingleMotorProgramWindow* makeSingleMotorWindow();

}  // namespace tavlo::shell
