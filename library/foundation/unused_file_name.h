// Names for copies and turned-over files that never replace an older file of the same name.
#pragma once

#include <string>

namespace korrin {

// The first of stem + extension, stem + "_2" + extension, stem + "_3" + extension ... that names
// nothing yet (not even a link that leads nowhere).
std::string unusedFileName(const std::string& stem, const std::string& extension = "");

}  // namespace korrin
