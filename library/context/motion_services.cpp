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
#include "library/model/node_path.h"
#include "library/model/path_cache.h"
#include "library/model/path_cache_link.h"
#include "library/model/point_geometry.h"
#include "library/model/slides_link.h"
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

double slidesPitchRatio(int16_t axis) {
  const Library* library = Library::running();
  if (!library || !library->linearSlides()) return 1.0;
  return library->linearSlides()->getPitchRatio(axis);
}

int32_t coordinatedAxisCount() {
  const Library* library = Library::running();
  if (!library || !library->linearSlides()) return 0;
  LinearSlides& slides = *library->linearSlides();
  return slides.motors()->count() - slides.getTBPresent();
}

std::optional<int16_t> pathGeneratorTimeDelta() {
  const Library* library = Library::running();
  if (!library || !library->linearSlides() || !library->linearSlides()->getPath())
    return std::nullopt;
  return library->linearSlides()->getPath()->timeDelta();
}

std::shared_ptr<PathCache> libraryPathCache() {
  const Library* library = Library::running();
  return library ? library->pathCache() : nullptr;
}

void dropCachedPathSamples(int32_t pathKey) {
  // Key 0 is never cached: a path being built point by point drops nothing.
  if (pathKey == 0) return;
  if (const std::shared_ptr<PathCache> cache = libraryPathCache()) cache->removeCache(pathKey);
}

const Measurement& libraryMeasurement() {
  if (const Library* library = Library::running(); library && library->measurement())
    return *library->measurement();
  static const Measurement own;
  return own;
}

void bootstrapLibraryDatabase(const std::string& databaseFile, ExternalIOChoice externalIO) {
  Library::current().bootstrapDatabase(databaseFile, externalIO);
}

namespace motion_log {

namespace {
// The quiet scopes open on this thread.
thread_local int quietScopes = 0;
}  // namespace

QuietScope::QuietScope() {
  ++quietScopes;
}

QuietScope::~QuietScope() {
  --quietScopes;
}

bool developerEnabled() {
  return quietScopes == 0 && doLogMessage(LogLevel::DEVELOPER);
}

void developer(std::string_view text) {
  if (developerEnabled()) logMessage(LogLevel::DEVELOPER, text);
}

void warning(std::string_view text) {
  if (quietScopes == 0) logMessage(LogLevel::WARNING, text);
}

void error(std::string_view text) {
  if (quietScopes == 0) logMessage(LogLevel::Error, text);
}

}  // namespace motion_log
}  // namespace korrin
