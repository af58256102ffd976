// How a motor terminal reads what the chain sends: line after line until a read comes back empty
// (the link's read time-out after the last line). A peer that never falls silent (a chattering
// device, noise at a wrong baud rate, a line that never gets its CR) would hold the GUI thread
// for ever that way, so every reading is bounded by a deadline as well.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace korrin {
class ICommunication;
}

namespace tavlo::shell {

// The longest line a motor sends: the link hands longer lines on in pieces of this length, so a
// reply this long is a line that did not end.
inline constexpr size_t kLongestReplyLine = 255;

enum class ReadingEnd {
  // A read came back empty: the peer is silent.
  Silence,
  // The deadline passed while lines kept coming.
  Deadline,
  // The line handler asked to stop.
  Stopped,
};

// Reads reply lines and hands each to onLine (which returns false to stop) until the peer is
// silent or the deadline has passed; a read that has begun ends within the link's own time-out.
ReadingEnd readReplyLines(korrin::ICommunication& link, std::chrono::milliseconds deadline,
                          const std::function<bool(const std::string& line)>& onLine);

}  // namespace tavlo::shell
