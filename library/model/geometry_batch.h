// The per-point arithmetic of the path geometry, many points at a time: the arc points of a turn
// turned back from their plane and rounded to counts, and the distances between consecutive
// points. Each value is the one the point-by-point code computes (the same operations in the same
// order, rounded alike), two points per instruction where the processor has double vectors.
#pragma once

#include <cstddef>
#include <cstdint>

#include "library/model/plane_turn.h"
#include "library/model/point_geometry.h"
#include "library/model/vector_math.h"

namespace korrin::geometry_batch {

// Where the points of a turn come from: point i (from 0) lies at
// (center.x + offsetX[i], center.y + offsetY[i], rise * (firstStep + i) + startZ) in the plane
// frame, which `back` and `pivot` turn back.
struct TurnSource {
  const double* offsetX;
  const double* offsetY;
  Vector3 center;
  double rise;
  int64_t firstStep;
  double startZ;
  PlaneRotation::Cells back;
  Vector3 pivot;
};

// Counts of count points (count even): each axis of pivot + back.turned(q) divided by its ratio
// (not at all when all three are 1) and rounded half to even. False when a value lies outside the
// 32-bit range or is not a number; the counts are then unspecified.
bool turnCounts(const TurnSource& source, size_t count, const AxisPitchRatios& ratios, int32_t* x,
                int32_t* y, int32_t* z);

// distance[i] = the scaled distance from point i - 1 to point i, point -1 being `before`, as
// geometry::distanceBetweenAxes computes it. False when one cannot be computed (a difference beyond
// 32 bits or a sum that is not finite); the distances are then unspecified.
bool consecutiveDistances(const int32_t before[3], const int32_t* x, const int32_t* y,
                          const int32_t* z, size_t count, const AxisPitchRatios& ratios,
                          double* distance);

// The same two, one value at a time: what the vector forms must equal to the last bit, and
// their form where the processor has no double vectors.
bool turnCountsOneByOne(const TurnSource& source, size_t count, const AxisPitchRatios& ratios,
                        int32_t* x, int32_t* y, int32_t* z);
bool consecutiveDistancesOneByOne(const int32_t before[3], const int32_t* x, const int32_t* y,
                                  const int32_t* z, size_t count, const AxisPitchRatios& ratios,
                                  double* distance);

}  // namespace korrin::geometry_batch
