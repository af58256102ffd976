// The slave's rate through termios2, apart from termios.h (the two cannot meet in one unit).
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cstdint>

namespace tavlo::testing {

// Used by PseudoTerminal::lineRate, whose unit includes termios.h.
int32_t pseudoTerminalLineRate(int master) {
  struct termios2 t {};
  if (::ioctl(master, TCGETS2, &t) != 0) return -1;
  return static_cast<int32_t>(t.c_ospeed);
}

}  // namespace tavlo::testing
