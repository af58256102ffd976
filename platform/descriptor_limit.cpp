// Raising the soft limit of open descriptors, and counting the free ones.
#include "platform/descriptor_limit.h"

#include <dirent.h>
#include <sys/resource.h>

#include <cerrno>
#include <limits>

namespace tavlo {

uint64_t raiseDescriptorLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur != limit.rlim_max) {
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return before;
  }
  return limit.rlim_cur;
}

uint64_t freeDescriptors() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return std::numeric_limits<uint64_t>::max();
  DIR* folder = ::opendir("/proc/self/fd");
  // Without a descriptor for the listing none is free; without the listing nothing is known.
  if (!folder) return errno == EMFILE || errno == ENFILE ? 0 : std::numeric_limits<uint64_t>::max();
  uint64_t open = 0;
  while (const dirent* entry = ::readdir(folder))
    open += entry->d_name[0] != '.';
  ::closedir(folder);
  // The listing's own descriptor is counted, and free again now.
  open = open > 0 ? open - 1 : 0;
  return open < limit.rlim_cur ? limit.rlim_cur - open : 0;
}

}  // namespace tavlo
