// The device windows that other windows open by form name: their makers, registered with the
// window registry when the program starts.
#pragma once

namespace tavlo::devices {

// Registers the modeless frmConfiguration (the slide configuration window), frmMotorMonitor (the
// motor monitor), frmTamble (the direct motor test screen), frmSerial (its serial terminal),
// frmZEQ (the demo panel), frmDebugVelocityProfile (the velocity recorder) and frmCalculator (the
// unit calculator), and the modal frmExternalIO (the external I/O window, shown by the settings
// window) and frmTuner (the servo gain window).
void registerDeviceWindows();

}  // namespace tavlo::devices
