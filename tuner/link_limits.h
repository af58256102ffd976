// The time limits of the tuner's serial link, in milliseconds. The defaults are the link's own;
// tests shorten them where they are not under test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tuner {

struct LinkLimits {
  // One byte of a reply line, and each wait for bytes while a run samples.
  int64_t byteMs = 3000;
  // The transmit queue to become empty.
  int64_t transmitMs = 3000;
  // The echo of a byte (WriteByteEcho, and so the probe).
  int64_t echoMs = 50;
  // The silence that ends a drain of the line.
  int64_t drainSilenceMs = 50;
  // The longest a drain, or the reading of one reply line, may last (three times the longest
  // wait above), and the longest reply line: a line that talks on past either fails the command.
  int64_t answerDeadlineMs = 9000;
  size_t maxLineBytes = 256;
  // The port hand-over: how often a busy port is tried, and when the trying gives up.
  int64_t handoverPollMs = 100;
  int64_t handoverGiveUpMs = 3000;
};

}  // namespace tuner
