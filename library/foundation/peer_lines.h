// Log lines that peers cause (network clients, stray datagrams, a device's data): their text is
// escaped so that it cannot forge lines, and repeated lines are folded so that a peer cannot
// flood the log.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korrin {

// Text from a peer made safe for one log line: control characters (C0, DEL, the C1 range and the
// Unicode line and paragraph separators), backslashes and bytes that are no UTF-8 become escapes
// ("\r", "\n", "\t", "\\", else "\x" and two hex digits per byte); everything else stays.
std::string escapedPeerText(std::string_view text);

// A duration as log lines give it: "60 s" when it is whole seconds, else "250 ms".
std::string durationText(std::chrono::milliseconds duration);

// Folds repeated lines per kind and peer: the first line of a kind from a peer is logged; later
// ones within the interval that it opened are only counted, and when the interval ends with a
// count, one summary line says how many there were and a new interval opens. An interval that
// ends without lines closes the fold, so the next line is logged again. Only kMaxFolds kinds and
// peers are told apart at a time; lines of further peers fold together as "other peers".
class PeerLineFolding {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr size_t kMaxFolds = 256;

  struct Summary {
    int16_t level;
    std::string text;
  };

  explicit PeerLineFolding(std::chrono::milliseconds interval) : interval_(interval) {}

  std::chrono::milliseconds interval() const { return interval_; }

  // Whether the line is logged now; false: it was counted for a summary. Summaries of intervals
  // that have ended are to be taken first (takeEnded), so that they stay in order.
  bool admit(std::string_view kind, std::string_view peer, int16_t level, Clock::time_point now);
  // The summary lines of the intervals ended by now, oldest first.
  std::vector<Summary> takeEnded(Clock::time_point now);
  // The summary lines of every fold with counted lines, ended or not (the log's end).
  std::vector<Summary> takeAll();
  // When the first interval with counted lines ends; none while nothing is counted.
  std::optional<Clock::time_point> nextSummary() const;

 private:
  struct Fold {
    std::string kind;
    std::string peer;
    int16_t level = 0;
    size_t count = 0;
    Clock::time_point end;
  };
  Summary summaryOf(const Fold& fold) const;

  std::chrono::milliseconds interval_;
  std::map<std::string, Fold> folds_;
};

}  // namespace korrin
