// The library-wide flags that the motion and script parts obey: one set for the whole library,
// all false when it starts. They are plain booleans read and written on the library's thread.
#pragma once

namespace korrin {

struct LibraryFlags {
  // The general stop of the script commands (the Stop button); waits end on it.
  bool programStop = false;
  // Set by LinearSlides.stopMotors; simulated motors end a running path on it.
  bool motionStop = false;
  // Coordinated motion holds its position while it is set.
  bool pause = false;
  // Virtual mode for the next connection.
  bool simulation = false;
  // No motion sound in virtual mode.
  bool simulationMute = false;
};

}  // namespace korrin
