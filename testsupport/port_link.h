// A name of its own for the slave side of a test's pseudo-terminal: a symbolic link in a private
// folder. The kernel gives a freed /dev/pts number to the next pseudo-terminal opened on the
// machine, often another test process's; code that outlives its test's terminal and opens the
// port name again (a link reconnecting, a child process) would take that other test's port and
// lock it. Removed before the terminal closes, this name then reaches nothing.
#pragma once

#include <string>

#include "testsupport/temp_folder.h"

namespace tavlo::testing {

class PortLink {
 public:
  // Links a new name to the device; throws std::runtime_error when the link cannot be made.
  explicit PortLink(const std::string& device);

  const std::string& name() const { return name_; }
  // Removes the name (before the terminal it names closes); later calls do nothing.
  void remove();

 private:
  TempFolder folder_;
  std::string name_;
};

}  // namespace tavlo::testing
