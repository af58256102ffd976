// Tools: the outside tools launcher and its member table.
#include "app/shell/tools.h"

#include <QCoreApplication>
#include <chrono>
#include <filesystem>

#include "app/shell/main_window_operations.h"
#include "app/shell/program_folder.h"
#include "app/shell/required.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_state.h"
#include "app/shell/state_settings.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"
#include "library/settings/configuration.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/member_table.h"

namespace tavlo::shell {
namespace {
// Failures go to the main window's status bar, where they stay until the next message.
void showFailure(const std::string& description) {
  if (MainWindowOperations* main = loadedMainWindow())
    main->displayMessage(description, std::nullopt, true);
}

korrin::LinearSlides& slides() {
  return required(shellState().linearSlides);
}

std::string configuredPort() {
  return required(required(shellState().serviceLocator).configuration()).portName();
}

// A tool's program: the program folder's utils folder first, then the helper programs of an
// installed program; the utils folder's path when neither holds it.
std::string toolProgram(const std::string& name) {
  const ShellState& state = shellState();
  const std::string inUtils = state.path(state.utilsFolder) + "/" + name;
  std::error_code error;
  if (std::filesystem::exists(inUtils, error)) return inUtils;
  const std::filesystem::path installed =
      installedHelperFolder(QCoreApplication::applicationDirPath().toStdString()) / name;
  if (std::filesystem::is_regular_file(installed, error)) return installed.string();
  return inUtils;
}

}  // namespace

Tools::Tools() = default;

Tools::~Tools() = default;

std::string Tools::programOf(int16_t toolID) {
  switch (toolID) {
    case ToolIDs::TUNER_TOOL:
      return toolProgram("Tuner");
    case ToolIDs::NETEDIT_TOOL: {
      // A bare program name is looked up as the Tuner is; a path stands as it is.
      const std::string command = getState(kNetEditCommandKey);
      if (command.empty() || command.find('/') != std::string::npos) return command;
      return toolProgram(command);
    }
    default:
      return {};
  }
}

bool Tools::launchTool(int16_t toolID) {
  bool connectionClosed = false;
  int32_t baudRate = 0;
  try {
    const std::string program = programOf(toolID);
    windowLog(korrin::LogLevel::info, "Launching Tool (" + program + ")");
    baudRate = slides().currentBaudRate();
    connectionClosed = true;
    slides().closeConnection(9600);
    runToolAndWait(program);
  } catch (const std::exception& e) {
    // The remaining steps are skipped: a connection that was closed stays closed.
    showFailure(tavlo::descriptionOf(e) +
                (connectionClosed ? std::string(" - ") + kConnectionClosedText : std::string()));
    return false;
  }
  // The tool ran: the connection comes back at the rate it ran at.
  try {
    slides().openConnection(baudRate, configuredPort());
  } catch (const std::exception& e) {
    showFailure(tavlo::descriptionOf(e) + " - " + kConnectionClosedText);
  }
  return true;
}

void Tools::runToolAndWait(const std::string& program) {
  if (program.empty())
    throw tavlo::AutomationError(tavlo::ErrorNumber::FileNotFound,
                                 "No program is set for the tool");
  std::error_code error;
  if (!std::filesystem::is_regular_file(program, error))
    throw tavlo::AutomationError(tavlo::ErrorNumber::FileNotFound, "File not found: " + program);
  process_ = tavlo::uiServices()->startProcess(program, {});
  if (!process_)
    throw tavlo::AutomationError(tavlo::ErrorNumber::PathFileAccessError,
                                 "The tool could not be started: " + program);
  // The windows stay responsive while the tool runs; handlers may run inside this call. A
  // process handle that another handler ended meanwhile ends the wait too.
  while (process_ && process_->running())
    tavlo::pumpEventsFor(std::chrono::milliseconds(10));
}

void Tools::exitTool() {
  if (process_ && process_->running()) process_->terminate();
}

const tavlo::ClassInfo& Tools::classInfo() const {
  static const tavlo::ClassInfo info = tavlo::ClassBuilder<Tools>("Tools")
                                           .method("exitTool", &Tools::exitTool)
                                           .method("launchTool", &Tools::launchTool, {{"toolID"}})
                                           .creatable()
                                           .build();
  return info;
}

}  // namespace tavlo::shell
