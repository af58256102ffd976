// The coordinate systems of the library and the transform codes that select source and target
// arrays of a point; the current system is the one of the library's shared Coordinates object.
#pragma once

#include <cstdint>

namespace korrin {

enum COORDINATE_SYSTEM : int16_t {
  WORLD_SYSTEM = 0,
  USER_SYSTEM = 1,
  TMP_SYSTEM = 1,
  TRANSFORM_FROM_WORLD_TO_EFFECTIVE = 0,
  TRANSFORM_FROM_EFFECTIVE_TO_EFFECTIVE = 1,
  TRANSFORM_FROM_WORLD_TO_WORLD = 2,
  TRANSFORM_FROM_EFFECTIVE_TO_WORLD = 3,
  TRANSFORM_FROM_EFFECTIVE_TO_TMP = 4,
  TRANSFORM_FROM_TMP_TO_EFFECTIVE = 5,
};

// The system of the library's shared Coordinates object, read afresh at every call; the world
// system while no shared object exists.
int16_t currentCoordinateSystem();

}  // namespace korrin
