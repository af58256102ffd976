// The single-motor program editor: its window, the loading of a program, the file commands,
// printing, the font, the colouring while the user types, and closing.
#include "app/editors/single_motor_program_form.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPrinter>
#include <QScopeGuard>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/editors/code_view.h"
#include "app/editors/font_setting.h"
#include "app/editors/program_file.h"
#include "app/editors/toolbar_icons.h"
#include "app/editors/view_colouring.h"
#include "app/shell/application.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/motion/linear_slides.h"
#include "library/motorlink/single_motor_program.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/ui_services.h"

namespace tavlo::editors {
namespace {

constexpr const char* kFilter = "Single Motor Program (*.smp) | *.smp";
// The order of the pairs matters: saveProgramAs writes plain text for filter index 1 and HTML for
// any other index, so the plain entry must stay first.
constexpr const char* kDeveloperFilter =
    "Single Motor Program (*.smp) | *.smp|Single Motor Program HTML (*.html)|*.html";
// The length of the motor list when there is no chain or the chain counts no motors.
constexpr int kDefaultMotorCount = 8;

shell::ServiceLocator& locator() {
  return shell::required(shell::shellState().serviceLocator);
}

void logLine(int16_t level, const std::string& message) {
  shell::windowLog(level, message);
}

// The keys after which the words at the caret are coloured again.
bool isTriggerKey(int key) {
  // The list is used twice: keyHandled colours after these keys, and the constructor gives the
  // same function to the editor as keyJoinsItsHandling.
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Space:
    // On a US keyboard the 9 and 0 keys also type the parentheses.
    case Qt::Key_0:
    case Qt::Key_9:
    case Qt::Key_ParenRight:
    case Qt::Key_ParenLeft:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
      return true;
    default:
      return false;
  }
}

// The file name without its last `count` characters (characters, not bytes).
std::string withoutLast(const std::string& path, qsizetype count) {
  const QString text = QString::fromStdString(path);
  // The lower bound matters because left() returns the whole string for a negative length. A text
  // of 4 characters with a count of 6 gives an empty string, not the 4 characters.
  return text.left(std::max<qsizetype>(0, text.size() - count)).toStdString();
}

}  // namespace

// Builds the widgets and connects them, but reads no settings and lists no motors. That is left to
// load(), which runs when the first file path is set.
SingleMotorProgramForm::SingleMotorProgramForm(QWidget* parent)
    : QMainWindow(parent), smIDE_(new CodeView), cmbMotors_(new QComboBox), status_(new QLabel) {
  setObjectName("frmSingleMotorProgramming");
  // Closing does not delete the window through Qt's attribute; closeEvent calls deleteLater itself
  // once a close is accepted.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(kCaption);
  resize(760, 560);
  shell::addLoadedForm(this);

  auto* centre = new QWidget;
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins(4, 4, 4, 0);
  auto* motorRow = new QHBoxLayout;
  auto* label = new QLabel("Motor:");
  label->setObjectName("Label1");
  cmbMotors_->setObjectName("cmbMotors");
  cmbMotors_->setMinimumContentsLength(12);
  label->setBuddy(cmbMotors_);
  motorRow->addWidget(label);
  motorRow->addWidget(cmbMotors_);
  motorRow->addStretch(1);
  layout->addLayout(motorRow);
  smIDE_->setObjectName("smIDE");
  smIDE_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(smIDE_, 1);
  setCentralWidget(centre);

  statusBar()->setObjectName("sbSMP");
  status_->setObjectName("status");
  statusBar()->addWidget(status_, 1);

  buildMenus();
  buildToolbar();
  // The two callbacks work as a pair: textChanged leaves the highlightPending_ mark, and
  // keyHandled uses it up.
  smIDE_->textEdited = [this] { textChanged(); };
  smIDE_->keyHandled = [this](int key) { keyHandled(key); };
  smIDE_->keyJoinsItsHandling = isTriggerKey;
  smIDE_->setFocus();
}

SingleMotorProgramForm::~SingleMotorProgramForm() = default;

void SingleMotorProgramForm::buildMenus() {
  // Keeps the menu bar inside the window on platforms that would otherwise show it in the system's
  // own bar.
  menuBar()->setNativeMenuBar(false);
  // Adds one entry to a menu. An empty key sequence, written {} below, leaves the entry without a
  // shortcut. The inner lambda drops the checked flag that triggered sends along.
  const auto add = [this](QMenu* menu, const char* text, const char* name, const QKeySequence& keys,
                          std::function<void()> command) {
    QAction* action = menu->addAction(text);
    action->setObjectName(name);
    if (!keys.isEmpty()) action->setShortcut(keys);
    connect(action, &QAction::triggered, this, [command = std::move(command)] { command(); });
  };
  QMenu* file = menuBar()->addMenu("File");
  file->setObjectName("mnuFile");
  add(file, "Open...", "mnuFileOpen", {}, [this] { openProgram(); });
  add(file, "Save", "mnuFileSave", {}, [this] { saveProgram(); });
  add(file, "Save As...", "mnuFileSaveAs", {}, [this] { saveProgramAs(); });
  file->addSeparator();
  add(file, "Print", "mnuFilePrint", {}, [this] { printProgram(); });
  file->addSeparator();
  add(file, "Exit", "mnuFileExit", {}, [this] { close(); });
  QMenu* edit = menuBar()->addMenu("Edit");
  edit->setObjectName("mnuEdit");
  add(edit, "Undo", "mnuEditUndo", QKeySequence("Ctrl+Z"), [this] { smIDE_->undo(); });
  add(edit, "Redo", "mnuEditRedo", QKeySequence("Ctrl+Y"), [this] { smIDE_->redo(); });
  edit->addSeparator();
  add(edit, "Cut", "mnuEditCut", QKeySequence("Ctrl+X"), [this] { smIDE_->cut(); });
  add(edit, "Copy", "mnuEditCopy", QKeySequence("Ctrl+C"), [this] { smIDE_->copy(); });
  add(edit, "Paste", "mnuEditPaste", QKeySequence("Ctrl+V"), [this] { smIDE_->paste(); });
  QMenu* view = menuBar()->addMenu("View");
  view->setObjectName("mnuView");
  add(view, "Font...", "mnuViewFont", {}, [this] { chooseFont(); });
}

void SingleMotorProgramForm::buildToolbar() {
  QToolBar* bar = addToolBar("Program");
  bar->setObjectName("tbSm");
  bar->setMovable(false);
  bar->setIconSize(QSize(24, 24));
  // One row for each button, in display order. The key serves both as the icon's name and as the
  // action's object name, and separatorAfter closes a group.
  const struct {
    const char* key;
    const char* tip;
    std::function<void()> command;
    bool separatorAfter = false;
  } buttons[] = {
      {"open", "Open an Existing Program", [this] { openProgram(); }},
      {"save", "Save Current Program", [this] { saveProgram(); }},
      {"saveas", "Save Current Program to New File", [this] { saveProgramAs(); }},
      {"print", "Print Current Program", [this] { printProgram(); }, true},
      {"cut", "Cut", [this] { smIDE_->cut(); }},
      {"copy", "Copy", [this] { smIDE_->copy(); }},
      {"paste", "Paste", [this] { smIDE_->paste(); }, true},
      {"undo", "Undo", [this] { smIDE_->undo(); }},
      {"redo", "Redo", [this] { smIDE_->redo(); }, true},
      {"upload", "Transfer Program from Motor to PC", [this] { uploadProgram(); }},
      {"build", "Build the Drivon Program", [this] { buildProgram(); }},
      {"download", "Transfer Program from PC to Motor", [this] { downloadProgram(); }},
      {"run", "Run Program on Selected Motor", [this] { startMotorProgram(); }},
      {"stop", "Stop the Running Program on the Motor", [this] { stopMotorProgram(); }},
  };
  for (const auto& button : buttons) {
    QAction* action = bar->addAction(toolbarIcon(button.key), button.tip);
    action->setObjectName(button.key);
    action->setToolTip(button.tip);
    // The command is copied into the connection, so it outlives this local table.
    connect(action, &QAction::triggered, this, button.command);
    if (button.separatorAfter) bar->addSeparator();
  }
}

// ---- The state.

void SingleMotorProgramForm::setCurrentFilePath(const std::string& path) {
  // The path is stored before load() runs, because load() restores the window state under that
  // path.
  currentFilePath_ = path;
  if (!loaded_) load();
  refreshCaption();
}

// Every change of the flag goes through here so that the caption's "*" follows it.
void SingleMotorProgramForm::setDirty(bool dirty) {
  isDirty_ = dirty;
  refreshCaption();
}

void SingleMotorProgramForm::refreshCaption() {
  // The caption is the full path, with "*" added while there are unsaved edits: "part.smp" becomes
  // "part.smp*".
  setWindowTitle(QString::fromStdString(currentFilePath_ + (isDirty_ ? "*" : "")));
}

void SingleMotorProgramForm::setStatus(const std::string& text) {
  status_->setText(QString::fromStdString(text));
}

int32_t SingleMotorProgramForm::selectedMotor() const {
  // The list counts from 0 and the motors from 1, so the first entry is motor 1. An empty list has
  // the index -1 and gives 0, which is no motor.
  return cmbMotors_->currentIndex() + 1;
}

std::string SingleMotorProgramForm::programsFolder() const {
  const shell::ShellState& state = shell::shellState();
  return state.path(state.programsFolder);
}

// Puts the question through the UI services and returns the answer as an int. With
// defaultPointerFirst the normal pointer comes back before the box opens; the pointer that was
// there is not restored afterwards.
int SingleMotorProgramForm::showBox(const std::string& text, const std::string& title, int buttons,
                                    int icon, bool defaultPointerFirst) {
  if (defaultPointerFirst) shell::setMousePointer(shell::MousePointer::Default);
  return static_cast<int>(uiServices()->messageBox(
      text, title, static_cast<MessageButtons>(buttons), static_cast<MessageIcon>(icon)));
}

// ---- Load.

void SingleMotorProgramForm::load() {
  // Set before the work starts, so that the steps run once even if one of them throws. A second
  // run would add the motors to the list again. An exception skips the remaining steps and is
  // logged as a warning.
  loaded_ = true;
  try {
    // 1. The text area: white, as the text's colours are chosen for white.
    QPalette palette = smIDE_->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    smIDE_->setPalette(palette);
    // 2. The font the user chose last; a stored size that is no usable size is left aside.
    const korrin::Configuration& configuration = shell::required(locator().configuration());
    // Starts from the fixed font set in the constructor, so a missing name or size leaves that
    // part as it is.
    QFont font = smIDE_->font();
    const std::string name = configuration.getConfigValue("smp.font.name", "");
    if (!name.empty()) font.setFamily(QString::fromStdString(name));
    if (const std::optional<int16_t> size = storedFontSize(
            "smp.font.size", configuration.getConfigValue("smp.font.size", ""),
            [](const std::string& line) { logLine(korrin::LogLevel::WARNING, line); }))
      font.setPointSize(*size);
    smIDE_->setFont(font);
    // 3. The motors of the chain, or the default names of eight.
    const korrin::LinearSlides& slides = shell::required(locator().linearSlides());
    // A missing chain counts as one with no motors.
    const int32_t motors = slides.motors() ? slides.motors()->count() : 0;
    const int32_t listed = motors > 0 ? motors : kDefaultMotorCount;
    // Motor i lands at list index i - 1. selectedMotor and loadProgramFile both rely on this, so
    // nothing may be inserted ahead of the motors or sorted among them.
    for (int32_t i = 1; i <= listed; ++i)
      cmbMotors_->addItem(QString::fromStdString(slides.getMotorDefaultName(i)));
    if (cmbMotors_->count() > 0) cmbMotors_->setCurrentIndex(0);
    // 4. to 6.
    needsBuild_ = false;
    // The state is looked up under the file's path, the same key that closeEvent saves it with.
    shell::restoreWindowState(currentFilePath_, *this);
  } catch (const std::exception& e) {
    logLine(korrin::LogLevel::WARNING,
            "Error loading the single-motor program window -> " + descriptionOf(e));
  }
  smIDE_->viewport()->update();
}

// Opens the window's first file. If a BCD or CUS program of the same base name exists, the user is
// warned first that the file is generated. Returns false when the user cancels or the file cannot
// be loaded.
bool SingleMotorProgramForm::init(const std::string& fileName,
                                  std::shared_ptr<shell::Application> application) {
  // Kept until the window closes, when closeEvent reports the end of the editing to it.
  application_ = std::move(application);
  // A program generated from a BCD or customer program ends in "_", the motor digit and ".smp".
  const std::string base = withoutLast(fileName, 6);
  const korrin::Utils& utils = shell::required(locator().utils());
  for (const char* kind : {"BCD", "CUS"}) {
    std::string extension = kind;
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    // The extension was put in lower case for the file name, while the warning's text keeps the
    // kind in capitals.
    if (!utils.isFilePresent(base + "." + extension)) continue;
    const std::string text =
        "You are editing an autogenerated SMP file corresponding to the " + std::string(kind) +
        " program " + base + "." + extension + ".\r\nAll changes will be lost next time the " +
        kind +
        " program is accessed. Please rename the SMP file to prevent it from being "
        "overwritten.";
    // Cancel returns before loadProgramFile, so the path, the text and the motor list are still
    // untouched.
    if (showBox(text, "Warning", static_cast<int>(MessageButtons::OkCancel),
                static_cast<int>(MessageIcon::Exclamation)) ==
        static_cast<int>(MessageAnswer::Cancel))
      return false;
    // One warning is enough: with both files present only the BCD program is named.
    break;
  }
  return loadProgramFile(fileName);
}

// Makes a file the editor's current one. The motor number is taken from the path and the text is
// read first; only when both succeed do the path, the flags and the selected motor change. Returns
// false if any of this fails.
bool SingleMotorProgramForm::loadProgramFile(const std::string& file) {
  if (file.empty()) {
    logLine(korrin::LogLevel::Error, "No file is selected.");
    return false;
  }
  const auto programs =
      std::dynamic_pointer_cast<korrin::SingleMotorProgram>(locator().singleMotorProgram());
  const int32_t motor = shell::required(programs).getMotorIndexFromFilePath(file);
  // -1 means that no motor could be told from the path. The editor then keeps its file, and no box
  // is shown.
  if (motor == -1) return false;
  // The text is read before the editor takes the file: a file that cannot be read leaves the
  // editor as it was (and a later save cannot write the old text over it).
  std::string error;
  if (!smIDE_->loadPlainText(file, &error)) {
    logLine(korrin::LogLevel::Error, "Can't open the program " + file + " -> " + error);
    showBox("Can't open the program " + file + " -> " + error, "Open",
            static_cast<int>(MessageButtons::Ok), static_cast<int>(MessageIcon::Exclamation));
    return false;
  }
  // On the first file this runs load(), which fills the motor list. It therefore has to come
  // before the motor is selected at the end.
  setCurrentFilePath(file);
  highlightAll(*smIDE_);
  // The text now equals the file, so the marks of earlier edits are cleared once the text and its
  // colours are in place.
  setDirty(false);
  highlightPending_ = false;
  // A loaded text counts as changed for the build: a file opened is built before its compiled
  // file can go to the motor, so an old compiled file is never sent unbuilt.
  needsBuild_ = true;
  // Motor numbers start at 1 and list entries at 0: motor 3 selects entry 2.
  cmbMotors_->setCurrentIndex(motor - 1);
  return true;
}

// ---- Editing.

void SingleMotorProgramForm::textChanged() {
  // Any edit makes the compiled file out of date, so downloadProgram refuses until the next
  // successful build.
  needsBuild_ = true;
  highlightPending_ = true;
  // Only the first edit after a save or load has to touch the caption; later ones find the flag
  // already set.
  if (!isDirty_) setDirty(true);
}

// Colours the words at the caret when an edit is pending and the key is one of the trigger keys.
// Keys that leave the text alone, such as the arrows, find no mark and return at once.
void SingleMotorProgramForm::keyHandled(int key) {
  if (!highlightPending_) return;
  if (isTriggerKey(key)) highlightAtCaret(*smIDE_);
  // The mark is used up by whichever key comes first after the edit, whether or not that key
  // caused any colouring.
  highlightPending_ = false;
}

// ---- Files.

void SingleMotorProgramForm::openProgram() {
  // Yes with a failed or cancelled save stops here, so the text is not replaced. No goes on, and
  // the edits are lost once another file is loaded.
  if (isDirty_ &&
      showBox("Save the current file? ", "Save File", static_cast<int>(MessageButtons::YesNo),
              static_cast<int>(MessageIcon::Exclamation)) == static_cast<int>(MessageAnswer::Yes) &&
      !saveProgram())
    return;
  FileDialogRequest request;
  request.title = "Open";
  request.directory = programsFolder();
  request.filter = kFilter;
  const std::optional<std::string> chosen = uiServices()->openFileName(request);
  // A cancelled dialog or an empty name leaves the editor as it is.
  if (!chosen || chosen->empty()) return;
  loadProgramFile(*chosen);
}

// Writes the text to the path as HTML or plain text and reports a failure in the log and in a box.
// The dirty flag and the current path are left to the callers, which change them according to the
// result.
bool SingleMotorProgramForm::writeProgram(const std::string& path, bool html) {
  std::string error;
  if (html ? smIDE_->saveHtml(path, &error) : smIDE_->savePlainText(path, &error)) return true;
  // The edits stay unsaved (and the caption keeps its "*"): the user learns why and can save
  // elsewhere.
  logLine(korrin::LogLevel::Error, "Can't save the program " + path + " -> " + error);
  showBox("Can't save the program " + path + " -> " + error, "Save File",
          static_cast<int>(MessageButtons::Ok), static_cast<int>(MessageIcon::Exclamation));
  return false;
}

// Returns true only when the text is on disk. Building, uploading, opening and closing all stop on
// false, so a cancelled dialog has to count as a failure too.
bool SingleMotorProgramForm::saveProgram() {
  // Without a file there is no name to write to, so the user is asked for one, as with Save As but
  // with the plain filter only.
  if (currentFilePath_.empty()) {
    FileDialogRequest request;
    request.title = "Save As";
    request.directory = programsFolder();
    request.filter = kFilter;
    const std::optional<std::string> chosen = uiServices()->saveFileName(request);
    if (!chosen || chosen->empty()) return false;
    // The path is set before the text is written, so the first save also brings the caption up to
    // date.
    setCurrentFilePath(*chosen);
  }
  if (!writeProgram(currentFilePath_, false)) return false;
  setDirty(false);
  return true;
}

// Writes the text under a new name and makes that file the current one. Users with the developer
// role can also choose HTML.
bool SingleMotorProgramForm::saveProgramAs() {
  bool developer = false;
  try {
    developer = shell::required(locator().user()).userRole() == korrin::UserRoles::DEVELOPER;
  } catch (const std::exception&) {
    // No user: the plain entry alone.
  }
  FileDialogRequest request;
  request.title = "Save As";
  request.directory = programsFolder();
  request.filter = developer ? kDeveloperFilter : kFilter;
  // This dialog also returns the chosen filter, which decides the format below. The index counts
  // from 1.
  const std::optional<SaveFileChoice> chosen = uiServices()->saveFileChoice(request);
  if (!chosen || chosen->fileName.empty()) return false;
  // Kept for the way back: the new path is already set when the write is tried.
  const std::string previous = currentFilePath_;
  setCurrentFilePath(chosen->fileName);
  // Index 1 is the plain *.smp entry; any other index means HTML.
  if (!writeProgram(currentFilePath_, chosen->filterIndex != 1)) {
    // Nothing was written: the editor keeps the file it had.
    setCurrentFilePath(previous);
    return false;
  }
  // The whole text is coloured again, so no colouring of single words is left pending.
  highlightAll(*smIDE_);
  setDirty(false);
  highlightPending_ = false;
  return true;
}

void SingleMotorProgramForm::printProgram() {
  try {
    // This printer only serves to count the pages for the dialog's range. The one that prints is
    // created after the user's choice.
    QPrinter layout(QPrinter::HighResolution);
    const int pages = smIDE_->pageCount(layout);
    PrintRequest request;
    request.copies = 1;
    request.fromPage = 1;
    request.toPage = pages;
    request.minPage = 1;
    request.maxPage = pages;
    const std::optional<PrintChoice> choice = uiServices()->printDialog(request);
    if (!choice) return;
    QPrinter printer(QPrinter::HighResolution);
    // An output file takes precedence over a printer name and gives a PDF. With neither, Qt's
    // default printer is used.
    if (!choice->outputFile.empty()) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(choice->outputFile));
    } else if (!choice->printerName.empty()) {
      printer.setPrinterName(QString::fromStdString(choice->printerName));
    }
    printer.setDocName(QString::fromStdString(currentFilePath_));
    // Without a chosen range the whole text is printed: for 5 pages, from 1 to 5.
    const int from = choice->pageRange ? choice->fromPage : 1;
    const int to = choice->pageRange ? choice->toPage : pages;
    smIDE_->print(printer, from, to, choice->copies);
  } catch (const std::exception&) {
    // Printing has no failure report of its own.
  }
}

void SingleMotorProgramForm::chooseFont() {
  // The font applies to the whole text; afterwards the caret stands at the text's start.
  const QFont current = smIDE_->font();
  const std::optional<FontChoice> chosen = uiServices()->fontDialog(
      {current.family().toStdString(), current.pointSizeF(), current.bold(), current.italic()});
  if (chosen) {
    QFont font = current;
    font.setFamily(QString::fromStdString(chosen->family));
    // Qt accepts only point sizes above 0, so any other value keeps the current size.
    if (chosen->pointSize > 0) font.setPointSizeF(chosen->pointSize);
    font.setBold(chosen->bold);
    font.setItalic(chosen->italic);
    // The guard lives until the end of this block and so spans the change of font.
    const CodeView::Freeze freeze(*smIDE_);
    smIDE_->setFont(font);
  }
  QTextCursor caret = smIDE_->textCursor();
  caret.setPosition(0);
  smIDE_->setTextCursor(caret);
}

// ---- Window.

void SingleMotorProgramForm::bringToTop() {
  // Above other windows from now on: the flag is never taken away again.
  if (!(windowFlags() & Qt::WindowStaysOnTopHint)) {
    // Changing a window flag makes Qt hide the window and may move it. The geometry is therefore
    // noted before and set again after, and the show() below is needed to make the window visible
    // again.
    const QRect place = geometry();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setGeometry(place);
  }
  show();
  raise();
  activateWindow();
}

// Writes unsaved text to a side copy without asking the user and without touching the program file
// itself. Returns nothing when there are no unsaved edits.
std::optional<std::string> SingleMotorProgramForm::keepUnsavedChangesAside() {
  if (!isDirty_) return std::nullopt;
  // Runs when the function is left, after the copy has been attempted. With the flag cleared, a
  // later closeEvent does not ask about these changes.
  const auto takenAsSaved = qScopeGuard([this] { setDirty(false); });
  // A text that never had a file gets the name program.smp in the programs folder as the base for
  // its copy.
  const std::string file =
      currentFilePath_.empty() ? programsFolder() + "/program.smp" : currentFilePath_;
  return writeSideCopy(file, withCrLf(smIDE_->text().toStdString()));
}

// Runs in a fixed order: the question about unsaved changes, the font, the notice to the
// application, the window state and the deletion. Only the first step can refuse the close, so
// nothing has been stored or given up when it does.
void SingleMotorProgramForm::closeEvent(QCloseEvent* event) {
  // 1. Unsaved changes: Yes saves, No discards. A save that fails keeps the window open, so the
  // changes are not lost with it.
  if (isDirty_ &&
      showBox("Would you like to save changes made in " + currentFilePath_ + "?", "Save File",
              static_cast<int>(MessageButtons::YesNo),
              static_cast<int>(MessageIcon::Exclamation)) == static_cast<int>(MessageAnswer::Yes) &&
      !saveProgram()) {
    event->ignore();
    return;
  }
  // 2. The font, its size as a whole number.
  try {
    korrin::Configuration& configuration = shell::required(locator().configuration());
    const QFont font = smIDE_->font();
    // pointSize() is -1 for a font whose size was set in pixels; QFontInfo then supplies the point
    // size of the font in use.
    const int size = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
    configuration.storeConfigValue("smp.font.name", font.family().toStdString());
    configuration.storeConfigValue("smp.font.size", std::to_string(size));
  } catch (const std::exception& e) {
    // A font that cannot be stored is only logged and does not keep the window from closing.
    logLine(korrin::LogLevel::WARNING, "Can't store the editor's font -> " + descriptionOf(e));
  }
  // 3. and 4.
  if (const auto application = std::exchange(application_, nullptr))
    application->terminateSMP(currentFilePath_);
  shell::saveWindowState(currentFilePath_, *this);
  event->accept();
  // The window is still handling its own event, so the deletion waits until control returns to the
  // event loop.
  deleteLater();
}

// Gives the shell a function that makes this window, so the shell can open one through its own
// interface type. Each window is created without a parent and deletes itself after an accepted
// close.
void registerSingleMotorProgramWindow() {
  shell::setSingleMotorWindowMaker(
      []() -> shell::SingleMotorProgramWindow* { return new SingleMotorProgramForm; });
}

}  // namespace tavlo::editors
