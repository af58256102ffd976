// Opening a file that grants rights: each folder of the path is opened below the one before
// without following links and checked on its descriptor, then the file itself.
#include "platform/trusted_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

namespace tavlo {

namespace {

// The number is shown as it is, without a look into the user database: 0 gives "root", 1000 gives
// "user 1000".
std::string ownerName(uid_t owner) {
  return owner == 0 ? "root" : "user " + std::to_string(owner);
}

// Why an object of the path cannot be trusted, or nothing.
std::optional<std::string> untrusted(const struct stat& info, const std::string& what,
                                     const TrustRule& rule) {
  if (info.st_uid != rule.owner) {
    return what + " belongs to " + ownerName(info.st_uid) + ", not to " + ownerName(rule.owner);
  }
  // Either write bit is enough to refuse: mode 0755 passes, 0775 does not. The sticky bit makes no
  // difference, so a folder like /tmp with mode 1777 is refused too.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return what + " may be written by users other than " + ownerName(rule.owner);
  return std::nullopt;
}

// The names below `from` that lead to `path`; nullopt when the path does not lie below it or
// holds "." or "..".
std::optional<std::vector<std::string>> namesBelow(const std::string& path,
                                                   const std::string& from) {
  if (path.empty() || path[0] != '/' || from.empty() || from[0] != '/') return std::nullopt;
  std::string base = from;
  // "/etc//" becomes "/etc", while the root folder keeps its single slash and has its own branch
  // below.
  while (base.size() > 1 && base.back() == '/')
    base.pop_back();
  std::string rest;
  if (base == "/") {
    rest = path.substr(1);
  } else if (path.starts_with(base + "/")) {
    rest = path.substr(base.size() + 1);
  } else {
    return std::nullopt;
  }
  std::vector<std::string> names;
  size_t start = 0;
  // Doubled and trailing slashes give empty names, which are dropped. For "a//b" the rounds start
  // at 0, 2 and 3 and find "a", "" and "b"; the next start, 5, is past the size of 4 and ends the
  // loop.
  while (start <= rest.size()) {
    const size_t end = std::min(rest.find('/', start), rest.size());
    const std::string name = rest.substr(start, end - start);
    if (name == "." || name == "..") return std::nullopt;
    if (!name.empty()) names.push_back(name);
    start = end + 1;
  }
  // The path is the start folder itself. Callers may count on at least one name, which open()
  // needs for names->back().
  if (names.empty()) return std::nullopt;
  return names;
}

}  // namespace

TrustedFile::TrustedFile(std::string path, FileDescriptor descriptor, std::string problem,
                         bool missing)
    : path_(std::move(path)),
      descriptor_(std::move(descriptor)),
      problem_(std::move(problem)),
      missing_(missing) {}

TrustedFile TrustedFile::open(const std::string& path, const TrustRule& rule) {
  // trusted() looks at the descriptor alone, so a refusal must carry an empty one along with its
  // reason.
  const auto refuse = [&](std::string problem, bool missing = false) {
    return TrustedFile(path, FileDescriptor(), std::move(problem), missing);
  };
  const std::optional<std::vector<std::string>> names = namesBelow(path, rule.checkedFrom);
  if (!names) return refuse("the file " + path + " does not lie below " + rule.checkedFrom);

  // O_PATH gives a descriptor that serves for fstat and openat without needing read permission on
  // the folder.
  FileDescriptor folder(::open(rule.checkedFrom.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  std::string folderPath = rule.checkedFrom;
  // Each round checks the folder that is open and then opens the next one below it. For "/etc/x/f"
  // checked from "/", the rounds check "/", "/etc" and "/etc/x"; the last one breaks before it
  // would open "f" as a folder.
  for (size_t i = 0;; ++i) {
    struct stat info {};
    if (folder.get() < 0 || ::fstat(folder.get(), &info) != 0)
      return refuse("the folder " + folderPath + " cannot be opened", errno == ENOENT);
    if (auto problem = untrusted(info, "the folder " + folderPath, rule)) return refuse(*problem);

    const std::string& name = (*names)[i];
    folderPath = (folderPath == "/" ? "" : folderPath) + "/" + name;
    if (i + 1 == names->size()) break;
    // Opening relative to the checked descriptor, not by the full path, means that a folder
    // renamed or replaced in the meantime cannot lead the walk elsewhere.
    FileDescriptor next(
        ::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.get() < 0) {
      if (errno == ENOENT) return refuse("the file " + path + " does not exist", true);
      // With O_DIRECTORY and O_NOFOLLOW together, Linux can report a link as ENOTDIR, the same as
      // for a plain file, so one message covers both.
      if (errno == ENOTDIR || errno == ELOOP)
        return refuse("the folder " + folderPath + " is a symbolic link or no folder");
      return refuse("the folder " + folderPath + " cannot be opened");
    }
    folder = std::move(next);
  }

  // No link, and no device or pipe that could hold the open.
  FileDescriptor file(::openat(folder.get(), names->back().c_str(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENOENT) return refuse("the file " + path + " does not exist", true);
    if (errno == ELOOP) return refuse("the file " + path + " is a symbolic link");
    return refuse("the file " + path + " cannot be opened");
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return refuse("the file " + path + " cannot be opened");
  // A folder or a pipe can be opened for reading with these flags, so the type has to be checked
  // after the open.
  if (!S_ISREG(info.st_mode)) return refuse("the file " + path + " is no regular file");
  if (auto problem = untrusted(info, "the file " + path, rule)) return refuse(*problem);
  // The descriptor that was checked is handed on, so contents() reads that very file even if the
  // path has since come to name another.
  return TrustedFile(path, std::move(file), {}, false);
}

std::optional<std::string> TrustedFile::contents() const {
  if (descriptor_.get() < 0) return std::nullopt;
  return readWhole(descriptor_.get());
}

bool TrustedFile::stillAtItsPath() const {
  if (descriptor_.get() < 0) return false;
  struct stat opened {};
  struct stat named {};
  // lstat does not follow a link at the end of the path, so a link put in the file's place counts
  // as a replacement even when it leads to the checked file.
  if (::fstat(descriptor_.get(), &opened) != 0 || ::lstat(path_.c_str(), &named) != 0) return false;
  // Inode numbers are unique only within one file system, hence the device as well. The open
  // descriptor keeps the inode in use, so a new file cannot take over its number meanwhile.
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace tavlo
