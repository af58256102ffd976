// The registrations of every folder of the main program.
#include "app/program/program_classes.h"

#include <memory>

#include "app/devices/device_windows.h"
#include "app/editors/bcd_windows.h"
#include "app/editors/multi_motor_program_form.h"
#include "app/editors/new_program_wizard.h"
#include "app/editors/single_motor_program_form.h"
#include "app/shell/profile.h"
#include "app/shell/service_locator.h"
#include "app/shell/shell_windows.h"
#include "app/shell/threaded_window.h"
#include "app/teach/datasets_window.h"
#include "app/teach/point_import.h"
#include "app/teach/simulation_window.h"
#include "platform/object_factory.h"

namespace tavlo::program {

// Connects the program's classes and windows with the registries in one call: first three classes,
// each with a string identifier and a maker that returns a new shared object at every call, then
// the window groups through their own registration functions. The makers capture nothing, so they
// depend on no object that has to outlive this call.
void registerProgramClasses() {
  // The identifier is plain text, so renaming the C++ class does not change it.
  tavlo::registerCreatableClass("Tavlo.ThreadedWindow",
                                [] { return std::make_shared<shell::ThreadedWindow>(); });
  tavlo::registerCreatableClass("Tavlo.ServiceLocator",
                                [] { return std::make_shared<shell::ServiceLocator>(); });
  tavlo::registerCreatableClass("Tavlo.Profile", [] { return std::make_shared<shell::Profile>(); });
  // A new group of windows needs its own call in this list.
  shell::registerShellWindows();
  editors::registerMultiMotorProgramWindow();
  editors::registerSingleMotorProgramWindow();
  editors::registerBcdWindows();
  editors::registerNewProgramWizard();
  devices::registerDeviceWindows();
  teach::registerDatasetsWindow();
  teach::registerVirtualModeWindows();
  teach::registerPointImport();
}

}  // namespace tavlo::program
