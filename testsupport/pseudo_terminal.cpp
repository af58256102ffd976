// The pseudo-terminal pair of the serial tests.
#include "testsupport/pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "platform/event_pump.h"

namespace tavlo::testing {

// Plays the device end of a serial line for a test. The constructor opens the master, keeps a
// slave descriptor of its own and links a private name to the slave device. Sending and receiving
// go through the master, and the receives poll in short slices until a deadline.
int32_t pseudoTerminalLineRate(int master);

PseudoTerminal::PseudoTerminal() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
    throw std::runtime_error("no pseudo-terminal available");
  const std::string device = ::ptsname(master_);
  // Held open because on Linux a read on the master fails with EIO once the last slave descriptor
  // closes; the port's user can then close and reopen it.
  holder_ = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  slave_.emplace(device);
}

PseudoTerminal::~PseudoTerminal() {
  // The name goes first: once the master closes, the kernel may give the device to another.
  if (slave_) slave_->remove();
  closeMaster();
  if (holder_ >= 0) ::close(holder_);
}

bool PseudoTerminal::send(std::string_view bytes) {
  size_t sent = 0;
  // A write may take only some of the bytes; false can therefore follow a partial send.
  while (sent < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

bool PseudoTerminal::send(const std::vector<uint8_t>& bytes) {
  return send(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::vector<uint8_t> PseudoTerminal::receive(size_t n, std::chrono::milliseconds timeout) {
  std::vector<uint8_t> out;
  const auto deadline = MonotonicClock::now() + timeout;
  while (out.size() < n && MonotonicClock::now() < deadline) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    uint8_t buffer[512];
    // The cap leaves bytes beyond n for the next call: with n = 600, a full read of 512 is
    // followed by one of at most 88.
    const ssize_t got = ::read(master_, buffer, std::min(sizeof buffer, n - out.size()));
    if (got > 0) out.insert(out.end(), buffer, buffer + got);
  }
  return out;
}

std::string PseudoTerminal::receiveText(size_t n, std::chrono::milliseconds timeout) {
  const std::vector<uint8_t> bytes = receive(n, timeout);
  return std::string(bytes.begin(), bytes.end());
}

std::string PseudoTerminal::receiveAvailable(std::chrono::milliseconds timeout) {
  std::string out;
  const auto deadline = MonotonicClock::now() + timeout;
  // Arriving data does not end the wait, so a call lasts the whole timeout.
  while (MonotonicClock::now() < deadline) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, 10) <= 0) continue;
    char buffer[512];
    const ssize_t got = ::read(master_, buffer, sizeof buffer);
    if (got > 0) out.append(buffer, static_cast<size_t>(got));
  }
  return out;
}

termios PseudoTerminal::attributes() const {
  termios t{};
  ::tcgetattr(master_, &t);
  return t;
}

int32_t PseudoTerminal::lineRate() const {
  return pseudoTerminalLineRate(master_);
}

void PseudoTerminal::closeMaster() {
  if (master_ >= 0) ::close(master_);
  // Keeps a later call, such as the destructor's, from closing a reused descriptor number.
  master_ = -1;
}

}  // namespace tavlo::testing
