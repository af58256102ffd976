// frmSingleMotorProgramming: the editor of one single-motor program (a ".smp" file in the
// motors' own language, named "_" + the motor's chain index + ".smp"). The user edits the text
// with its keywords coloured, saves it (developers also as HTML), prints it, builds it with the
// faulty line shown in red, downloads it into the motor, uploads a motor's program, and runs and
// stops the motor's program. Application opens one editor per file on the GUI thread
// (app/shell/program_windows.h); the editor leaves Application's list when it closes.
#pragma once

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

#include "app/shell/program_windows.h"

class QComboBox;
class QLabel;

namespace tavlo::editors {

class CodeView;

class SingleMotorProgramForm : public QMainWindow, public shell::SingleMotorProgramWindow {
 public:
  // The design caption, shown until a file is loaded.
  static constexpr const char* kCaption = "Single Motor Programming";

  explicit SingleMotorProgramForm(QWidget* parent = nullptr);
  ~SingleMotorProgramForm() override;

  // ---- What Application calls.
  QWidget& widget() override { return *this; }
  // Keeps the application, warns before a program generated from a BCD or customer program
  // (Cancel keeps the file closed), and loads the file; false when it was not loaded.
  bool init(const std::string& fileName, std::shared_ptr<shell::Application> application) override;
  std::string currentFilePath() const override { return currentFilePath_; }
  // Keeps the window above other windows from now on, without moving or sizing it.
  void bringToTop() override;
  std::optional<std::string> keepUnsavedChangesAside() override;

  // ---- The state of the editor.
  // Setting the path loads the window the first time and shows the path as the caption.
  void setCurrentFilePath(const std::string& path);
  bool isDirty() const { return isDirty_; }
  // The caption is the path, followed by "*" while the text has unsaved changes.
  void setDirty(bool dirty);
  bool needsBuild() const { return needsBuild_; }
  bool highlightPending() const { return highlightPending_; }
  CodeView& textView() { return *smIDE_; }

  // Loads the file into the editor (its motor selected); false for an empty name, a name
  // without its motor (the library logs it) or a file that cannot be read (a box says why),
  // the editor then left as it was.
  bool loadProgramFile(const std::string& file);

  // ---- The commands of the menus and the toolbar.
  void openProgram();
  // False when the program was not saved (cancelled, or the file could not be written: a box
  // names the file and the reason, and the changes stay unsaved).
  bool saveProgram();
  bool saveProgramAs();
  void printProgram();
  void chooseFont();
  void buildProgram();
  void downloadProgram();
  void uploadProgram();
  void startMotorProgram();
  void stopMotorProgram();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenus();
  void buildToolbar();
  void load();
  void textChanged();
  void keyHandled(int key);
  void refreshCaption();
  // The motor the motor commands act on: the selected entry of the motor list, from 1.
  int32_t selectedMotor() const;
  std::string programsFolder() const;
  // Writes the text to the file as plain text or HTML; a failure shows its box.
  bool writeProgram(const std::string& path, bool html);
  void setStatus(const std::string& text);
  // The result of a motor command in the status panel and a box: information on success, the
  // exclamation mark on failure.
  void report(bool succeeded, const std::string& successText, const std::string& successTitle,
              const std::string& failureText, const std::string& failureTitle);
  // A box over the window (the default pointer shown first unless asked otherwise).
  int showBox(const std::string& text, const std::string& title, int buttons, int icon,
              bool defaultPointerFirst = true);
  // Runs a motor command with the hourglass; a failure is logged as what + "-->" + description.
  void runMotorCommand(const std::string& what, const std::function<void()>& command);

  CodeView* smIDE_;
  QComboBox* cmbMotors_;
  QLabel* status_;
  std::string currentFilePath_;
  bool isDirty_ = false;
  bool needsBuild_ = false;
  bool highlightPending_ = false;
  bool loaded_ = false;
  std::shared_ptr<shell::Application> application_;
};

// Registers the editor's maker with the shell, so Application.spawnSMP makes this window.
void registerSingleMotorProgramWindow();

}  // namespace tavlo::editors
