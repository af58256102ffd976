// Files that a careless reader would read without end or without bound, made at a path for tests
// of the program's whole-file reads: a link to /dev/zero, a named pipe with no writer, and a
// sparse file far larger than any limit that takes no room on the disk.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "platform/settings_store.h"

namespace tavlo::testing {

enum class HostileFile { LinkToDevZero, Fifo, Sparse };

inline constexpr uint64_t kSparseHostileFileBytes = uint64_t{3} << 30;  // 3 GiB

inline const char* hostileFileName(HostileFile kind) {
  switch (kind) {
    case HostileFile::LinkToDevZero:
      return "a link to /dev/zero";
    case HostileFile::Fifo:
      return "a named pipe";
    case HostileFile::Sparse:
      return "a sparse 3 GiB file";
  }
  return "";
}

// Makes the file at path (which must not exist yet); false when the system refuses.
inline bool makeHostileFile(const std::string& path, HostileFile kind) {
  switch (kind) {
    case HostileFile::LinkToDevZero:
      return ::symlink("/dev/zero", path.c_str()) == 0;
    case HostileFile::Fifo:
      return ::mkfifo(path.c_str(), 0644) == 0;
    case HostileFile::Sparse: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) return false;
      const bool sized = ::ftruncate(fd, static_cast<off_t>(kSparseHostileFileBytes)) == 0;
      ::close(fd);
      return sized;
    }
  }
  return false;
}

// How the refusal of a file over its limit names the setting of that limit ("ProgramFileMiB",
// "ImportFileMiB" or "TextFileMiB"): by the file and section that the user edits, in the settings
// folders of the test.
inline std::string fileLimitSettingText(const std::string& value) {
  return "the setting " + value +
         " in section [Files] of Marrek/korrin.ini in the user's configuration folder " +
         SettingsStore::folder(SettingsScope::User) + " or the machine's " +
         SettingsStore::folder(SettingsScope::Machine);
}

inline constexpr HostileFile kHostileFiles[] = {HostileFile::LinkToDevZero, HostileFile::Fifo,
                                                HostileFile::Sparse};

}  // namespace tavlo::testing
