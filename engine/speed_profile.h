// The speed profile of a path: up to three phases of constant acceleration whose durations are
// whole multiples of the time step, solved in closed form so that the motion covers exactly the
// requested length, never steps back, and ends exactly at its end speed.
#pragma once

#include <cstdint>

namespace dri {

// What a profile is planned from. Speeds are lengths per clock unit, the acceleration is a length
// per clock unit squared, the time step is in clock units.
struct ProfileRequest {
  double length = 0;        // L
  double startSpeed = 0;    // u
  double maxSpeed = 0;      // m
  double acceleration = 0;  // a
  double endSpeed = 0;      // used only with slowToEndSpeed
  bool slowToEndSpeed = true;
  int32_t timeDelta = 0;  // dt, positive
};

// Phase 1 runs from 0 to t1 at a1, phase 2 to t2 at a2, phase 3 to total at a3. All times are
// whole multiples of the time step.
struct SpeedProfile {
  double t1 = 0;
  double t2 = 0;
  double total = 0;
  double a1 = 0;
  double a2 = 0;
  double a3 = 0;
};

// The middle speed and the two accelerations of two phases of the given durations that run from
// speed va to speed vb over exactly the given length. The middle speed is not limited.
struct TwoPhases {
  double middleSpeed;
  double first;
  double second;
};
TwoPhases solveTwoPhases(double length, double t1, double t2, double va, double vb);

// Plans the profile of a request whose inputs passed the generator's checks. The result is not
// tested for finiteness here; the generator refuses a profile that has no finite end.
// Sampled at whole steps, the profile never runs backwards: where the three-phase plan would, the
// speed changes straight from the start to the end speed instead, and a length too short for
// any forward path to end at the end speed is covered in a single step, ending at the speed that
// step reaches.
SpeedProfile buildProfile(const ProfileRequest& request);

}  // namespace dri
