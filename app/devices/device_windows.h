// The device windows that other windows open by form name: their makers, registered with the
// window registry when the program starts.
#pragma once

namespace tavlo::devices {

// Registers frmConfiguration (the slide configuration window), frmMotorMonitor (the motor
// monitor), frmTamble (the direct motor test screen) and frmSerial (its serial terminal), each
// modeless.
void registerDeviceWindows();

}  // namespace tavlo::devices
