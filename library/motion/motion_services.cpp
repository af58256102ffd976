// The motion classes' links to the running library: the shared coordinate system, the slides'
// pitch ratios, the path cache and the log. Without a running library they fall back to the
// world system, ratios of 1 and no log.
#include "library/foundation/library.h"
#include "library/foundation/log.h"
#include "library/motion/coordinate_system.h"
#include "library/motion/coordinates.h"
#include "library/motion/linear_slides.h"
#include "library/motion/motion_log.h"
#include "library/motion/path_cache_link.h"
#include "library/motion/point_geometry.h"

namespace korrin {

int16_t currentCoordinateSystem() {
  const Library* library = Library::running();
  if (!library || !library->coordinates()) return WORLD_SYSTEM;
  return library->coordinates()->system();
}

AxisPitchRatios slidesPitchRatios() {
  const Library* library = Library::running();
  if (!library || !library->linearSlides()) return {};
  const LinearSlides& slides = *library->linearSlides();
  return {slides.getPitchRatio(1), slides.getPitchRatio(2), slides.getPitchRatio(3)};
}

void dropCachedPathSamples(int32_t) {
  // The library keeps no path cache yet: nothing is cached, so nothing is dropped.
}

namespace motion_log {

bool developerEnabled() {
  return doLogMessage(LogLevel::DEVELOPER);
}

void developer(std::string_view text) {
  if (developerEnabled()) logMessage(LogLevel::DEVELOPER, text);
}

void warning(std::string_view text) {
  logMessage(LogLevel::WARNING, text);
}

void error(std::string_view text) {
  logMessage(LogLevel::Error, text);
}

}  // namespace motion_log
}  // namespace korrin
