// IDRIPath: the path interface of the engine host. Callers set the profile (start clock, time
// step, speeds, acceleration, start point, arc plane) and then generate a distance, line or arc
// path as timed points. Every failure is a tavlo::AutomationError whose help context carries the
// engine code (19 invalid data, 31 out of memory, 1 unexpected).
#pragma once

#include <cstdint>
#include <span>

#include "engine/data_pairs.h"
#include "engine/path_generator.h"

namespace dri {

class IDRIPath {
 public:
  virtual ~IDRIPath() = default;

  // Requested end speed; used only when slowToEndSpeed is true. Must be >= 0.
  virtual double endSpeed() = 0;
  virtual void setEndSpeed(double speed) = 0;
  // Acceleration limit. Must be >= 0.
  virtual double acceleration() = 0;
  virtual void setAcceleration(double acceleration) = 0;
  // Coordinate axis (1..6) of the start point of lines and arcs.
  virtual double startPoint(int32_t axis) = 0;
  virtual void setStartPoint(int32_t axis, double value) = 0;
  // Clock of the first point; after a generation the clock after the last point.
  virtual int32_t startClock() = 0;
  virtual void setStartClock(int32_t clock) = 0;
  // true: paths end at endSpeed; false: at the maximum speed (at most what the length allows).
  virtual bool slowToEndSpeed() = 0;
  virtual void setSlowToEndSpeed(bool slow) = 0;
  // Sets the time step to aveTimeDelta (>= 0); the other arguments are not used.
  virtual void setupTimeDelta(int32_t aveTimeDelta, int32_t minTimeDelta, int32_t allowedCount,
                              int32_t precedeCount) = 0;
  // Distance, line and arc paths without their first point (it repeats the previous path's end).
  virtual DataPairs generatePath(double maxSpeed, double totalLength) = 0;
  virtual DataPairs generateLinePath(double maxSpeed, std::span<const double> endpoint) = 0;
  virtual DataPairs generateArcPath(double maxSpeed, std::span<const double> endpoint,
                                    std::span<const double> center,
                                    enum_arcdirection arcDirection) = 0;
  // Speed at the first point; after a generation the speed at the last point. Must be >= 0.
  virtual double startSpeed() = 0;
  virtual void setStartSpeed(double speed) = 0;
  // Step between points in clock units; must be >= 0, and > 0 when a path is generated.
  virtual int32_t timeDelta() = 0;
  virtual void setTimeDelta(int32_t step) = 0;
  // Plane of arcs: 0, 1 or 2.
  virtual int32_t plane() = 0;
  virtual void setPlane(int32_t plane) = 0;
  // Distance, line and arc paths with all their points.
  virtual DataPairs createPath(double maxSpeed, double totalLength) = 0;
  virtual DataPairs createLinePath(double maxSpeed, std::span<const double> endpoint) = 0;
  virtual DataPairs createArcPath(double maxSpeed, std::span<const double> endpoint,
                                  std::span<const double> center,
                                  enum_arcdirection arcDirection) = 0;
};

}  // namespace dri
