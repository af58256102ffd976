// Replacing a file through a synced new file and a rename; appending with a cut back on failure.
#include "platform/file_replacement.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/file_descriptor.h"

namespace tavlo {
namespace {

// Symbolic links followed before the path counts as a loop, as the kernel does.
constexpr int kMaxLinkHops = 40;

int writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int closeChecked(FileDescriptor& fd) {
  return ::close(fd.release()) == 0 ? 0 : errno;
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The path of the file that path names once its symbolic links are followed (the path itself
// when it names no link, also when nothing exists there); empty with error set on a failure.
std::string followLinks(const std::string& path, int& error) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n < 0) {
      error = errno;
      return {};
    }
    target.resize(static_cast<size_t>(n));
    if (!target.starts_with('/')) target = folderOf(current) + "/" + target;
    current = std::move(target);
  }
  error = ELOOP;
  return {};
}

// A new file beside the target, open for writing: readable by its owner only while it replaces
// an existing file (its bits are set before anything is written), else as a new file is made.
FileDescriptor createNewFileBeside(const std::string& target, bool replacing, std::string& name,
                                   int& error) {
  static std::atomic<unsigned> counter{0};
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  // Short enough that the name stays within the file system's limit.
  const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 180);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + "." + base + ".new" + std::to_string(::getpid()) + "_" +
           std::to_string(counter.fetch_add(1));
    FileDescriptor fd(
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replacing ? 0600 : 0644));
    if (fd.get() >= 0) return fd;
    if (errno != EEXIST) {
      error = errno;
      return FileDescriptor();
    }
  }
  error = EEXIST;
  return FileDescriptor();
}

int writeInPlace(const std::string& target, std::string_view bytes) {
  FileDescriptor fd(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (fd.get() < 0) return errno;
  if (const int error = writeAll(fd.get(), bytes)) return error;
  return closeChecked(fd);
}

// The rename reaches the disk with the folder's entry.
void syncFolder(const std::string& target) {
  FileDescriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
}

}  // namespace

int replaceFileContent(const std::string& path, std::string_view bytes) {
  int error = 0;
  const std::string target = followLinks(path, error);
  if (target.empty()) return error ? error : ENOENT;
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    // A device or a pipe cannot be replaced by a file; a folder fails the rename below.
    if (!S_ISDIR(old.st_mode)) return writeInPlace(target, bytes);
  }
  std::string temporary;
  FileDescriptor fd = createNewFileBeside(target, replacing, temporary, error);
  if (fd.get() < 0) return error;
  const auto fail = [&](int failure) {
    fd.reset();
    ::unlink(temporary.c_str());
    return failure;
  };
  if (replacing) {
    // Owner first: a change of owner clears the set-id bits that the mode then sets again. A
    // process that may not give the file away leaves it its own.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
      (void)!::fchown(fd.get(), old.st_uid, old.st_gid);
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(errno);
  }
  if ((error = writeAll(fd.get(), bytes))) return fail(error);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if ((error = closeChecked(fd))) return fail(error);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  syncFolder(target);
  return 0;
}

int replacementError(const std::string& path) {
  int error = 0;
  const std::string target = followLinks(path, error);
  if (target.empty()) return error ? error : ENOENT;
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return EISDIR;
  return ::access(folderOf(target).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
}

int appendFileContent(const std::string& path, std::string_view bytes) {
  bool created = false;
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (fd.get() < 0 && errno == ENOENT) {
    fd.reset(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    created = fd.get() >= 0;
  }
  if (fd.get() < 0) return errno;
  struct stat before {};
  if (::fstat(fd.get(), &before) != 0) return errno;
  int error = writeAll(fd.get(), bytes);
  if (!error) error = closeChecked(fd);
  if (error) {
    // Only a regular file can be cut back; what the call created goes again.
    if (created)
      ::unlink(path.c_str());
    else if (S_ISREG(before.st_mode) && fd.get() >= 0)
      (void)!::ftruncate(fd.get(), before.st_size);
    else if (S_ISREG(before.st_mode))
      (void)!::truncate(path.c_str(), before.st_size);
  }
  return error;
}

}  // namespace tavlo
