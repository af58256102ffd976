// What the simulated motors read of the running library without knowing the library context:
// its simulation timer, the motion-sound mute flag and the motion-stop flag. The context
// (context/) defines these functions; without a running library there is a timer of the
// process's own, no mute and no stop request.
#pragma once

namespace korrin {

class SimulationTimer;

// The running library's simulation timer.
SimulationTimer& librarySimulationTimer();
// Whether the motion sound of virtual mode is muted.
bool simulationMuted();
// The motion-stop flag that the slides' stop sets and the simulated path samples honour.
bool motionStopRequested();
void clearMotionStop();

}  // namespace korrin
