// Reading the keyword colouring file.
#include "app/editors/syntax_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "library/foundation/file_errors.h"

namespace tavlo::editors {

void loadSyntaxFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw korrin::fileError(errno);
  std::array<char, 4096> buffer{};
  int readError = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    if (n < 0) readError = errno;
    break;
  }
  ::close(fd);
  if (readError != 0) throw korrin::fileError(readError);
}

}  // namespace tavlo::editors
