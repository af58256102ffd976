// IDRICMotion: host mode of a host object. Timed positions stream into the trajectory buffers of
// the motors at addresses 1..n (the axes), the motion starts with one "G" once the buffers are
// nearly full, and host mode ends with closing slots and a final positioning. Failures are
// tavlo::AutomationError with help context motor << 16 | engine code: 30 before Initialize or
// after a failed trajectory, 8 for Initialize on a closed port, 19-29 and 37 as stated.
#pragma once

#include <cstdint>

namespace dri {

class IDRICMotion {
 public:
  virtual ~IDRICMotion() = default;

  // Prepares host mode for noOfMotors axes (1..6): position mode, PID factor, sample rate and
  // firmware check per motor, then the buffer size from motor 1.
  virtual void initialize(int32_t noOfMotors) = 0;
  // One axis's position of the slot being filled (motor 0: every axis); writing an axis again
  // closes the slot. Blocks while the buffers are full; starts the motion when they are nearly
  // full.
  virtual void writePosition(int32_t motor, int32_t position) = 0;
  // The clock of the slot being filled (motor 0); the first two fix the step, a power of two.
  // A non-zero motor switches to direct mode: frames go to that address without accounting.
  virtual void writeClock(int32_t motor, int32_t clock) = 0;
  // Slots the caller may still write before the budget is used: from a status query.
  virtual int32_t slotsNeeded(int32_t motor) = 0;
  // The clock of the last status reply; poll failures are not reported.
  virtual int32_t currentClock(int32_t motor) = 0;
  // Polls the motor's status and returns its free slots.
  virtual int32_t checkStatus(int32_t motor) = 0;
  // The slot budget; set to the buffer size by initialize. Below 3: 19.
  virtual int32_t trajectorySlots() = 0;
  virtual void setTrajectorySlots(int32_t slots) = 0;
  // Always true; setting it is ignored.
  virtual bool buffered() = 0;
  virtual void setBuffered(bool on) = 0;
  // Samples per second of the axes (motor ignored).
  virtual double sampleRate(int32_t motor) = 0;
  // 1, 2, 4 or 8 (else 19), sent to the axes at the next initialize.
  virtual int32_t pidFactor() = 0;
  virtual void setPidFactor(int32_t factor) = 0;
  // Closes the trajectory, positions every axis at its last position and ends host mode.
  virtual void endHostMode() = 0;
  // Starts the buffered trajectory (a path too short to start it by itself); once only.
  virtual void run() = 0;
  // Brings the motors to rest at the end of the buffered trajectory and begins a new one at
  // clock 0.
  virtual void syncMotors() = 0;
};

}  // namespace dri
