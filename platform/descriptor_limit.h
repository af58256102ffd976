// The process's limit of open descriptors: raised at the start so that clients of the servers
// and the program's own files do not run out of descriptors before the system's limit.
#pragma once

#include <cstdint>

namespace tavlo {

// Raises the soft limit of open descriptors to the hard limit; returns the soft limit now.
uint64_t raiseDescriptorLimit();

// How many more descriptors the process may open before its soft limit: the limit less the
// descriptors open now (0 when they cannot even be counted for want of one; the largest number
// when the system does not list them).
uint64_t freeDescriptors();

}  // namespace tavlo
