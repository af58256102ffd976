// The single-motor program editor in process: the program window fixture's shell state and
// library (three simulated Drivon motors, or none, or a real link to the motor-chain emulator),
// the shipped keyword colouring file loaded, an Application that opens the editors through
// spawnSMP with the editor's own maker, and helpers to read what the editor shows.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/editors/code_view.h"
#include "app/editors/keyword_colouring.h"
#include "app/editors/single_motor_program_form.h"
#include "app/editors/syntax_file.h"
#include "app/editors/tests/program_window_fixture.h"
#include "app/shell/application.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/motor_chain_fixture.h"

namespace tavlo::testing {

class SingleMotorEditorFixture {
 public:
  struct Options {
    // Simulated motors (0: none, unless a chain is given).
    int virtualMotors = 3;
    // The motor types of the motor records (1 Drivon, 0 no slide).
    std::vector<int16_t> types = {1, 1, 1};
    // A real link to this emulated chain instead of simulated motors.
    MotorChainEmulator* chain = nullptr;
  };

  SingleMotorEditorFixture() : SingleMotorEditorFixture(Options()) {}
  explicit SingleMotorEditorFixture(Options options)
      : fx_(MotorChainFixture::typingSql(options.types),
            options.chain ? 0 : options.virtualMotors) {
    if (options.chain) {
      fx_.slides().setIsSimulation(false);
      fx_.slides().openConnection(9600, options.chain->portName());
    }
    editors::loadSyntaxFile(ShellFixture::shippedDataFile("smp_syntax.txt"));
    editors::registerSingleMotorProgramWindow();
    application_ = std::make_shared<shell::Application>();
  }
  ~SingleMotorEditorFixture() {
    ui().queueMessageAnswer(MessageAnswer::No);
    for (shell::SingleMotorProgramWindow* window : application_->singleMotorWindows())
      delete &window->widget();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    application_.reset();
    shell::setSingleMotorWindowMaker(nullptr);
    editors::setSyntaxTables(nullptr);
  }

  ProgramWindowFixture& program() { return fx_; }
  HeadlessUiServices& ui() { return fx_.ui(); }
  shell::Application& application() { return *application_; }
  std::string file(const std::string& name) { return fx_.shell().file(name); }
  std::string write(const std::string& name, const std::string& bytes) {
    return fx_.writeProgram(name, bytes);
  }
  static std::string read(const std::string& path) { return ProgramWindowFixture::readFile(path); }
  bool logged(const std::string& text) const { return fx_.logged(text); }

  // The editor of the file, opened through Application; null when it did not open.
  editors::SingleMotorProgramForm* open(const std::string& path) {
    application_->spawnSMP(path);
    return editorOf(path);
  }
  editors::SingleMotorProgramForm* editorOf(const std::string& path) {
    for (shell::SingleMotorProgramWindow* window : application_->singleMotorWindows())
      if (window->currentFilePath() == path)
        return dynamic_cast<editors::SingleMotorProgramForm*>(window);
    return nullptr;
  }

  // The boxes shown since the last clearing.
  std::vector<HeadlessUiServices::Call> boxes() { return fx_.ui().calls("messageBox"); }
  void clearCalls() { fx_.ui().clearCalls(); }

  static std::string status(editors::SingleMotorProgramForm* form) {
    return ShellFixture::control<QLabel>(form, "status")->text().toStdString();
  }
  static QAction* action(editors::SingleMotorProgramForm* form, const char* name) {
    return ShellFixture::control<QAction>(form, name);
  }
  static std::string text(editors::SingleMotorProgramForm* form) {
    return form->textView().toPlainText().toStdString();
  }
  // The text colour of the character at that 0-based offset.
  static QColor colourAt(editors::SingleMotorProgramForm* form, int offset) {
    QTextCursor cursor(form->textView().document());
    cursor.setPosition(offset + 1);
    return cursor.charFormat().foreground().color();
  }
  // The colour of a keyword in the loaded tables.
  static QColor keywordColour(const QString& keyword) {
    const auto tables = editors::syntaxTables();
    editors::ColouringScan scan(*tables);
    const int group = scan.findKeywordGroup(keyword);
    return group < 0 ? QColor() : tables->groups.at(static_cast<size_t>(group)).colour;
  }

 private:
  ProgramWindowFixture fx_;
  std::shared_ptr<shell::Application> application_;
};

}  // namespace tavlo::testing
