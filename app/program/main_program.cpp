// Main and the program run.
#include "app/program/main_program.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <memory>

#include "app/editors/syntax_file.h"
#include "app/shell/application.h"
#include "app/shell/batch_start.h"
#include "app/shell/login_dialog.h"
#include "app/shell/main_window.h"
#include "app/shell/mouse_pointer.h"
#include "app/shell/profile.h"
#include "app/shell/program_run.h"
#include "app/shell/qt_text.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/splash_window.h"
#include "app/shell/state_settings.h"
#include "app/shell/stop_signals.h"
#include "app/shell/tools.h"
#include "app/shell/unattended_ending.h"
#include "app/shell/unattended_ui_services.h"
#include "library/foundation/log.h"
#include "library/foundation/utils.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/collection.h"
#include "platform/gui_thread_calls.h"
#include "platform/long_operation_gate.h"
#include "platform/variant.h"

namespace tavlo::program {
namespace {

shell::MainWindow* mainWindow() {
  for (QWidget* form : shell::loadedForms())
    if (auto* main = qobject_cast<shell::MainWindow*>(form)) return main;
  return nullptr;
}

// How often the closing looks again, 20 ms apart, whether the dialogs' event loops have returned.
constexpr int kClosingTries = 100;

// Closes the main window once no dialog's event loop runs under this call any more: a dialog
// that was closed returns from its loop first, and the window that opened it finishes what it
// was doing before it closes. A loop that does not return holds the closing two seconds at most.
void closeForSignal(QPointer<shell::MainWindow> main, int triesLeft) {
  if (!main) return;
  if (triesLeft > 0 && QThread::currentThread()->loopLevel() > tavlo::mainEventLoopLevel()) {
    QTimer::singleShot(20, main, [main, triesLeft] { closeForSignal(main, triesLeft - 1); });
    return;
  }
  main->closeWithoutLogout();
}

// Ends the run after a stop signal as the operator would: the main window's Stop (every program
// and motor, a coordinated run and its host mode), then its closing, which lets the programs end
// and leaves the chain at 9600 baud. Before the main window is there, the windows of the start
// close and the run ends as soon as the start returns. No box may hold the closing: a service
// manager's signal comes when nobody may be at the screen. Unsaved edits are kept beside their
// files, never written over them.
void endForSignal(shell::ProgramRun& run) {
  tavlo::setUiServices(std::make_shared<shell::UnattendedUiServices>());
  shell::MainWindow* main = mainWindow();
  if (main) {
    try {
      main->stopAll();
    } catch (const std::exception& e) {
      shell::shellLog(korrin::LogLevel::Error,
                      "Can't stop the motors -> " + tavlo::descriptionOf(e));
    }
  }
  // Nothing the closing saves may replace a user's file, and nothing may wait for a user.
  shell::keepUnsavedChangesAside();
  shell::closeWaitingDialogs();
  if (main) {
    closeForSignal(main, kClosingTries);
    return;
  }
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->close();
  run.end(shell::kExitFailure);
}

void takeStopSignal(shell::ProgramRun& run, int signal) {
  run.takeSignal(signal);
  shell::shellLog(korrin::LogLevel::Error, "The program received the stop signal " +
                                               shell::StopSignals::name(signal) +
                                               ": it stops every program and motor and ends.");
  endForSignal(run);
}

bool stopSignalled() {
  shell::ProgramRun* run = shell::ProgramRun::current();
  return run && run->signal() != 0;
}

// Whether Main left the program running, and the exit status when it did not.
struct StartResult {
  bool running = false;
  int status = shell::kExitSuccess;
};

// Interactive start: the keyword colouring file, the splash, the login and the Application.
StartResult startInteractively(const ProgramOptions& options) {
  shell::ShellState& state = shell::shellState();
  shell::shellLog(korrin::LogLevel::info, "Loading SMP syntax file...");
  editors::loadSyntaxFile(state.path(state.dataFolder) + "/smp_syntax.txt");

  {
    auto splash = std::make_unique<shell::SplashWindow>();
    splash->show();
    shell::required(state.serviceLocator->utils()).wait(options.splashDuration.count() / 1000.0);
    splash->hide();
    splash->close();
  }
  if (stopSignalled()) return {false, shell::kExitFailure};

  shell::setMousePointer(shell::MousePointer::Default);
  shell::LoginDialog::Outcome outcome;
  {
    shell::LoginDialog login;
    login.load();
    outcome = login.run();
  }
  if (outcome == shell::LoginDialog::Outcome::Cancelled) return {false, shell::kExitSuccess};
  if (outcome == shell::LoginDialog::Outcome::Failed) return {false, shell::kExitFailure};

  const std::string softwareMotors =
      shell::required(state.serviceLocator->configuration()).getConfigValue("softwareMotors", "");
  const int16_t virtualMotors = tavlo::Variant(softwareMotors).toInteger();
  if (virtualMotors > 0)
    shell::required(state.linearSlides)
        .setIsSimulationMute(shell::getState("simulationMute", "0") == "1");
  std::make_shared<shell::Application>()->init(nullptr, virtualMotors > 0, false);
  return {true, shell::kExitSuccess};
}

// Batch start: the programs named on the command line, run by the Application without a login.
StartResult startInBatch(const std::vector<std::string>& words) {
  const std::shared_ptr<tavlo::Collection> programs = shell::prepareBatchRun(words);
  if (!programs) return {false, shell::kExitFailure};
  std::make_shared<shell::Application>()->init(programs, false, true);
  return {true, shell::kExitSuccess};
}

// Main on the first thread, the GUI thread. (The other threads of programs set up no shell
// state of their own: the windows and the library live on this thread.)
StartResult Main(const ProgramOptions& options) {
  shell::ShellState& state = shell::shellState();
  try {
    if (!QDir::setCurrent(shell::qtText(options.applicationFolder)))
      throw tavlo::AutomationError(tavlo::ErrorNumber::PathNotFound);
    state.applicationFolder = options.applicationFolder;

    state.serviceLocator = std::make_shared<shell::ServiceLocator>();
    state.profile = std::make_shared<shell::Profile>();
    state.linearSlides = state.serviceLocator->linearSlides();
    state.log = state.serviceLocator->log();
    state.tools = std::make_shared<shell::Tools>();

    const std::vector<std::string> words = commandLineWords(options.arguments);
    state.batchMode = words.empty() ? 0 : 1;

    state.processId = QCoreApplication::applicationPid();
    auto* marker = new QWidget(nullptr, Qt::Window);
    marker->setObjectName("frmProcess");
    marker->setWindowTitle(shell::qtText(processMarkerCaption(state.processId)));
    state.processMarker = marker;
    shell::addLoadedForm(marker);

    if (state.batchMode == 1) return startInBatch(words);
    return startInteractively(options);
  } catch (const std::exception& e) {
    shell::shellLog(korrin::LogLevel::Error,
                    "Error starting the application -> " + tavlo::descriptionOf(e));
    return {false, shell::kExitFailure};
  }
}

}  // namespace

std::vector<std::string> commandLineWords(const std::vector<std::string>& arguments) {
  std::string line;
  for (size_t i = 0; i < arguments.size(); ++i)
    line += (i ? " " : "") + arguments[i];
  std::vector<std::string> words;
  if (line.empty()) return words;
  size_t start = 0;
  for (;;) {
    const size_t blank = line.find(' ', start);
    words.push_back(line.substr(start, blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  return words;
}

std::string processMarkerCaption(long long processId) {
  return "RudezezirAzozProcessWindow" + std::to_string(processId);
}

int runProgram(const ProgramOptions& options) {
  shell::ProgramRun run;
  shell::ProgramRun::current() = &run;
  const shell::StopSignals stopSignals([&run](int signal) { takeStopSignal(run, signal); });
  // Programs may call the library, and their long operations start from this run's loop.
  tavlo::openGuiThreadCalls();
  tavlo::prepareGuiThreadCalls();
  tavlo::setMainEventLoopLevel(QThread::currentThread()->loopLevel() + 1);
  const StartResult start = Main(options);
  // A signal during the start: a main window that opened meanwhile closes as after any signal.
  if (start.running && run.signal()) endForSignal(run);
  const int status = run.statusAfter(start.running ? run.exec() : start.status);
  shell::ProgramRun::current() = nullptr;

  // Windows that were unloaded are deleted now; any left over go with the run.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  shell::deleteLoadedForms();
  shell::setMousePointer(shell::MousePointer::Default);
  shell::resetShellState();
  return status;
}

}  // namespace tavlo::program
