// The registered makers of program windows.
#include "app/shell/program_windows.h"

#include "platform/automation_error.h"

namespace tavlo::shell {
namespace {

// Holds one replaceable maker for each kind of program window. The makers are function-local
// statics, built on first use, so a setter may run even during static initialisation. A make call
// runs the maker registered last and passes its pointer on.
MultiMotorWindowMaker& multiMotorMaker() {
  static MultiMotorWindowMaker maker;
  return maker;
}

SingleMotorWindowMaker& singleMotorMaker() {
  static SingleMotorWindowMaker maker;
  return maker;
}

}  // namespace

void setMultiMotorWindowMaker(MultiMotorWindowMaker maker) {
  multiMotorMaker() = std::move(maker);
}

void setSingleMotorWindowMaker(SingleMotorWindowMaker maker) {
  singleMotorMaker() = std::move(maker);
}

MultiMotorProgramWindow* makeMultiMotorWindow() {
  // An empty std::function counts as no maker; calling it would throw std::bad_function_call
  // instead of this error.
  if (!multiMotorMaker())
    throw tavlo::AutomationError(
        tavlo::ErrorNumber::CantCreateObject,
        "The multi-motor program window is not available in this version.");
  return multiMotorMaker()();
}

SingleMotorProgramWindow* makeSingleMotorWindow() {
  if (!singleMotorMaker())
    throw tavlo::AutomationError(
        tavlo::ErrorNumber::CantCreateObject,
        "The single-motor program window is not available in this version.");
  return singleMotorMaker()();
}

}  // namespace tavlo::shell
