// The device windows that other windows open by form name: their makers, registered with the
// window registry when the program starts.
#pragma once

namespace tavlo::devices {

// Registers frmConfiguration (the slide configuration window) and frmMotorMonitor (the motor
// monitor), modeless.
void registerDeviceWindows();

}  // namespace tavlo::devices
