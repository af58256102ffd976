// Ports on a motor-chain emulator's pseudo-terminal that never look at the line before the chain
// has answered: before every look at what has arrived (bytes waiting, a read) and every purge
// they wait, bounded, until the emulator has acted on every byte written through them and its
// answers have reached the port. A link whose protocol reads silence within a few milliseconds as
// "no answer" then sees on a loaded machine what it would see on a real line, without timing luck.
// What an answer is worth stays the link's own: a motor that does not answer still times out.
#pragma once

#include <memory>
#include <string>

#include "platform/serial_port.h"
#include "testsupport/motor_chain_emulator.h"

namespace tavlo::testing {

class AnsweredSerialPorts {
 public:
  explicit AnsweredSerialPorts(const MotorChainEmulator& chain);

  // Opens the POSIX port of a name (the emulator's port, or any other) and wraps it; null with
  // the system's error number when refused, as PosixSerialPort::open.
  std::unique_ptr<SerialPort> open(const std::string& portName, int& error);

  struct Counts {
    size_t written = 0;
    // Bytes of the port that were read or purged.
    size_t taken = 0;
  };

 private:
  const MotorChainEmulator& chain_;
  // Shared by every port opened here: the line is one, however often it is opened.
  std::shared_ptr<Counts> counts_;
};

}  // namespace tavlo::testing
