// The path generator: turns a bare distance, a straight line or a circular arc (optionally rising
// as a helix) into points spaced by one fixed time step along a planned speed profile. Its
// settings persist between calls, and every generation moves the start speed, the start clock
// and (lines, arcs) the start point on to the end of the path just made. Failures throw
// CDRIException with code 19 (invalid data) or 31 (out of memory).
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "engine/data_pairs.h"
#include "engine/speed_profile.h"

namespace dri {

// The direction of an arc; any value other than dri_clockwise runs counterclockwise.
enum enum_arcdirection : int32_t { dri_counterclockwise = 0, dri_clockwise = 1 };

class PathGenerator {
 public:
  static constexpr int32_t kMaxAxes = 6;
  static constexpr int32_t kMaxArcAxes = 3;
  // The most points one generation makes; a longer path is refused as invalid data.
  static constexpr int64_t kMaxPoints = 10'000'000;

  enum class PathKind { Distance, Line, ArcClockwise, ArcCounterclockwise };

  // Settings. A speed or acceleration that is not >= 0 (negative or not a number) is refused.
  double startSpeed() const { return startSpeed_; }
  void setStartSpeed(double speed);
  double endSpeed() const { return endSpeed_; }
  void setEndSpeed(double speed);
  double acceleration() const { return acceleration_; }
  void setAcceleration(double acceleration);
  bool slowToEndSpeed() const { return slowToEndSpeed_; }
  void setSlowToEndSpeed(bool slow) { slowToEndSpeed_ = slow; }
  // Stored as given; a negative clock is refused when a path is generated.
  int32_t startClock() const { return startClock_; }
  void setStartClock(int32_t clock) { startClock_ = clock; }
  // Coordinate axis (1..6) of the start point of lines and arcs.
  double startPoint(int32_t axis) const;
  void setStartPoint(int32_t axis, double value);
  // The step between points; 0 is stored but refused when a path is generated.
  int32_t timeDelta() const { return timeDelta_; }
  void setTimeDelta(int32_t step);
  // Takes the average step as the time step; the other three are accepted and not used.
  void setupTimeDelta(int32_t aveTimeDelta, int32_t minTimeDelta, int32_t allowedCount,
                      int32_t precedeCount);
  // Plane of arcs: 0 = axes 1 and 2 (helix along 3), 1 = axes 1 and 3 (helix along 2),
  // 2 = axes 2 and 3 (helix along 1).
  int32_t plane() const { return plane_; }
  void setPlane(int32_t plane);

  // Generation. The Create members return every point; the Generate members leave out the first
  // one, whose position repeats the end of the previous path.
  DataPairs createPath(double maxSpeed, double totalLength);
  DataPairs generatePath(double maxSpeed, double totalLength);
  DataPairs createLinePath(double maxSpeed, std::span<const double> endpoint);
  DataPairs generateLinePath(double maxSpeed, std::span<const double> endpoint);
  DataPairs createArcPath(double maxSpeed, std::span<const double> endpoint,
                          std::span<const double> center, enum_arcdirection direction);
  DataPairs generateArcPath(double maxSpeed, std::span<const double> endpoint,
                            std::span<const double> center, enum_arcdirection direction);

  // What the last generation planned.
  const SpeedProfile& profile() const { return profile_; }
  double length() const { return length_; }
  PathKind pathKind() const { return kind_; }
  double radius() const { return radius_; }
  double startAngle() const { return startAngle_; }

 private:
  using Coordinates = std::array<double, kMaxAxes>;
  enum class FirstPoint { Include, Omit };

  DataPairs distancePath(double maxSpeed, double totalLength, FirstPoint first);
  DataPairs linePath(double maxSpeed, std::span<const double> endpoint, FirstPoint first);
  DataPairs arcPath(double maxSpeed, std::span<const double> endpoint,
                    std::span<const double> center, enum_arcdirection direction, FirstPoint first);

  void takeEndpoint(std::span<const double> endpoint);
  void computeLineLength();
  void computeArcGeometry();
  void checkProfileInputs() const;
  // Plans the profile and returns the number of points it samples into.
  int32_t planProfile();
  DataPairs samplePoints(int32_t pointCount, FirstPoint first);
  template <class Place>
  double sampleInto(DataPairs& out, int32_t pointCount, FirstPoint first, Place place) const;

  // Settings.
  double startSpeed_ = 0;
  int32_t startClock_ = 0;
  double acceleration_ = 0;
  double endSpeed_ = 0;
  bool slowToEndSpeed_ = true;
  Coordinates startPoint_{};
  int32_t timeDelta_ = 0;
  int32_t plane_ = 0;

  // Taken from the last generating call.
  double maxSpeed_ = 0;
  Coordinates endPoint_{};
  Coordinates center_{};
  int32_t axisCount_ = 0;
  PathKind kind_ = PathKind::Distance;

  // Planned by the last generation.
  double length_ = 0;
  double radius_ = 0;
  double startAngle_ = 0;
  double rise_ = 0;
  SpeedProfile profile_;
};

}  // namespace dri
