// The bounded reading of reply lines.
#include "app/shell/terminal_reading.h"

#include "library/motorlink/icommunication.h"

namespace tavlo::shell {

// Hands a line over before looking at the clock, so a line already read is not lost to the
// deadline, and even a zero deadline allows one read.
ReadingEnd readReplyLines(korrin::ICommunication& link, std::chrono::milliseconds deadline,
                          const std::function<bool(const std::string& line)>& onLine) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  for (;;) {
    const std::string line = link.ReadResponse();
    if (line.empty()) return ReadingEnd::Silence;
    if (!onLine(line)) return ReadingEnd::Stopped;
    if (std::chrono::steady_clock::now() >= end) return ReadingEnd::Deadline;
  }
}

}  // namespace tavlo::shell
