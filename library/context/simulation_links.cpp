// The seams of the simulated motors (motorlink/simulation_links.h), answered from the running
// library: its simulation timer and its mute and motion-stop flags.
#include "library/motorlink/simulation_links.h"

#include "library/context/library.h"
#include "library/motorlink/simulation_timer.h"

namespace korrin {

SimulationTimer& librarySimulationTimer() {
  if (const Library* library = Library::running()) return library->simulationTimer();
  // Never destroyed: its Qt timer must not outlive the application object at exit.
  static SimulationTimer* own = new SimulationTimer;
  return *own;
}

bool simulationMuted() {
  Library* library = Library::running();
  return library && library->flags().simulationMute;
}

bool motionStopRequested() {
  Library* library = Library::running();
  return library && library->flags().motionStop;
}

void clearMotionStop() {
  if (Library* library = Library::running()) library->flags().motionStop = false;
}

}  // namespace korrin
