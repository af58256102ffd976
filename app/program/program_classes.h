// The wiring of the main program: every folder's windows and creatable classes registered in one
// place, above the folders that define them, so that no folder of app/ reaches up to another.
#pragma once

namespace tavlo::program {

// Registers the creatable classes of the main program under their programmatic identifiers
// ("Tavlo.ThreadedWindow", "Tavlo.ServiceLocator", "Tavlo.Profile"), the makers of the two
// program windows, the makers of the window registry's windows of app/shell, app/editors,
// app/devices and app/teach, and the main window's import command.
void registerProgramClasses();

}  // namespace tavlo::program
