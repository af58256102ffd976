// The process's limit of open descriptors: raised at the start so that clients of the servers
// and the program's own files do not run out of descriptors before the system's limit.
#pragma once

#include <cstdint>

namespace tavlo {

// Raises the soft limit of open descriptors to the hard limit; returns the soft limit now.
uint64_t raiseDescriptorLimit();

}  // namespace tavlo
