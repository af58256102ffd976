// The path model's link to the library's path cache: a changed path drops its cached samples.
#pragma once

#include <cstdint>

namespace korrin {

// Drops the samples cached for this path key in the current coordinate system; nothing while the
// library has no path cache.
void dropCachedPathSamples(int32_t pathKey);

}  // namespace korrin
