// What the program does first when it ends on a stop signal, when nobody may be at the screen:
// nothing it writes may replace a user's file, and nothing may wait for a user. The program
// editors' unsaved edits go to side copies beside their files (the closing then has nothing to
// save), and the boxes, dialogs and menus open at that moment are closed as Cancel, so that what
// waits on them goes on and the ending is not held in their event loops.
#pragma once

namespace tavlo::shell {

// Each open program window's unsaved edits go to a side copy beside its file; the log names it.
void keepUnsavedChangesAside();

// Closes the boxes, dialogs and pop-up menus that wait for a user, each as Cancel, and logs each.
void closeWaitingDialogs();

}  // namespace tavlo::shell
