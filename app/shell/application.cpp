// The Application: creation, the connection to the motors with the main window, and the end.
#include "app/shell/application.h"

#include "app/shell/main_window.h"
#include "app/shell/program_run.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/version_info.h"
#include "library/foundation/date_time.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/script/commands.h"
#include "library/settings/configuration.h"
#include "library/settings/settings_schema.h"
#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {
// The rate at which the start opens the chain (and at which the end leaves it).
constexpr int32_t kConnectionBaudRate = 9600;

// Used by the destructor, which is implicitly noexcept: an exception leaving it would end the
// process through std::terminate. Anything thrown is swallowed without a log line.
template <class F>
void runStep(F&& step) {
  try {
    step();
  } catch (...) {
    // Every step of the end runs, whatever the one before did.
  }
}

}  // namespace

// Without a service locator, or when its commands object is not a korrin::Commands, the
// Application is still created but hears no program requests.
Application::Application() {
  shellLog(korrin::LogLevel::DEVELOPER, "Initializing Application");
  const ShellState& state = shellState();
  const auto commands =
      state.serviceLocator
          ? std::dynamic_pointer_cast<korrin::Commands>(state.serviceLocator->commands())
          : nullptr;
  if (commands) {
    // The handler captures a bare this because shared_from_this() cannot be used inside a
    // constructor. The connection is therefore kept in a member, tied to this object.
    programRequests_ = commands->advancedCommandsEvent.connect(
        [this](const std::string& command, const std::string& args) {
          advancedCommandsEvent(command, args);
        });
  }
}

Application::~Application() {
  runStep([] { shellLog(korrin::LogLevel::DEVELOPER, "Terminating Application"); });
  runStep([] { unloadProcessWindow(); });
  // Class_Terminate must run before the last step, which resets the pointer it is called through.
  runStep([] {
    if (const auto& slides = shellState().linearSlides) slides->Class_Terminate();
  });
  runStep([] {
    ShellState& state = shellState();
    state.linearSlides.reset();
    state.tools.reset();
    state.log.reset();
  });
}

void Application::init(std::shared_ptr<tavlo::Collection> fileNames, bool isSimulation,
                       bool isBatchProgram) {
  // The try also covers showing the window. If the first showMainWindow throws, the handler calls
  // it again with the error text, and a window already created is reused.
  try {
    shellLog(korrin::LogLevel::info, "Trying to connect to motors...");
    connectMotors(isSimulation);
    shellLog(korrin::LogLevel::info, "Connected to motors.");
    shellLog(korrin::LogLevel::info, "Program " + productNameAndVersion() + "/" +
                                         std::to_string(korrin::kDatabaseVersion) + " started at " +
                                         korrin::dateTimeText(QDateTime::currentDateTime()));
    showMainWindow(fileNames, isBatchProgram, nullptr);
  } catch (const std::exception& e) {
    const std::string description = tavlo::descriptionOf(e);
    showMainWindow(fileNames, isBatchProgram, &description);
  }
}

// The chain (or the simulated chain of virtual mode) at 9600 baud on the configured port.
void Application::connectMotors(bool isSimulation) {
  const ShellState& state = shellState();
  korrin::LinearSlides& slides = required(state.linearSlides);
  korrin::Configuration& configuration = required(required(state.serviceLocator).configuration());
  // The mode is set before the connection opens, so that openConnection runs with the simulation
  // choice already made.
  slides.setIsSimulation(isSimulation);
  slides.openConnection(kConnectionBaudRate, configuration.portName());
}

// A null failure means the connection succeeded. shared_from_this() requires that a shared_ptr
// owns the Application; otherwise it throws std::bad_weak_ptr.
void Application::showMainWindow(const std::shared_ptr<tavlo::Collection>& fileNames,
                                 bool isBatchProgram, const std::string* failure) {
  // mainWindow_ is a QPointer and turns null when the window is destroyed, so a later call makes a
  // new window instead of using a dead one.
  if (!mainWindow_) mainWindow_ = new MainWindow;
  mainWindow_->init(shared_from_this(), fileNames);
  if (failure) {
    mainWindow_->displayMessage(*failure, std::nullopt, true);
    shellLog(korrin::LogLevel::Error, "Got error -> " + *failure);
  }
  // Adding the flag keeps the other state bits, and doing it before show() makes the window appear
  // minimized from the start.
  if (isBatchProgram) mainWindow_->setWindowState(mainWindow_->windowState() | Qt::WindowMinimized);
  mainWindow_->show();
}

// Null before the window is first created and again after it has been destroyed.
MainWindow* Application::mainWindow() const {
  return mainWindow_.data();
}

}  // namespace tavlo::shell
