// Sealed memory files: memfd_create, the bytes written, seals added.
#include "platform/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace tavlo {

// Fills an anonymous file in memory, then seals and rewinds it, so that whoever gets the
// descriptor reads the bytes from the first one.
FileDescriptor sealedMemoryFile(std::string_view bytes, const char* name) {
  FileDescriptor fd(::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (fd.get() < 0) return fd;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return FileDescriptor();
    done += static_cast<size_t>(n);
  }
  // The seals must follow the loop: once F_SEAL_WRITE or F_SEAL_GROW is set, its writes would
  // fail.
  if (::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0)
    return FileDescriptor();
  if (::lseek(fd.get(), 0, SEEK_SET) != 0) return FileDescriptor();
  return fd;
}

}  // namespace tavlo
