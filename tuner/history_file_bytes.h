// Whole reads of history files. Only a regular file is read (after following a link: the opened
// descriptor is what counts), and none larger than the cap; a device, a FIFO or a folder is
// never read, so a history file named for /dev/zero or a sparse file of gigabytes is refused
// before any of it is held in memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tuner {

// The largest history file read: far above a history of thousands of runs of 1000 samples each.
inline constexpr int64_t kMaxHistoryFileBytes = int64_t{256} << 20;

// The bytes of a file, or why there are none.
struct FileBytes {
  std::optional<std::string> bytes;
  // The fault, a clause for "The file NAME cannot be read: FAULT." ("it is a device").
  std::string fault;
  // True when the fault is the file's own (no regular file, too large), false when it could
  // not be read now (missing, no permission, a failing disk).
  bool damaged = false;
};

// The content of an open file, read from its start.
FileBytes readHistoryFileBytes(int fd, int64_t cap = kMaxHistoryFileBytes);
// The content of the named file, opened for reading without waiting (a FIFO) and without
// becoming the program's terminal (a terminal device).
FileBytes readHistoryFileBytes(const std::string& path, int64_t cap = kMaxHistoryFileBytes);

// Why a file did not open, from the system's error number ("it is a folder").
std::string openFault(int error);
// "The file NAME cannot be read: FAULT."
std::string unreadableFileText(const std::string& path, const std::string& fault);

}  // namespace tuner
