// Whole-file writes that keep the old file when they fail (a full disk, a lost device, a
// crash): a replacement goes through a new file in the same folder that is synced and renamed
// over the target; an append that fails is cut back to the old length.
#pragma once

#include <string>
#include <string_view>

namespace tavlo {

// Replaces the content of the file at path with bytes, creating the file when it is missing.
// The bytes go to a new file in the same folder, which is synced and then renamed over the
// target, so the target holds either all of its old bytes or all of the new ones. A replaced
// file keeps its permission bits (and its owner and group where the process may set them); a
// symbolic link keeps its place and the file it names is replaced. A target that exists but is
// no regular file (a device, a pipe) is written in place. Returns 0 or the error number of the
// failure, after which no new file is left behind.
int replaceFileContent(const std::string& path, std::string_view bytes);

// The error number that a replacement of the file at path would meet before it writes (its
// folder missing or not writable, the path naming a folder); 0 when none is foreseen. Lets a
// caller refuse before it starts the work whose result it would write.
int replacementError(const std::string& path);

// Appends bytes to the file at path, creating it when missing. A failure cuts the file back to
// its old length (and removes a file that the call created). Returns 0 or the error number.
int appendFileContent(const std::string& path, std::string_view bytes);

}  // namespace tavlo
