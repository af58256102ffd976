// termios2 and BOTHER behind two small functions.
#include "platform/posix_serial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tavlo {

bool setArbitraryLineRate(int fd, int32_t rate) {
  if (rate <= 0) return false;
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return false;
  // The input rate follows the output rate: both rate fields hold the number itself.
  t.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = static_cast<speed_t>(rate);
  t.c_ospeed = static_cast<speed_t>(rate);
  return ::ioctl(fd, TCSETS2, &t) == 0;
}

std::optional<int32_t> lineOutputRate(int fd) {
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
  return static_cast<int32_t>(t.c_ospeed);
}

}  // namespace tavlo
