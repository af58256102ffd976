// What the two coordinated-motion drivers share in a run: the chain-order check of the Tamble
// actuators, the sample that raises the motion event, the samples' positions taken once before
// anything moves, the pause and stop requests, the yield to the thread's events and the
// developer's log lines of the samples.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "platform/automation_error.h"

namespace korrin {

class LinearSlides;
class NodePath;
struct LibraryFlags;

namespace coordinated_run {

// True when no other motor follows a Tamble actuator on the chain (also for an empty chain).
bool tambleMotorsAtEnd(const LinearSlides& slides);

// The sample whose turn raises the motion event: percentage / 100 x count rounded half to even;
// 0 or a sample beyond the count raises none. A value outside 32 bits fails with overflow (6).
int32_t eventSample(double percentage, int32_t count);

// The positions of every sample on the coordinated axes, read once in the coordinate system
// current when the run starts, so a call nested in the run that switches systems changes
// nothing that is sent.
class SamplePositions {
 public:
  SamplePositions(const NodePath& path, int32_t count, int16_t axes);
  int32_t count() const { return count_; }
  int16_t axes() const { return axes_; }
  // Sample 1..count, axis 1..axes.
  int32_t at(int32_t sample, int16_t axis) const {
    return values_[static_cast<size_t>(sample - 1) * static_cast<size_t>(axes_) +
                   static_cast<size_t>(axis - 1)];
  }

 private:
  int32_t count_;
  int16_t axes_;
  std::vector<int32_t> values_;
};

// One pass of the thread's events: stop and pause requests are taken here.
void yieldToEvents();
// Whether the runs are paused (the library's pause flag; no flags: never).
bool paused(const LibraryFlags* flags);
// Before a run's first sample: waits in steps of 0.1 s on the timed wait while the runs are
// paused; a stop requested meanwhile ends the run.
void waitWhilePaused(const LibraryFlags* flags);
// Whether a stop was requested (the library's motion-stop flag); takes it (clears the flag).
bool takeStopRequest();
// Clears a stop requested before the run.
void clearStopRequest();
// The failure of a run that a stop ended: "Motion stopped".
[[noreturn]] void throwMotionStopped();
// Any failure of a run as MOTION_INTERRUPTED (8), "RunPath Error->" and its description.
tavlo::AutomationError runPathError(const std::exception& failure);

// The developer's log: whether it is on, and one line of it.
bool developerLog();
void logDeveloper(const std::string& line);
// The developer's lines of a sample: one axis's position, and the clock of sample 1 or 2.
void logPositionWritten(int16_t axis, int32_t value);
void logClockWritten(int32_t sample, int32_t clock);

}  // namespace coordinated_run
}  // namespace korrin
