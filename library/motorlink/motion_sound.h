// The motion sound of virtual mode: "tavlo.wav" of the library's data folder, looped while
// simulated motors move. Callers test the mute flag first.
#pragma once

namespace korrin {

// Starts the looping sound and returns at once; a missing file or audio device stays silent.
void playMotionSound();
// Stops the sound that plays.
void stopMotionSound();

}  // namespace korrin
