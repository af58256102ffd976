// Memory files that hand bytes to a helper process as its input: the child reads exactly the bytes
// that were checked, and nothing can change them meanwhile.
#pragma once

#include <string_view>

#include "platform/file_descriptor.h"

namespace tavlo {

// An anonymous memory file holding the bytes, sealed against writing, growing and shrinking, its
// offset at the start; none (errno says why) when the system has no room for it.
FileDescriptor sealedMemoryFile(std::string_view bytes, const char* name);

}  // namespace tavlo
