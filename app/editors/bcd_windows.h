// The windows of BCD programs in the window registry: the BCD editor (frmBCDProgramming), the
// new-BCD dialog (frmBCD) and the Import's dataset chooser (frmBCDChooseNodes).
#pragma once

namespace tavlo::editors {

// Registers their makers; called once at the program's start.
void registerBcdWindows();

}  // namespace tavlo::editors
