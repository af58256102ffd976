// The registered import command of the main window.
#include "app/shell/import_command.h"

#include <utility>

#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

ImportCommand& registeredImport() {
  static ImportCommand command;
  return command;
}

}  // namespace

ImportCommand setImportCommand(ImportCommand command) {
  return std::exchange(registeredImport(), std::move(command));
}

void runImportCommand(MainWindowOperations& main, std::shared_ptr<Application> application) {
  if (!registeredImport())
    throw tavlo::AutomationError(tavlo::ErrorNumber::CantCreateObject,
                                 "The import is not available in this version.");
  // A copy: the command may replace itself while it runs.
  const ImportCommand command = registeredImport();
  command(main, std::move(application));
}

}  // namespace tavlo::shell
