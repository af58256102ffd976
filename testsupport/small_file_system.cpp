// The small tmpfs of full-disk tests.
#include "testsupport/small_file_system.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace tavlo::testing {

// Mounts a size-limited tmpfs over folder_ so that tests can run out of space. A failed mount does
// not throw: the reason stays in failure_ and mounted_ stays false. Tests check mounted() before
// fill(), which would otherwise write to the surrounding file system.
SmallFileSystem::SmallFileSystem(size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
  if (::geteuid() != 0) {
    failure_ = "mounting a small file system needs root";
  } else if (::mount("tmpfs", folder_.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     options.c_str()) != 0) {
    failure_ = std::string("a small file system cannot be mounted here: ") + std::strerror(errno);
  } else {
    mounted_ = true;
  }
}

SmallFileSystem::~SmallFileSystem() {
  // The lazy detach works even while files inside are open, and it comes before folder_ is
  // destroyed.
  if (mounted_) ::umount2(folder_.path().c_str(), MNT_DETACH);
}

void SmallFileSystem::fill() const {
  // O_APPEND makes a repeated fill() continue after the existing filler instead of overwriting it.
  const int fd = ::open(file("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::vector<char> block(4096, 'f');
  // Whole blocks first, then single bytes, until nothing more fits.
  for (size_t size : {block.size(), size_t{1}})
    while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
    }
  ::close(fd);
}

void SmallFileSystem::empty() const {
  ::unlink(file("filler").c_str());
}

}  // namespace tavlo::testing
