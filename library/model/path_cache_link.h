// The path model's link to the library's path cache: a changed path drops its cached samples,
// and the path generator asks the cache before it samples.
#pragma once

#include <cstdint>
#include <memory>

namespace korrin {

class PathCache;

// The library's path cache (the start routine's), or null when no library runs.
std::shared_ptr<PathCache> libraryPathCache();

// Drops the samples cached for this path key in the current coordinate system; nothing while the
// library has no path cache, and nothing for key 0, which is never cached.
void dropCachedPathSamples(int32_t pathKey);

}  // namespace korrin
