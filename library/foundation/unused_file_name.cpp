// The first free numbered name.
#include "library/foundation/unused_file_name.h"

#include <sys/stat.h>

namespace korrin {

std::string unusedFileName(const std::string& stem, const std::string& extension) {
  std::string name = stem + extension;
  struct stat info {};
  // With a.txt and a_2.txt present the result is a_3.txt; lstat looks at a link itself, so a
  // dangling one counts as taken.
  for (int n = 2; ::lstat(name.c_str(), &info) == 0; ++n)
    name = stem + "_" + std::to_string(n) + extension;
  return name;
}

}  // namespace korrin
