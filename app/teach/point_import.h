// The main window's "Import...": the points of a DXF drawing, an .xls sheet or a text file
// become a new linear path in a dataset the user chooses, shown in the dataset window.
#pragma once

#include <memory>

namespace tavlo::shell {
class Application;
class MainWindowOperations;
}  // namespace tavlo::shell

namespace tavlo::teach {

// Asks for the file, reads its points, opens the dataset window (given the Application), asks
// for the dataset and adds the path. A cancelled dialog or chooser ends it quietly; a file
// without points is reported in a box; any other failure is logged.
void importPoints(shell::MainWindowOperations& main,
                  std::shared_ptr<shell::Application> application);

// Makes importPoints the main window's import command.
void registerPointImport();

}  // namespace tavlo::teach
