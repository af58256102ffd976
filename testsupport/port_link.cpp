// The private port names of the pseudo-terminals of tests.
#include "testsupport/port_link.h"

#include <unistd.h>

#include <stdexcept>

namespace tavlo::testing {

PortLink::PortLink(const std::string& device) : name_(folder_.file("port")) {
  if (::symlink(device.c_str(), name_.c_str()) != 0)
    throw std::runtime_error("cannot link " + name_ + " to " + device);
}

void PortLink::remove() {
  ::unlink(name_.c_str());
}

}  // namespace tavlo::testing
