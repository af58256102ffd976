// The millisecond clock and the waits of the tuner's serial link. Every time limit of the link
// and every time stamp of a tuning run is read from it, and every wait goes through it: the real
// clock reads the monotonic clock and waits in poll on the port (never in a busy loop); tests put
// a clock of their own in its place.
#pragma once

#include <cstdint>

namespace tavlo {
class SerialPort;
}

namespace tuner {

class LinkClock {
 public:
  virtual ~LinkClock() = default;
  // Milliseconds on the monotonic clock.
  virtual int64_t now() = 0;
  // Waits for the time.
  virtual void sleep(int64_t ms) = 0;
  // Waits until the port has bytes to read, at most for the time.
  virtual void waitForInput(tavlo::SerialPort& port, int64_t ms) = 0;
};

class SteadyLinkClock final : public LinkClock {
 public:
  int64_t now() override;
  void sleep(int64_t ms) override;
  void waitForInput(tavlo::SerialPort& port, int64_t ms) override;
};

}  // namespace tuner
