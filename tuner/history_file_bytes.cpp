// Whole reads of history files: regular files within the cap.
#include "tuner/history_file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_descriptor.h"

namespace tuner {
namespace {

// Turns a path or an open descriptor into the whole content of a regular file, or into a reason
// why not. The path overload opens the file and passes the descriptor to the other one, which
// checks kind and size before it allocates, then reads. Failures leave through unreadable or
// damaged, which differ only in the flag the caller gets.
std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device";
  if (S_ISFIFO(mode)) return "it is a FIFO";
  if (S_ISSOCK(mode)) return "it is a socket";
  return "it is not a regular file";
}

FileBytes unreadable(std::string fault) {
  return {std::nullopt, std::move(fault), false};
}

FileBytes damaged(std::string fault) {
  return {std::nullopt, std::move(fault), true};
}

// Whole units of 1048576 bytes, rounded down: 268435457 bytes give "256 MB".
std::string megabytes(int64_t bytes) {
  return std::to_string(bytes >> 20) + " MB";
}

}  // namespace

std::string openFault(int error) {
  if (error == EISDIR) return "it is a folder";
  return std::string("it cannot be opened (") + std::strerror(error) + ")";
}

FileBytes readHistoryFileBytes(int fd, int64_t cap) {
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    return unreadable(std::string("its kind cannot be told (") + std::strerror(errno) + ")");
  if (!S_ISREG(info.st_mode)) return damaged(kindOf(info.st_mode));
  if (info.st_size > cap)
    return damaged("it holds " + megabytes(info.st_size) + ", more than the " + megabytes(cap) +
                   " a history file may hold");
  // At most the size found: a file that grows meanwhile is read as it was.
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    // The explicit offset makes the read start at byte 0 wherever the descriptor's own position
    // stands, and leaves that position alone.
    const ssize_t n =
        ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(std::string("reading it failed (") + std::strerror(errno) + ")");
    // The file became shorter after fstat; the resize below then cuts off the zeros that were
    // never overwritten.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return {std::move(bytes), {}, false};
}

FileBytes readHistoryFileBytes(const std::string& path, int64_t cap) {
  const tavlo::FileDescriptor fd(
      ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  // Opening a folder read-only normally succeeds, so a folder is usually refused by the S_ISREG
  // test instead.
  if (fd.get() < 0)
    return errno == EISDIR ? damaged(openFault(errno)) : unreadable(openFault(errno));
  return readHistoryFileBytes(fd.get(), cap);
}

std::string unreadableFileText(const std::string& path, const std::string& fault) {
  return "The file " + path + " cannot be read: " + fault + ".";
}

}  // namespace tuner
