// Which HEI library the EBC control uses: the file that an administrator names in the
// machine-wide settings, else the simulated HEI library that lies beside the control's own
// library file.
#pragma once

#include <memory>
#include <string>

#include "ebcio/hei_library.h"

namespace vrel {

// The machine-wide key whose values "Library" (the HEI library file) and "DeviceFile" (the
// simulated network) an administrator sets.
inline constexpr const char* kHeiSettingsKey = "SOFTWARE\\Tavlo\\HEI";

// The simulated HEI library file beside this library's own file.
std::string simulatedHeiLibraryFile();

// Loads the configured library, or the simulated one when none is configured (with a WARNING
// line in the motion library's log naming the device file it serves). A configured library
// that cannot be loaded is an error naming it (logged at Error); the simulation never stands
// in for it.
std::unique_ptr<HeiLibrary> loadHeiLibrary();

}  // namespace vrel
