// The program editor: file, menus, runs and the output pane.
#include "app/editors/basic_editor.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/editors/basic_highlighter.h"
#include "app/editors/code_view.h"
#include "app/editors/program_file.h"
#include "library/foundation/file_size_limits.h"
#include "platform/event_pump.h"
#include "platform/ui_services.h"
#include "platform/whole_file.h"

namespace tavlo::editors {
namespace {

// Joins a text view, a highlighter and an output pane to one Basic engine, which holds the source,
// the file name, the modified flag and the run state. Typed text is copied from the view to the
// engine, and saving writes the engine's copy. File and Run entries go through runCommand, where
// the window's hook may cancel them, and then execute; Edit and Format entries act directly. While
// a file is loaded, loading_ keeps the filling of the view from being taken for typing.
QString qtText(const std::string& text) {
  return QString::fromStdString(text);
}

constexpr const char* kFileFilter = "Multi Motor Program (*.mmp)|*.mmp|All Files (*.*)|*.*";

}  // namespace

BasicEditor::BasicEditor(QWidget* parent)
    : QWidget(parent), code_(new CodeView), output_(new QPlainTextEdit) {
  setObjectName("korrinIDE");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QMenuBar;
  bar->setObjectName("mnuIDE");
  // Keeps the menu inside this widget on platforms that would otherwise move it to a bar shared by
  // the whole screen.
  bar->setNativeMenuBar(false);
  layout->addWidget(bar);

  code_->setObjectName("txtProgram");
  code_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The font menu steps from the engine's copy of the font, so that copy has to start with what
  // the view shows.
  engine_.setFont({code_->font().family().toStdString(), code_->font().pointSizeF()});
  highlighter_ = new BasicHighlighter(code_->document());
  output_->setObjectName("txtOutput");
  output_->setReadOnly(true);
  // Past 5000 lines the oldest ones are dropped, so a program that prints in an endless loop
  // cannot fill the memory through this pane.
  output_->setMaximumBlockCount(5000);
  output_->setPlaceholderText("Debug.Print output and program errors");
  // The view and the pane were created without a parent. The splitter adopts them and the layout
  // gives the splitter to this widget, so Qt deletes them together.
  auto* split = new QSplitter(Qt::Vertical);
  split->setObjectName("splitIDE");
  split->addWidget(code_);
  split->addWidget(output_);
  split->setStretchFactor(0, 4);
  split->setStretchFactor(1, 1);
  layout->addWidget(split, 1);

  // The actions must exist before refreshState below, which skips those that are still null.
  buildMenus(*bar);
  connect(code_, &QPlainTextEdit::textChanged, this, [this] { textEdited(); });
  refreshState();
}

BasicEditor::~BasicEditor() {
  // The engine goes only after its run has ended; the run's calls to this thread keep being
  // served meanwhile.
  engine_.stop();
  // The wait ends as soon as the engine reports no run, and after 30 seconds at the latest.
  tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + std::chrono::seconds(30),
                         [this] { return !engine_.running(); });
}

QAction* BasicEditor::addCommand(QMenu& menu, const QString& text, const QString& name,
                                 EditorCommand command) {
  QAction* action = menu.addAction(text);
  action->setObjectName(name);
  // The command is captured by value, because the parameter is gone by the time the entry is
  // triggered.
  connect(action, &QAction::triggered, this, [this, command] { runCommand(command); });
  return action;
}

void BasicEditor::buildMenus(QMenuBar& bar) {
  QMenu* file = bar.addMenu("&File");
  file->setObjectName("mnuFile");
  addCommand(*file, "&New", "mnuFileNew", EditorCommand::FileNew);
  addCommand(*file, "&Open...", "mnuFileOpen", EditorCommand::FileOpen);
  addCommand(*file, "&Save", "mnuFileSave", EditorCommand::FileSave)
      ->setShortcut(QKeySequence::Save);
  addCommand(*file, "Save &As...", "mnuFileSaveAs", EditorCommand::FileSaveAs);
  file->addSeparator();
  addCommand(*file, "P&roperties...", "mnuFileProperties", EditorCommand::FileProperties);
  file->addSeparator();
  addCommand(*file, "E&xit", "mnuFileExit", EditorCommand::FileExit);

  QMenu* edit = bar.addMenu("&Edit");
  edit->setObjectName("mnuEdit");
  // These entries call the text view's own slots and do not pass runCommand, so the window's hook
  // neither sees nor cancels them.
  auto editAction = [&](const QString& text, const QString& name, QKeySequence key,
                        void (QPlainTextEdit::*slot)()) {
    QAction* action = edit->addAction(text);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, code_, slot);
  };
  editAction("&Undo", "mnuEditUndo", QKeySequence::Undo, &QPlainTextEdit::undo);
  editAction("&Redo", "mnuEditRedo", QKeySequence::Redo, &QPlainTextEdit::redo);
  edit->addSeparator();
  editAction("Cu&t", "mnuEditCut", QKeySequence::Cut, &QPlainTextEdit::cut);
  editAction("&Copy", "mnuEditCopy", QKeySequence::Copy, &QPlainTextEdit::copy);
  editAction("&Paste", "mnuEditPaste", QKeySequence::Paste, &QPlainTextEdit::paste);
  edit->addSeparator();
  editAction("Select &All", "mnuEditSelectAll", QKeySequence::SelectAll,
             &QPlainTextEdit::selectAll);

  // The font of the text, which the window keeps for the next program window.
  QMenu* format = bar.addMenu("F&ormat");
  format->setObjectName("mnuFormat");
  auto fontStep = [&](const QString& text, const QString& name, QKeySequence key, double step) {
    QAction* action = format->addAction(text);
    action->setObjectName(name);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [this, step] {
      basic::EngineFont font = engine_.font();
      // The size stays within 6 to 72 points: a step up from 72 gives 73 and is held at 72.
      font.size = std::clamp(font.size + step, 6.0, 72.0);
      applyFont(font);
    });
  };
  fontStep("&Larger Font", "mnuFormatLarger", QKeySequence::ZoomIn, 1);
  fontStep("&Smaller Font", "mnuFormatSmaller", QKeySequence::ZoomOut, -1);

  QMenu* run = bar.addMenu("&Run");
  run->setObjectName("mnuRun");
  // The three run actions are kept in members because refreshState enables and renames them later.
  runAction_ = addCommand(*run, "&Run", "mnuRunStart", EditorCommand::RunStart);
  runAction_->setShortcut(Qt::Key_F5);
  pauseAction_ = addCommand(*run, "&Pause", "mnuRunPause", EditorCommand::RunPause);
  stopAction_ = addCommand(*run, "&Stop", "mnuRunStop", EditorCommand::RunStop);
}

void BasicEditor::runCommand(EditorCommand command) {
  // Only commands that come this way meet the hook; a direct call of save(), run() or stop() does
  // not.
  if (overrideMenuCommand && overrideMenuCommand(command)) return;
  execute(command);
}

void BasicEditor::execute(EditorCommand command) {
  switch (command) {
    case EditorCommand::FileSave:
      save();
      return;
    case EditorCommand::FileSaveAs:
      saveAs();
      return;
    case EditorCommand::FileProperties:
      if (updateProperties) updateProperties();
      return;
    case EditorCommand::FileExit:
      if (fileExit) fileExit();
      return;
    case EditorCommand::RunStart:
      run();
      return;
    case EditorCommand::RunPause:
      // One entry both pauses and resumes, by asking for the opposite of the present state.
      engine_.pause(!engine_.paused());
      return;
    case EditorCommand::RunStop:
      engine_.stop();
      return;
    case EditorCommand::FileNew:
    case EditorCommand::FileOpen:
    case EditorCommand::HelpTopic:
    case EditorCommand::FileNewCodeModule:
    case EditorCommand::FileNewObjectModule:
    case EditorCommand::FileNewClassModule:
    case EditorCommand::ShowSplashScreen:
      // Programs are created and opened from the main window; the editor has none of these.
      return;
  }
}

bool BasicEditor::openFile(const std::string& path, std::string* error) {
  // The engine reads program files up to the limit of the settings; a file it would refuse is
  // refused here already, with the setting named.
  const uint64_t limit = korrin::fileSizeLimit(korrin::FileKind::Program);
  // The limits are read, changed in one field and set again, so the other limits keep their
  // values.
  basic::EngineLimits limits = engine_.limits();
  limits.maxFileBytes = static_cast<size_t>(limit);
  engine_.setLimits(limits);
  // Only these two problems are refused here. Any other result goes on to loadFile, which reports
  // its own failure through error.
  if (const tavlo::WholeFileRead refused = tavlo::checkRegularFile(path, limit);
      refused.problem == tavlo::WholeFileProblem::NotARegularFile ||
      refused.problem == tavlo::WholeFileProblem::OverLimit) {
    if (error)
      *error = tavlo::refusalText(path, refused, limit,
                                  korrin::fileSizeLimitName(korrin::FileKind::Program));
    return false;
  }
  // A failed load returns before the view is touched, so the text shown until now stays.
  if (!engine_.loadFile(path, error)) return false;
  const std::string text = withLineFeeds(engine_.source());
  const QString shown = qtText(text);
  // A text shown in rows (a line too long to lay out in one piece) is not coloured.
  const bool rows = CodeView::needsRows(shown);
  // The highlighter is switched only when it is in the wrong state: attached although rows are
  // shown (true == true), or detached although they are not (false == false). Otherwise it is left
  // alone.
  if (rows == (highlighter_->document() != nullptr))
    highlighter_->setDocument(rows ? nullptr : code_->document());
  // Filling the view emits textChanged; without the flag, textEdited would hand the view's text to
  // the engine as if it had been typed.
  loading_ = true;
  code_->setProgramText(shown);
  loading_ = false;
  if (rows)
    appendOutput(QString("Lines longer than %1 characters are shown in rows of %2 characters; the "
                         "program cannot be edited here.")
                     .arg(CodeView::kLongLine)
                     .arg(CodeView::kRowLength));
  // The engine gets the text with the line ends changed, the same text the view was given. The
  // modified flags are cleared after that, so that setting the text cannot leave a freshly opened
  // file marked as changed.
  engine_.setSource(text);
  engine_.setModified(false);
  code_->document()->setModified(false);
  return true;
}

void BasicEditor::textEdited() {
  if (loading_) return;
  // The whole text is copied at every change, so a save or a run started right after typing
  // already uses the latest text.
  engine_.setSource(code_->text().toStdString());
}

bool BasicEditor::save() {
  const std::string file = engine_.fileName();
  if (file.empty()) return saveAs();
  return saveTo(file);
}

bool BasicEditor::saveAs() {
  tavlo::FileDialogRequest request;
  request.title = "Save Program As";
  request.directory = fileDir_;
  request.fileName = std::filesystem::path(engine_.fileName()).filename().string();
  request.filter = kFileFilter;
  std::optional<std::string> chosen = tavlo::uiServices()->saveFileName(request);
  // A cancelled dialog counts as not saved, which shutdown turns into an answer that keeps the
  // changes.
  if (!chosen || chosen->empty()) return false;
  std::string path = *chosen;
  // Only a name without an extension gets one: "pick" becomes "pick.mmp", while "pick.txt" stays
  // as it is.
  if (std::filesystem::path(path).extension().empty()) path += ".mmp";
  return saveTo(path);
}

bool BasicEditor::saveTo(const std::string& path) {
  // The text is copied first because loadFile below replaces the engine's source with what it
  // reads from the new file; the copy then puts the edited text back.
  const std::string text = engine_.source();
  const std::string bytes = withCrLf(text);
  // When writing fails, the file name and both modified flags stay as they were, so the text still
  // counts as unsaved.
  if (const std::optional<std::string> failure = writeWholeFile(path, bytes)) {
    showBox("Can't save the program " + path + " -> " + *failure, "Save program",
            static_cast<int>(tavlo::MessageButtons::Ok),
            static_cast<int>(tavlo::MessageIcon::Exclamation));
    return false;
  }
  if (path != engine_.fileName()) {
    // The engine takes the new file as its own (name and caption), with the text as edited.
    engine_.loadFile(path);
    engine_.setSource(text);
  }
  engine_.setModified(false);
  code_->document()->setModified(false);
  return true;
}

std::optional<std::string> BasicEditor::keepUnsavedChangesAside() {
  if (!engine_.modified()) return std::nullopt;
  // The guard runs when the function is left, by return or by exception, so the flags are cleared
  // only after the side copy has been tried.
  const auto takenAsSaved = qScopeGuard([this] {
    engine_.setModified(false);
    code_->document()->setModified(false);
  });
  std::string file = engine_.fileName();
  // A program without a file is given a name in the Save As folder: "jobs" leads to
  // "jobs/program.mmp", an empty folder to "./program.mmp".
  if (file.empty()) file = (fileDir_.empty() ? std::string(".") : fileDir_) + "/program.mmp";
  return writeSideCopy(file, withCrLf(engine_.source()));
}

bool BasicEditor::run() {
  if (engine_.running()) {
    // Run on a paused program goes on with it.
    if (engine_.paused()) engine_.pause(false);
    return true;
  }
  // Only a new start clears the pane; a resumed program has returned above and keeps what it
  // printed so far.
  output_->clear();
  if (engine_.start()) return true;
  // A failed start is reported from here, to the window first and then in the pane, and the caller
  // gets false. A program that was already running has answered true above.
  const basic::RunResult result = engine_.lastResult();
  if (runFailed) runFailed(result);
  showResult(result);
  return false;
}

int BasicEditor::shutdown() {
  if (engine_.shutdown() == -1) return -1;
  if (!engine_.modified()) return 0;
  const std::string name = std::filesystem::path(engine_.fileName()).filename().string();
  int answer = 0;
  showBox("Save changes to " + (name.empty() ? std::string("the program") : name) + "?",
          engine_.caption(), static_cast<int>(tavlo::MessageButtons::YesNoCancel),
          static_cast<int>(tavlo::MessageIcon::Question), &answer);
  switch (static_cast<tavlo::MessageAnswer>(answer)) {
    case tavlo::MessageAnswer::Yes:
      return save() ? 0 : 1;
    // No leaves the modified flags set, so a further call would ask again.
    case tavlo::MessageAnswer::No:
      return 0;
    // Every answer other than Yes and No counts as Cancel, so an unexpected one does not give up
    // the changes.
    default:
      return 1;
  }
}

bool BasicEditor::showBox(const std::string& text, const std::string& title, int buttons, int icon,
                          int* answer) {
  if (modalIdeDialog) modalIdeDialog(true);
  const tavlo::MessageAnswer given =
      tavlo::uiServices()->messageBox(text, title, static_cast<tavlo::MessageButtons>(buttons),
                                      static_cast<tavlo::MessageIcon>(icon));
  if (modalIdeDialog) modalIdeDialog(false);
  // The user's choice comes back only through answer; the return value is true whatever was
  // pressed.
  if (answer) *answer = static_cast<int>(given);
  return true;
}

void BasicEditor::appendOutput(const QString& line) {
  output_->appendPlainText(line);
}

void BasicEditor::showResult(const basic::RunResult& result) {
  using Outcome = basic::RunResult::Outcome;
  QString text;
  switch (result.outcome) {
    case Outcome::CompileError:
      text = QString("Line %1, column %2: %3")
                 .arg(result.line)
                 .arg(result.column)
                 .arg(qtText(result.description));
      break;
    case Outcome::RuntimeError:
      text = QString("Line %1: run-time error %2: %3")
                 .arg(result.line)
                 .arg(result.number)
                 .arg(qtText(result.description));
      break;
    case Outcome::Stopped:
      appendOutput("Program stopped.");
      return;
    // Any other outcome prints nothing and leaves the selection alone.
    default:
      return;
  }
  appendOutput(text);
  // The message is printed with whatever line number came, but only a line above 0 is selected.
  if (result.line > 0) code_->selectLine(result.line);
}

void BasicEditor::refreshState() {
  const bool isRunning = engine_.running();
  const bool isPaused = engine_.paused();
  // Run stays enabled while the program is paused, because run() then resumes it.
  if (runAction_) runAction_->setEnabled(!isRunning || isPaused);
  if (pauseAction_) {
    pauseAction_->setEnabled(isRunning);
    pauseAction_->setText(isPaused ? "&Resume" : "&Pause");
  }
  if (stopAction_) stopAction_->setEnabled(isRunning);
}

void BasicEditor::applyFont(const basic::EngineFont& font) {
  // An empty name or a size of 0 or less keeps that part of the view's font. The engine then gets
  // the merged font, not the one passed in: no name and size 11 on a 9 point view keeps the family
  // and stores 11.
  QFont qfont = code_->font();
  if (!font.name.empty()) qfont.setFamily(qtText(font.name));
  if (font.size > 0) qfont.setPointSizeF(font.size);
  code_->setFont(qfont);
  engine_.setFont({qfont.family().toStdString(), qfont.pointSizeF()});
}

}  // namespace tavlo::editors
