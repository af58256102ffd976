// Stop and pause as host code sees them. Host code that runs long on an interpreter thread (a
// library wait polling a motor, called from a program) asks here between its polls, so a stop
// ends the wait at once and a pause holds it.
#pragma once

#include "platform/automation_error.h"

namespace tavlo::basic {

// The error that ends a program on request ("User interrupt occurred", 18). The interpreter
// ends the program when it comes back from host code while a stop is pending, whatever error
// the host turned it into; On Error never traps it.
class StopError : public AutomationError {
 public:
  StopError();
};

// True on an interpreter thread whose program is asked to stop.
bool stopPending();
// On an interpreter thread: ends with StopError when a stop is pending, and waits while a
// pause is pending (until resumed or stopped). On any other thread it does nothing.
void interruptionPoint();

}  // namespace tavlo::basic
