// BasicEditor: the editor of one multi-motor program over its Basic engine, in place of the
// program window's Basic control. It shows the program text with Basic colouring and line
// numbers, reads and writes the ".mmp" file, runs, pauses and stops the program, and prints the
// program's Debug.Print output and its errors in a pane below the text. Every menu command
// passes the window's command hook first, which may cancel it.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "basic/engine.h"

class QAction;
class QMenuBar;
class QPlainTextEdit;

namespace tavlo::editors {

class BasicHighlighter;
class CodeView;

// The editor's commands as the window's command hook knows them.
enum class EditorCommand : int {
  FileNew = 0,
  FileOpen = 1,
  FileSave = 2,
  FileSaveAs = 3,
  FileProperties = 4,
  FileExit = 5,
  RunStart = 6,
  RunPause = 7,
  RunStop = 8,
  HelpTopic = 20,
  FileNewCodeModule = 47,
  FileNewObjectModule = 48,
  FileNewClassModule = 49,
  ShowSplashScreen = 32762,
};

class BasicEditor : public QWidget {
 public:
  explicit BasicEditor(QWidget* parent = nullptr);
  ~BasicEditor() override;

  basic::Engine& engine() { return engine_; }
  CodeView& codeView() { return *code_; }
  QPlainTextEdit& outputPane() { return *output_; }

  // ---- What the window sets up.
  // Asked before every command; true cancels it.
  std::function<bool(EditorCommand)> overrideMenuCommand;
  // File > Exit and File > Properties (after the hook let them through).
  std::function<void()> fileExit;
  std::function<void()> updateProperties;
  // A run that could not start (its program does not compile).
  std::function<void(const basic::RunResult&)> runFailed;
  // The editor's own boxes open (true) and close (false).
  std::function<void(bool)> modalIdeDialog;

  // Folder where Save As starts.
  void setFileDir(std::string folder) { fileDir_ = std::move(folder); }
  const std::string& fileDir() const { return fileDir_; }

  // ---- The program file.
  // Reads the file into the engine and the editor (line ends CR LF, CR or LF); false with the
  // reason when it cannot be read. The text is then unmodified.
  bool openFile(const std::string& path, std::string* error = nullptr);
  // Writes the text with CR LF line ends (UTF-8), replacing the file whole; false (with a box)
  // when it cannot be written.
  bool save();
  bool saveAs();
  bool saveTo(const std::string& path);
  // Unsaved changes go to a side copy beside the file, never over it (writeSideCopy), and the
  // text then counts as saved, so that closing asks nothing and writes nothing: the side copy's
  // path, or nothing when nothing was unsaved. When no side copy can be written the changes are
  // given up all the same, and the failure is thrown.
  std::optional<std::string> keepUnsavedChangesAside();

  // ---- Commands.
  // Passes the hook and runs the command unless cancelled.
  void runCommand(EditorCommand command);
  // Starts the program (the text as edited); a program that does not compile shows its error.
  bool run();
  void stop() { engine_.stop(); }
  void pause(bool pause) { engine_.pause(pause); }
  bool running() const { return engine_.running(); }

  // -1 while the program runs; otherwise, with unsaved changes, the question whether to save
  // them: Cancel (or a failed save) answers 1, otherwise 0.
  int shutdown();
  bool disconnect() { return engine_.disconnect(); }

  // ---- What the program's run shows (GUI thread).
  void appendOutput(const QString& line);
  // The end of a run, or a failed start: an error selects its line and is printed in the pane.
  void showResult(const basic::RunResult& result);
  // Menu entries by the run state, and the text area's font.
  void refreshState();
  void applyFont(const basic::EngineFont& font);

 private:
  void buildMenus(QMenuBar& bar);
  QAction* addCommand(QMenu& menu, const QString& text, const QString& name, EditorCommand command);
  void execute(EditorCommand command);
  void textEdited();
  bool showBox(const std::string& text, const std::string& title, int buttons, int icon,
               int* answer = nullptr);

  basic::Engine engine_;
  CodeView* code_;
  BasicHighlighter* highlighter_ = nullptr;
  QPlainTextEdit* output_;
  QAction* runAction_ = nullptr;
  QAction* pauseAction_ = nullptr;
  QAction* stopAction_ = nullptr;
  std::string fileDir_;
  bool loading_ = false;
};

}  // namespace tavlo::editors
