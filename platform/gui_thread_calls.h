// Calls carried to the GUI thread. The objects of the library and the windows live on the GUI
// thread; another thread (a program's interpreter) hands its call over and blocks until the
// result or the error is back, while the GUI thread runs it between its other events (also
// inside nested event loops). The handover uses a mutex and condition variables; Qt only wakes
// the GUI thread. At shut-down the calls are closed: a call from another thread then fails at
// once.
#pragma once

#include <functional>
#include <string>

namespace tavlo {

// True on the thread of the application object (the GUI thread), and on any thread while no
// application object exists.
bool onGuiThread();

// Called on the GUI thread once its application object exists (the program run, the engines of
// programs): sets up the GUI thread's receiver of wake-ups, whose handover ThreadSanitizer can
// follow. Calls work without it, woken through a queued Qt call instead.
void prepareGuiThreadCalls();

// Runs the work on the GUI thread and returns when it has finished; an exception of the work is
// rethrown here. On the GUI thread the work runs directly. From another thread while calls are
// closed it fails at once with an AutomationError that gives the reason.
void callOnGuiThread(const std::function<void()>& work);

// Hands the work to the GUI thread without waiting for it (releases, notices). Runs it directly
// on the GUI thread. Work posted after the application object is gone is dropped.
void postToGuiThread(std::function<void()> work);

// Queues the work for the GUI thread's event loop, from any thread (the GUI thread included: it
// runs once control is back in an event loop).
void queueOnGuiThread(std::function<void()> work);

// Closes the calls from other threads with the reason (shut-down), and opens them again.
void closeGuiThreadCalls(std::string reason);
void openGuiThreadCalls();
bool guiThreadCallsOpen();

}  // namespace tavlo
