// The main window's "Import..." command (points of a drawing, a sheet or a text file become a new
// path of a chosen dataset). The dataset window's folder provides it and registers it at the
// program's start; tests register their own.
#pragma once

#include <functional>
#include <memory>

namespace tavlo::shell {

class Application;
class MainWindowOperations;

// Runs the import for the main window, whose Application the dataset window is given.
using ImportCommand =
    std::function<void(MainWindowOperations& main, std::shared_ptr<Application> application)>;
// Replaces the command (an empty one removes it); returns the one it replaces.
ImportCommand setImportCommand(ImportCommand command);
// Runs the registered command; cannot create object (429) when there is none.
void runImportCommand(MainWindowOperations& main, std::shared_ptr<Application> application);

}  // namespace tavlo::shell
