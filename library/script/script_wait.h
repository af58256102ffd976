// Waits of the script objects as steps (platform/stepped_wait.h): a start step, a poll step and
// a finish step, each a short call on the GUI thread where the objects live. Called for a
// program, on its own thread, each step is carried to the GUI thread; called on the GUI thread
// (a window), the steps run there with the thread's events in between. Either way the socket
// data, timers and other programs' calls go on between two polls, so one caller's wait never
// holds another's.
#pragma once

#include "platform/stepped_wait.h"

namespace korrin {

// Runs the wait's steps to their end. Off the GUI thread: step by step through the GUI thread.
// On it: a poll follows every pass of events, and at least one comes each millisecond, so a
// reply is seen as soon as it has arrived.
void runScriptWait(tavlo::SteppedWait& wait);

}  // namespace korrin
