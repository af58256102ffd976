// The shell's own windows in the window registry: the message pop-up, the floating log window,
// the about boxes and the wizard.
#pragma once

namespace tavlo::shell {

void registerShellWindows();

}  // namespace tavlo::shell
