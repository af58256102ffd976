// Bounded whole-file reads of regular files.
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_descriptor.h"

namespace tavlo {
namespace {

// Whether what a stat found may be read, and how it is refused when not.
bool acceptable(const struct stat& info, uint64_t limit, WholeFileRead& read) {
  if (!S_ISREG(info.st_mode)) {
    read.problem = WholeFileProblem::NotARegularFile;
    return false;
  }
  if (static_cast<uint64_t>(info.st_size) > limit) {
    read.problem = WholeFileProblem::OverLimit;
    return false;
  }
  return true;
}

WholeFileRead systemFailure(int error) {
  WholeFileRead read;
  read.problem = WholeFileProblem::System;
  read.error = error;
  return read;
}

}  // namespace

WholeFileRead checkRegularFile(const std::string& path, uint64_t limit) {
  WholeFileRead read;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return systemFailure(errno);
  acceptable(info, limit, read);
  return read;
}

WholeFileRead readRegularFile(const std::string& path, uint64_t limit) {
  // Looked at before it is opened: opening a device can act on it, opening a pipe waits for a
  // writer.
  WholeFileRead read = checkRegularFile(path, limit);
  if (!read.ok()) return read;
  struct stat info {};
  // Non-blocking, so that a pipe put in the file's place meanwhile cannot hold the open.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return systemFailure(errno);
  if (::fstat(fd.get(), &info) != 0) return systemFailure(errno);
  if (!acceptable(info, limit, read)) return read;

  read.bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    // One byte past the limit is enough to know the file has grown beyond it.
    const uint64_t room = limit - std::min<uint64_t>(limit, read.bytes.size()) + 1;
    const ssize_t n =
        ::read(fd.get(), buffer, static_cast<size_t>(std::min<uint64_t>(sizeof buffer, room)));
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemFailure(errno);
    }
    read.bytes.append(buffer, static_cast<size_t>(n));
    if (read.bytes.size() > limit) {
      read.bytes = {};
      read.problem = WholeFileProblem::OverLimit;
      return read;
    }
  }
  return read;
}

std::string sizeText(uint64_t bytes) {
  // Whole numbers only: a tenth is worked out, not formatted, so no locale enters the text.
  const auto scaled = [bytes](uint64_t unit, const char* name) {
    uint64_t whole = bytes / unit;
    uint64_t tenth = (bytes % unit * 10 + unit / 2) / unit;
    if (tenth == 10) {
      ++whole;
      tenth = 0;
    }
    return std::to_string(whole) + (tenth ? "." + std::to_string(tenth) : "") + " " + name;
  };
  if (bytes >= (uint64_t{1} << 30)) return scaled(uint64_t{1} << 30, "GiB");
  if (bytes >= (uint64_t{1} << 20)) return scaled(uint64_t{1} << 20, "MiB");
  if (bytes >= (uint64_t{1} << 10)) return scaled(uint64_t{1} << 10, "KiB");
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

std::string refusalText(const std::string& path, const WholeFileRead& read, uint64_t limit,
                        const std::string& limitName) {
  switch (read.problem) {
    case WholeFileProblem::NotARegularFile:
      return "The file " + path + " is no regular file (it is a folder, a device or a pipe)";
    case WholeFileProblem::OverLimit:
      return "The file " + path + " is larger than " + sizeText(limit) +
             ", the most that is read of such a file" +
             (limitName.empty() ? std::string() : " (" + limitName + ")");
    case WholeFileProblem::None:
    case WholeFileProblem::System:
      return {};
  }
  return {};
}

}  // namespace tavlo
