// A pseudo-terminal pair for serial-port tests: the code under test opens the slave side by its
// device name (or as "COMn" mapped to it), the test talks on the master side and reads back the
// line settings the slave holds.
#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/port_link.h"

namespace tavlo::testing {

class PseudoTerminal {
 public:
  // Opens the pair; throws std::runtime_error when the system has no pseudo-terminal to give.
  PseudoTerminal();
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // The slave side's name: one of this pair's own, gone once the pair is.
  const std::string& slaveName() const { return slave_->name(); }
  int masterHandle() const { return master_; }

  // Writes the bytes to the line (the slave reads them); false when not all went out.
  bool send(std::string_view bytes);
  bool send(const std::vector<uint8_t>& bytes);
  // Reads from the line until n bytes have come or the time-out has passed.
  std::vector<uint8_t> receive(size_t n,
                               std::chrono::milliseconds timeout = std::chrono::seconds(5));
  std::string receiveText(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // What has come within the time-out, however much that is.
  std::string receiveAvailable(std::chrono::milliseconds timeout);

  // The slave's line settings as the master reads them.
  termios attributes() const;
  // The slave's output rate in bits per second, rates off the standard list included.
  int32_t lineRate() const;

  // Hangs the line up (the slave then reads an error).
  void closeMaster();

 private:
  int master_ = -1;
  // Keeping a slave descriptor open keeps the line up between the openings under test.
  int holder_ = -1;
  std::optional<PortLink> slave_;
};

}  // namespace tavlo::testing
