// The seams of the point model (model/) and the slides (motion/), answered from the running
// library: the shared coordinate system, the slides' pitch ratios, the path cache, the log, the
// unit conversions and the database bootstrap. Without a running library they fall back to the
// world system, ratios of 1, no log and conversions of their own; the bootstrap fails.
#include "library/context/library.h"
#include "library/foundation/log.h"
#include "library/model/coordinate_system.h"
#include "library/model/coordinates.h"
#include "library/model/measurement.h"
#include "library/model/motion_log.h"
#include "library/model/path_cache_link.h"
#include "library/model/point_geometry.h"
#include "library/motion/linear_slides.h"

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

const Measurement& libraryMeasurement() {
  if (const Library* library = Library::running(); library && library->measurement())
    return *library->measurement();
  static const Measurement own;
  return own;
}

void bootstrapLibraryDatabase(const std::string& databaseFile) {
  Library::current().bootstrapDatabase(databaseFile);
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
