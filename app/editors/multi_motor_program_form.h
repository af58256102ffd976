// frmMultiMotorProgramming: the window of one multi-motor program (a ".mmp" file). It holds the
// program's editor and engine, hands the engine the library's script objects, every stored
// dataset, point and path and the three script types, starts a requested program 200 ms after
// its load without blocking its caller, resets the script state when a program ends, and
// refuses to close while its program runs. The window lives on the GUI thread; its program runs
// on the engine's interpreter thread. ThreadedWindow drives it (app/shell/threaded_window.h).
#pragma once

#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/program_windows.h"

namespace korrin {
class LinearSlides;
}

namespace tavlo::shell {
class MainWindowOperations;
}

namespace tavlo::editors {

class BasicEditor;
struct ProgramDialogOwner;

class MultiMotorProgramForm : public QWidget, public shell::MultiMotorProgramWindow {
 public:
  // The design caption of the window and of its editor.
  static constexpr const char* kCaption = "Zerev Azuda Ridovazurad Ovorizididi";

  explicit MultiMotorProgramForm(QWidget* parent = nullptr);
  ~MultiMotorProgramForm() override;

  // ---- What the owner calls.
  QWidget& widget() override { return *this; }
  // Loads the window (first call), then reads the program file into the editor and keeps the
  // start request: with run, the program starts when the start timer fires.
  void init(const std::string& fileName, bool run) override;
  // Sets the start request and arms the start timer; returns at once.
  void RunProgram() override;
  void addExtension(const std::shared_ptr<korrin::DataSet>& dataset,
                    const std::shared_ptr<korrin::NodePath>& path,
                    const std::shared_ptr<korrin::Node>& point) override;
  basic::Engine& engine() override;
  std::shared_ptr<basic::EngineListener> engineListener() override;
  void setThreadedWindow(std::shared_ptr<shell::ThreadedWindow> owner) override;
  std::shared_ptr<shell::ThreadedWindow> threadedWindow() const override { return owner_; }
  void setCaptionSuffix(const std::string& suffix) override;
  std::string captionSuffix() const override { return captionSuffix_; }
  std::optional<std::string> keepUnsavedChangesAside() override;

  BasicEditor& editor() { return *editor_; }
  const std::string& programFile() const { return programFile_; }
  bool startRequested() const { return startRequest_; }
  QTimer& startTimer() { return startTimer_; }
  QTimer& closeRetryTimer() { return closeRetry_; }
  // Every prefix handed to the engine, in order, with whether it was taken.
  struct Registration {
    std::string prefix;
    std::string_view className;
    bool taken = false;
  };
  const std::vector<Registration>& registrations() const { return registrations_; }

  // Where Begin reaches the main window; by default the owner's Application's main window.
  void setMainWindowFinder(std::function<shell::MainWindowOperations*()> finder) {
    mainWindowFinder_ = std::move(finder);
  }

  // ---- The engine's events, on the GUI thread (the listener carries them here).
  void programBegins();
  void programEnds(const basic::RunResult& result);
  void programStateChanged();
  void captionChanged();
  void printOutput(const QString& line);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  class Listener;

  void load();
  void applyFontSettings();
  void registerScriptObjects();
  void registerAllData();
  void registerTypes();
  // Registers with the engine and records it; false when the engine refused.
  bool addObject(std::string prefix, std::shared_ptr<tavlo::Dispatch> object);
  // Logs "Error Adding <what> to Basic Programming Environment.".
  void logFailedRegistration(std::string_view what);
  void registerDataset(const std::shared_ptr<korrin::DataSet>& dataset);
  void registerPoint(const korrin::LinearSlides& slides, const korrin::DataSet& dataset,
                     const std::shared_ptr<korrin::Node>& node);
  void registerPath(const korrin::LinearSlides& slides, const korrin::DataSet& dataset,
                    const std::shared_ptr<korrin::NodePath>& path);
  void logRunError(const basic::RunResult& result);
  void startTimerTick();
  void closeRetryTick();
  void resetScriptState();
  bool unload();
  bool menuCommand(int command);
  void fileExit();
  void dialogShown(bool shown);

  BasicEditor* editor_;
  std::string programFile_;
  bool startRequest_ = false;
  bool loaded_ = false;
  std::shared_ptr<shell::ThreadedWindow> owner_;
  std::string captionSuffix_;
  QTimer startTimer_;
  QTimer closeRetry_;
  int openDialogs_ = 0;
  std::vector<Registration> registrations_;
  std::shared_ptr<Listener> listener_;
  std::shared_ptr<ProgramDialogOwner> dialogOwner_;
  std::function<shell::MainWindowOperations*()> mainWindowFinder_;
};

// Registers the window's maker with the shell, so ThreadedWindow makes this window.
void registerMultiMotorProgramWindow();

}  // namespace tavlo::editors
