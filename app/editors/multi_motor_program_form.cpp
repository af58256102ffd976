// The multi-motor program window: load, registrations, start, the engine's events, closing and
// unload.
#include "app/editors/multi_motor_program_form.h"

#include <QCloseEvent>
#include <QVBoxLayout>
#include <charconv>
#include <initializer_list>
#include <mutex>

#include "app/editors/basic_editor.h"
#include "app/editors/font_setting.h"
#include "app/editors/program_dialogs.h"
#include "app/shell/application.h"
#include "app/shell/main_window.h"
#include "app/shell/program_threads.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "app/shell/threaded_window.h"
#include "app/shell/version_info.h"
#include "basic/host_call.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/foundation/library_flags.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/import/excel.h"
#include "library/model/node.h"
#include "library/model/node_path.h"
#include "library/motion/linear_slides.h"
#include "library/motion/path.h"
#include "library/motion/point.h"
#include "library/motorlink/motor_status.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/gui_thread_calls.h"
#include "platform/member_table.h"
#include "platform/ui_services.h"

namespace tavlo::editors {
namespace {

// Runs one multi-motor program window from its first load to its deletion. The first init loads
// it: the engine gets its host-call hook, the script objects, and then the stored data and types,
// and a timer is armed whose tick runs the program if a start was requested. While the program
// runs, the Listener turns engine events into calls on the GUI thread, which log errors, show
// output and reset the script state at the end. Closing goes through closeEvent and unload, where
// the editor can still refuse. The registrations, the start request and the dialog count are
// touched on the GUI thread.
constexpr int kStartDelayMs = 200;
constexpr int kCloseRetryMs = 100;
// Compared with a dataset's key, not its name: points and paths of the dataset with this key can
// also be reached without the dataset's name in front.
constexpr int16_t kGlobalDatasetKey = 1;

// Through the locator's log, as windows log; the shell's log while there is no locator.
void logLine(int16_t level, const std::string& message) {
  // The check comes first because locator() throws without a service locator, and logLine is also
  // called from catch blocks, where a second exception would escape the handler.
  if (shell::shellState().serviceLocator)
    shell::windowLog(level, message);
  else
    shell::shellLog(level, message);
}

// A missing locator becomes an exception here, so callers that must survive without the library
// wrap the call in a try block, as captionChanged and resetScriptState do.
shell::ServiceLocator& locator() {
  return shell::required(shell::shellState().serviceLocator);
}

// The font size as it is stored: decimal text with its fraction, "." as decimal separator.
std::string sizeText(double size) {
  // The shortest text that reads back as the same double needs at most 24 characters, so 32 are
  // enough and the result's error code needs no test. to_chars ignores the locale and writes no
  // terminating zero, hence the explicit end: 9.75 gives "9.75" and 10.0 gives "10".
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, size);
  return std::string(buffer, result.ptr);
}

// A registration prefix: the lead character, the names joined by dots, a closing dot.
std::string prefixOf(char lead, std::initializer_list<std::string_view> names) {
  // One for the lead, then each name plus its dot. For '.' with "A" and "P1" that is 1 + 2 + 3 =
  // 6, the length of ".A.P1.", so the string is allocated at most once.
  size_t length = 1;
  for (std::string_view name : names)
    length += name.size() + 1;
  std::string prefix;
  prefix.reserve(length);
  prefix += lead;
  for (std::string_view name : names) {
    prefix += name;
    prefix += '.';
  }
  return prefix;
}

// The slides of the running library; error 91 when there are none.
std::shared_ptr<korrin::LinearSlides> linearSlides() {
  // Thrown inside load, this error ends the remaining load steps; thrown inside addExtension, it
  // ends as a warning in the log.
  auto slides = locator().linearSlides();
  if (!slides) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  return slides;
}

}  // namespace

// The engine's events: carried to the window on the GUI thread. Begin and End wait there (Begin
// acts before the program's first library call; End's reset is done before the run counts as
// ended); the others are queued.
class MultiMotorProgramForm::Listener : public basic::EngineListener {
 public:
  explicit Listener(MultiMotorProgramForm* form) : form_(form) {}

  // The interpreter thread waits until programBegins has returned, so the monitors are cleared
  // before the program can write to them.
  void begin() override {
    callForm([](MultiMotorProgramForm& form) { form.programBegins(); });
  }
  void end(const basic::RunResult& result) override {
    // Capturing the result by reference is allowed only because callForm waits for the work; a
    // queued call would have to copy it.
    callForm([&result](MultiMotorProgramForm& form) { form.programEnds(result); });
  }
  void paused() override {
    queue([](MultiMotorProgramForm& f) { f.programStateChanged(); });
  }
  void resumed() override {
    queue([](MultiMotorProgramForm& f) { f.programStateChanged(); });
  }
  void output(std::string_view line) override {
    // The view may end with this call, while the queued work runs later, so the text is copied
    // into a QString that the lambda owns.
    const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    queue([text](MultiMotorProgramForm& f) { f.printOutput(text); });
  }
  void changed() override {
    queue([](MultiMotorProgramForm& f) { f.captionChanged(); });
  }

  // The window is going: later events reach nothing.
  void forget() {
    // Waits for a queue() call in progress, which holds the same mutex from its null check until
    // the event is posted. After this returns, no thread can post to the window any more.
    std::lock_guard lock(mutex_);
    form_ = nullptr;
  }

 private:
  MultiMotorProgramForm* form() {
    // The lock covers just the read of the pointer. The window's work then runs without it, so an
    // event raised by that work can take this non-recursive mutex again without a deadlock.
    std::lock_guard lock(mutex_);
    return form_;
  }
  void callForm(const std::function<void(MultiMotorProgramForm&)>& work) {
    try {
      // The pointer is read inside the call, on the GUI thread, and not before it: a window that
      // was forgotten while the call was waiting is then seen as null and the work is skipped.
      tavlo::callOnGuiThread([&] {
        if (MultiMotorProgramForm* f = form()) work(*f);
      });
    } catch (...) {
      // Calls are closed (the shut-down) or the window's work failed: the run goes on.
    }
  }
  void queue(std::function<void(MultiMotorProgramForm&)> work) {
    std::lock_guard lock(mutex_);
    if (!form_) return;
    MultiMotorProgramForm* f = form_;
    // The call is made on the GUI thread after this thread let go of the hand-over lock: taking
    // it there before the call's data is read orders the hand-over for every checker, not only
    // through Qt's own event queue. Queued to the window, the call is dropped when it goes first.
    std::lock_guard handOver(handOverMutex());
    // The queued connection posts the call even if this is already the GUI thread, so the work
    // never runs under the two locks held here. The lambda takes the hand-over lock and releases
    // it again before it calls the window.
    QMetaObject::invokeMethod(
        f,
        [f, work = std::move(work)] {
          { std::lock_guard handedOver(handOverMutex()); }
          work(*f);
        },
        Qt::QueuedConnection);
  }
  // One mutex is shared by all listeners. It is taken after mutex_ in queue() and alone in the
  // posted call, so the two locks have no opposite order that could deadlock.
  static std::mutex& handOverMutex() {
    static std::mutex mutex;
    return mutex;
  }

  std::mutex mutex_;
  MultiMotorProgramForm* form_;
};

// Builds the window and connects its callbacks, but reads no file and registers nothing with the
// engine; that waits for the first init. The editor is made without a parent and becomes this
// window's child when the layout takes it.
MultiMotorProgramForm::MultiMotorProgramForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      editor_(new BasicEditor),
      listener_(std::make_shared<Listener>(this)),
      dialogOwner_(std::make_shared<ProgramDialogOwner>()) {
  setObjectName("frmMultiMotorProgramming");
  // closeEvent schedules the deletion itself once unload has succeeded, so Qt must not delete the
  // window on close as well.
  setAttribute(Qt::WA_DeleteOnClose, false);
  setWindowTitle(kCaption);
  resize(760, 560);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(editor_);
  shell::addLoadedForm(this);

  startTimer_.setObjectName("tmrMultithreadProgramStartHack");
  startTimer_.setSingleShot(true);
  // Qt's default coarse timer may be off by about 5 percent; the precise type keeps the delay to
  // the millisecond as far as the system can.
  startTimer_.setTimerType(Qt::PreciseTimer);
  connect(&startTimer_, &QTimer::timeout, this, [this] { startTimerTick(); });
  closeRetry_.setObjectName("tmrKorrinIDE");
  closeRetry_.setSingleShot(true);
  closeRetry_.setTimerType(Qt::PreciseTimer);
  connect(&closeRetry_, &QTimer::timeout, this, [this] { closeRetryTick(); });

  basic::Engine& engine = editor_->engine();
  engine.setCaption(kCaption);
  // The returned bool tells the editor whether the window has dealt with the command; see
  // menuCommand for which ones it takes over.
  editor_->overrideMenuCommand = [this](EditorCommand c) {
    return menuCommand(static_cast<int>(c));
  };
  editor_->fileExit = [this] { fileExit(); };
  editor_->updateProperties = [this] {
    dialogShown(true);
    tavlo::uiServices()->messageBox("Change properties",
                                    std::string(shell::programVersion().productName),
                                    tavlo::MessageButtons::Ok, tavlo::MessageIcon::None);
    dialogShown(false);
  };
  editor_->modalIdeDialog = [this](bool shown) { dialogShown(shown); };
  // Failures that the editor reports get the same log text as those that arrive with the engine's
  // End event.
  editor_->runFailed = [this](const basic::RunResult& result) { logRunError(result); };

  dialogOwner_->window = this;
  dialogOwner_->shown = [this](bool shown) { dialogShown(shown); };
  // The main window is looked up on each call and not stored, because the owner is set after
  // construction and dropped again in unload. Without an owner or an application the result is
  // null, and programBegins then clears nothing.
  mainWindowFinder_ = [this]() -> shell::MainWindowOperations* {
    if (!owner_) return nullptr;
    const auto application = owner_->application();
    return application ? application->mainWindow() : nullptr;
  };
}

MultiMotorProgramForm::~MultiMotorProgramForm() {
  // The run ends first (its calls to this thread are served meanwhile), then nothing of the
  // engine reaches this window any more.
  basic::Engine& engine = editor_->engine();
  // The stop is only a request. Events must be pumped while waiting, because the interpreter
  // thread may itself be blocked in a call to this thread; a plain wait would hold both until the
  // 30 seconds are over.
  engine.stop();
  tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + std::chrono::seconds(30),
                         [&engine] { return !engine.running(); });
  listener_->forget();
  // The dialog owner is shared with the engine's host-call hook and can outlive this window, so
  // its way back to the window is cut by hand.
  dialogOwner_->window.clear();
  dialogOwner_->shown = nullptr;
}

basic::Engine& MultiMotorProgramForm::engine() {
  return editor_->engine();
}

std::shared_ptr<basic::EngineListener> MultiMotorProgramForm::engineListener() {
  return listener_;
}

// ---- Load.

void MultiMotorProgramForm::load() {
  // Set before the work starts, so a load that fails part way is not repeated by the next init,
  // which would register the objects taken so far a second time.
  loaded_ = true;
  basic::Engine& engine = editor_->engine();
  // A program's MsgBox and InputBox open over this window; every other call goes where the
  // program threads carry it.
  engine.setHostCallHook(
      [dialogs = std::make_shared<ProgramDialogs>(dialogOwner_)](const basic::HostCall& call) {
        // The scope replaces the thread's UI services for this one call only; it ends at the
        // return, so later calls on the interpreter thread find the previous services again.
        if (call.kind() == basic::HostCallKind::Dialog) {
          const tavlo::ThreadUiServicesScope scope(dialogs);
          call.run();
          return;
        }
        shell::runProgramHostCall(call);
      });
  try {
    // 1.
    startTimer_.stop();
    // The delay lets the caller return to the event loop before the program starts. init sets the
    // start request after load has armed this timer, and the tick reads it later.
    startTimer_.setInterval(kStartDelayMs);
    // 2. Relative file names of programs start in the application folder (the folder is not
    // changed to the program's).
    engine.setDefaultMacroName("MMP");
    const shell::ShellState& state = shell::shellState();
    engine.setWorkingFolder(state.applicationFolder);
    editor_->setFileDir(state.path(state.programsFolder));
    // 3.
    applyFontSettings();
    // 4. to 6.
    registerScriptObjects();
    // Throws when there are no datasets or slides. The script objects are already registered by
    // then, but the types, the window state and the timer start below are skipped.
    registerAllData();
    registerTypes();
    // 7.
    shell::restoreWindowState(programFile_, *this);
    // 8.
    startTimer_.start();
  } catch (const std::exception& e) {
    // The window stays usable after a failed load: init goes on to open the file, and RunProgram
    // can still arm the timer that was not started here.
    logLine(korrin::LogLevel::WARNING,
            "Error loading MMP Programming Environment ->" + tavlo::descriptionOf(e));
  }
}

void MultiMotorProgramForm::applyFontSettings() {
  const korrin::Configuration& configuration = shell::required(locator().configuration());
  // Starts from the engine's current font, so a setting that is empty or unusable leaves that part
  // as it was; name and size are replaced independently.
  basic::EngineFont font = editor_->engine().font();
  const std::string name = configuration.getConfigValue("mmp.font.name", "");
  if (!name.empty()) font.name = name;
  // A value that cannot be a font size is left aside: it must not cost the program its script
  // objects and its start.
  if (const std::optional<int16_t> size =
          storedFontSize("mmp.font.size", configuration.getConfigValue("mmp.font.size", ""),
                         [](const std::string& line) { logLine(korrin::LogLevel::WARNING, line); }))
    font.size = *size;
  editor_->applyFont(font);
}

bool MultiMotorProgramForm::addObject(std::string prefix, std::shared_ptr<tavlo::Dispatch> object) {
  // Class tables live for the whole run: the record keeps a view of the class name.
  const std::string_view className =
      object ? std::string_view(object->classInfo().name()) : std::string_view();
  // The class name has to be read before this line, since the object is moved away here. The
  // prefix is still needed for the record and is moved only afterwards.
  const bool taken = editor_->engine().addExtension(prefix, std::move(object));
  // Refused objects are recorded too, with taken set to false, so the list shows each attempt in
  // order and not just what the engine holds.
  registrations_.push_back({std::move(prefix), className, taken});
  return taken;
}

void MultiMotorProgramForm::logFailedRegistration(std::string_view what) {
  logLine(korrin::LogLevel::Error,
          "Error Adding " + std::string(what) + " to Basic Programming Environment.");
}

void MultiMotorProgramForm::registerScriptObjects() {
  shell::ServiceLocator& services = locator();
  const struct {
    const char* prefix;
    std::shared_ptr<tavlo::Dispatch> object;
    const char* what;
  } commandObjects[] = {
      {"-tavlo.", services.commands(), "TAVLO Commands"},
      {"-tavlodev.", services.devCommands(), "DevTAVLO Commands"},
      {"-hmi.", services.hmi(), "HMI Commands"},
      {"-vision.", services.vision(), "Vision Commands"},
      {"-excel.", services.excel(), "Excel Commands"},
      {"-serial.", services.serial(), "Serial Commands"},
      {"-external.", services.external(), "Exernal Commands"},
  };
  // One refusal is logged and the loop goes on, so a missing or refused object does not keep the
  // others from the program.
  for (const auto& entry : commandObjects)
    if (!addObject(entry.prefix, entry.object)) logFailedRegistration(entry.what);
}

void MultiMotorProgramForm::registerAllData() {
  const auto dataSets = locator().datasets();
  if (!dataSets) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
  const std::shared_ptr<korrin::LinearSlides> slides = linearSlides();
  const std::shared_ptr<tavlo::Collection> all = dataSets->dataSets();
  // These collections count from 1, so the loops run up to and including count(); with 3 datasets,
  // d takes 1, 2 and 3. An empty collection skips its loop.
  for (int32_t d = 1; d <= all->count(); ++d) {
    const auto dataset = all->itemAs<korrin::DataSet>(d);
    registerDataset(dataset);
    const std::shared_ptr<tavlo::Collection> nodes = dataset->nodes();
    const std::shared_ptr<tavlo::Collection> paths = dataset->paths();
    for (int32_t n = 1; n <= nodes->count(); ++n)
      registerPoint(*slides, *dataset, nodes->itemAs<korrin::Node>(n));
    for (int32_t p = 1; p <= paths->count(); ++p)
      registerPath(*slides, *dataset, paths->itemAs<korrin::NodePath>(p));
  }
}

void MultiMotorProgramForm::registerDataset(const std::shared_ptr<korrin::DataSet>& dataset) {
  if (!addObject("-" + dataset->name() + ".", dataset))
    logFailedRegistration("Dataset " + dataset->name());
}

void MultiMotorProgramForm::registerPoint(const korrin::LinearSlides& slides,
                                          const korrin::DataSet& dataset,
                                          const std::shared_ptr<korrin::Node>& node) {
  // In the dataset with the global key, a node "P1" is registered twice: as ".P1." and, below,
  // with the dataset's name in front. In another dataset "Cell" only ".Cell.P1." is made. Each
  // registration asks the slides for its point anew, and a refused short name does not stop the
  // long one.
  if (dataset.key() == kGlobalDatasetKey &&
      !addObject(prefixOf('.', {node->name()}), slides.getPointFromNode(node)))
    logFailedRegistration("point " + node->name());
  if (!addObject(prefixOf('.', {dataset.name(), node->name()}), slides.getPointFromNode(node)))
    logFailedRegistration("point " + dataset.name() + "." + node->name());
}

void MultiMotorProgramForm::registerPath(const korrin::LinearSlides& slides,
                                         const korrin::DataSet& dataset,
                                         const std::shared_ptr<korrin::NodePath>& path) {
  // Same double registration as for points, but with '-' as the lead: a path "Loop" in the global
  // dataset becomes "-Loop." as well as the form with the dataset's name.
  if (dataset.key() == kGlobalDatasetKey &&
      !addObject(prefixOf('-', {path->name()}), slides.getPathFromNodePath(path)))
    logFailedRegistration("UserPath " + path->name());
  if (!addObject(prefixOf('-', {dataset.name(), path->name()}), slides.getPathFromNodePath(path)))
    logFailedRegistration("UserPath " + dataset.name() + "." + path->name());
}

void MultiMotorProgramForm::registerTypes() {
  // All three types share the prefix "~", so in the registrations they can be told apart only by
  // class name. The instances are created just for this purpose and hold no program data.
  if (!addObject("~", std::make_shared<korrin::MotorStatus>()))
    logFailedRegistration("MotorStatus type");
  if (!addObject("~", korrin::Point::create())) logFailedRegistration("Point type");
  if (!addObject("~", korrin::Path::create())) logFailedRegistration("Path type");
}

// ---- What the owner calls.

void MultiMotorProgramForm::init(const std::string& fileName, bool run) {
  programFile_ = fileName;
  // The file name is stored before this call because load restores the window state under that
  // name.
  if (!loaded_) load();
  std::string error;
  if (!editor_->openFile(fileName, &error)) {
    logLine(korrin::LogLevel::Error, "Can't open the program " + fileName + " -> " + error);
    // The error is also shown in the editor's output, and init goes on, so a file that cannot be
    // opened leaves a window with the reason visible in it.
    editor_->appendOutput(QString::fromStdString(error));
  }
  startRequest_ = run;
  captionChanged();
}

void MultiMotorProgramForm::RunProgram() {
  startRequest_ = true;
  startTimer_.setInterval(kStartDelayMs);
  // Starting a timer that is already active restarts its delay, so two quick calls lead to one
  // tick and one run.
  startTimer_.start();
}

void MultiMotorProgramForm::addExtension(const std::shared_ptr<korrin::DataSet>& dataset,
                                         const std::shared_ptr<korrin::NodePath>& path,
                                         const std::shared_ptr<korrin::Node>& point) {
  // The arguments select what changed: the dataset alone registers the dataset, with a path only
  // that path, with a point only that point. With both a path and a point, nothing is registered.
  if (!dataset) return;
  try {
    if (!path && !point) {
      registerDataset(dataset);
    } else if (!point) {
      registerPath(*linearSlides(), *dataset, path);
    } else if (!path) {
      registerPoint(*linearSlides(), *dataset, point);
    }
  } catch (const std::exception& e) {
    logLine(korrin::LogLevel::WARNING,
            "Can't register the changed data with the program -> " + tavlo::descriptionOf(e));
  }
}

void MultiMotorProgramForm::setThreadedWindow(std::shared_ptr<shell::ThreadedWindow> owner) {
  owner_ = std::move(owner);
}

void MultiMotorProgramForm::setCaptionSuffix(const std::string& suffix) {
  captionSuffix_ = suffix;
  captionChanged();
}

// ---- Start.

void MultiMotorProgramForm::startTimerTick() {
  if (startRequest_) {
    // A stop pressed while no wait was running must not end this program's first wait.
    if (korrin::LibraryFlags* flags = korrin::libraryFlags()) flags->programStop = false;
    // The stop flag is cleared just before this line and not when the start is requested, so a
    // stop pressed during the start delay is cleared as well.
    editor_->run();
  }
  startTimer_.stop();
}

// ---- The engine's events.

void MultiMotorProgramForm::programBegins() {
  editor_->refreshState();
  const auto slides = locator().linearSlides();
  // Without slides or in simulation the monitors and the debug output of the main window keep
  // their contents; only a run on real motors clears them.
  if (!slides || slides->getIsSimulation()) return;
  if (shell::MainWindowOperations* main = mainWindowFinder_ ? mainWindowFinder_() : nullptr) {
    main->clearMonitorAll();
    main->clearDebugOutput();
    main->unloadMotorMonitor();
  }
}

void MultiMotorProgramForm::logRunError(const basic::RunResult& result) {
  using Outcome = basic::RunResult::Outcome;
  // Other outcomes write nothing. A compile error is logged with line and column, a runtime error
  // with line and error number.
  if (result.outcome == Outcome::CompileError)
    logLine(korrin::LogLevel::Error,
            "Program " + programFile_ + " does not compile: line " + std::to_string(result.line) +
                ", column " + std::to_string(result.column) + " -> " + result.description);
  else if (result.outcome == Outcome::RuntimeError)
    logLine(korrin::LogLevel::Error,
            "Program " + programFile_ + " stopped at line " + std::to_string(result.line) +
                " with error " + std::to_string(result.number) + " -> " + result.description);
}

void MultiMotorProgramForm::programEnds(const basic::RunResult& result) {
  // The error is logged and shown before the reset, so it is on record whatever the reset does.
  // resetScriptState catches standard exceptions itself, so the editor's state is still refreshed
  // at the end.
  logRunError(result);
  editor_->showResult(result);
  resetScriptState();
  editor_->refreshState();
}

void MultiMotorProgramForm::programStateChanged() {
  editor_->refreshState();
  captionChanged();
}

void MultiMotorProgramForm::captionChanged() {
  const std::string caption = editor_->engine().caption();
  bool developer = false;
  try {
    const auto user = locator().user();
    // The suffix is for developers only; without a user, or with another role, the engine's
    // caption stands alone.
    developer = user && user->userRole() == korrin::UserRoles::DEVELOPER;
  } catch (const std::exception&) {
    // No library: the caption alone.
  }
  const QString text = QString::fromStdString(developer ? caption + captionSuffix_ : caption);
  if (windowTitle() != text) setWindowTitle(text);
  editor_->refreshState();
}

void MultiMotorProgramForm::printOutput(const QString& line) {
  editor_->appendOutput(line);
}

// ---- Commands of the editor.

bool MultiMotorProgramForm::menuCommand(int command) {
  // True means the command ends here, false leaves it to the editor. New and Open only point to
  // the main window's File menu, and the help, module and splash commands are swallowed without a
  // message.
  switch (static_cast<EditorCommand>(command)) {
    case EditorCommand::FileNew:
      dialogShown(true);
      tavlo::uiServices()->messageBox("To create a program, use File menu in the main window.",
                                      "Create program...", tavlo::MessageButtons::Ok,
                                      tavlo::MessageIcon::Information);
      dialogShown(false);
      return true;
    case EditorCommand::FileOpen:
      dialogShown(true);
      tavlo::uiServices()->messageBox("To open a program, use File menu in the main window.",
                                      "Open program...", tavlo::MessageButtons::Ok,
                                      tavlo::MessageIcon::Information);
      dialogShown(false);
      return true;
    case EditorCommand::HelpTopic:
    case EditorCommand::FileNewCodeModule:
    case EditorCommand::FileNewObjectModule:
    case EditorCommand::FileNewClassModule:
    case EditorCommand::ShowSplashScreen:
      return true;
    default:
      return false;
  }
}

void MultiMotorProgramForm::fileExit() {
  // The reset runs before the close is tried, so it also happens when the editor then refuses to
  // close.
  resetScriptState();
  close();
}

void MultiMotorProgramForm::dialogShown(bool shown) {
  // Counts open dialogs so that nested ones work: two openings give 1 and 2, the first closing
  // gives 1 and the editor stays disabled, and the second gives 0 and enables it. The lower bound
  // of 0 keeps a surplus closing call from upsetting later counts.
  openDialogs_ = std::max(0, openDialogs_ + (shown ? 1 : -1));
  editor_->setEnabled(openDialogs_ == 0);
}

// ---- Reset, closing and unload.

void MultiMotorProgramForm::resetScriptState() {
  try {
    const auto commands = locator().commands();
    if (!commands) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    std::vector<tavlo::Variant> none;
    // Reset is called by its name with an empty argument list. A failure is only logged, because
    // this runs at the end of a program and during closing, and neither may be held up by it.
    tavlo::invokeMember(*commands, "Reset", tavlo::MemberKind::Method, none);
  } catch (const std::exception&) {
    logLine(korrin::LogLevel::WARNING, "Cleanup from MMP program failed.");
  }
}

std::optional<std::string> MultiMotorProgramForm::keepUnsavedChangesAside() {
  return editor_->keepUnsavedChangesAside();
}

void MultiMotorProgramForm::closeEvent(QCloseEvent* event) {
  int answer = 0;
  try {
    answer = editor_->shutdown();
  } catch (const std::exception&) {
    // An exception from the editor counts as consent, so a failing shutdown cannot keep the window
    // open for good.
    answer = 0;
  }
  if (answer == -1) {
    // With -1 the window stays for now and closeRetryTick tries again after 100 ms. An answer of 1
    // keeps it open without another try.
    closeRetry_.start(kCloseRetryMs);
    event->ignore();
    return;
  }
  if (answer == 1 || !unload()) {
    event->ignore();
    return;
  }
  event->accept();
  // The window is still inside its own event handler, so deletion has to wait until control is
  // back in the event loop.
  deleteLater();
}

void MultiMotorProgramForm::closeRetryTick() {
  closeRetry_.stop();
  // close() enters closeEvent again, so the second try asks the editor anew and passes through the
  // same steps as the first.
  if (!editor_->running()) close();
}

bool MultiMotorProgramForm::unload() {
  resetScriptState();
  try {
    korrin::Configuration& configuration = shell::required(locator().configuration());
    const basic::EngineFont font = editor_->engine().font();
    configuration.storeConfigValue("mmp.font.name", font.name);
    configuration.storeConfigValue("mmp.font.size", sizeText(font.size));
  } catch (const std::exception& e) {
    logLine(korrin::LogLevel::WARNING,
            "Can't store the editor's font -> " + tavlo::descriptionOf(e));
  }
  // A refusal here leaves the owner attached and the window open, because closeEvent ignores the
  // event when unload returns false. The reset and the stored font above are already done by then.
  if (!editor_->disconnect()) return false;
  // owner_ is emptied before the call, so code reached from releaseWindow finds no owner here,
  // while the local pointer keeps the object alive until the call returns.
  if (const auto owner = std::exchange(owner_, nullptr)) owner->releaseWindow();
  shell::saveWindowState(programFile_, *this);
  return true;
}

void MultiMotorProgramForm::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // A window brought to the top is lifted once, not held above the others.
  if (windowFlags() & Qt::WindowStaysOnTopHint) {
    // Changing a window flag hides the window, so it must be shown again, and neither belongs
    // inside a paint. The zero timer moves both to the event loop and is dropped if the window is
    // destroyed first.
    QTimer::singleShot(0, this, [this] {
      setWindowFlag(Qt::WindowStaysOnTopHint, false);
      show();
    });
  }
}

void registerMultiMotorProgramWindow() {
  // The maker returns a window without a parent. After an accepted close the window schedules its
  // own deletion.
  shell::setMultiMotorWindowMaker(
      []() -> shell::MultiMotorProgramWindow* { return new MultiMotorProgramForm; });
}

}  // namespace tavlo::editors
