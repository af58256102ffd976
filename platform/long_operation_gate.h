// The gate of long operations (path and line runs, homing, the repair sequence): such an operation
// streams or waits inside one library call while the GUI thread's events keep flowing. Called for
// a program (from another thread), it starts only from the GUI thread's main event loop, never
// inside another operation's yield or a modal dialog's loop, and only when no other long
// operation runs: the requests form one queue, served in request order. Until its turn the
// program waits on its own thread and stays stoppable (a stop takes it out of the queue without
// running the operation). Plain calls and wait steps of other programs still run inside an
// operation's yields.
#pragma once

#include <functional>

namespace tavlo {

// The level of event loops at which the GUI thread runs its main loop (QThread::loopLevel while
// the main loop handles an event; 1 by default). Operations start only at that level.
void setMainEventLoopLevel(int level);
int mainEventLoopLevel();

// Runs the work as a long operation and returns when it has finished (its exception rethrown).
// On the GUI thread (a window's own operation) the work runs directly. From another thread it
// waits its turn as the header says; while calls to the GUI thread are closed it fails at once.
void runLongOperation(const std::function<void()>& work);

// True while a long operation of a program runs, and the number of requests waiting.
bool longOperationRunning();
int longOperationsWaiting();

}  // namespace tavlo
