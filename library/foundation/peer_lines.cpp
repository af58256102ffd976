// Escaping of peer text and the folding of repeated peer lines.
#include "library/foundation/peer_lines.h"

#include <algorithm>

#include "library/foundation/text_file.h"

namespace korrin {
namespace {

// Keeps peer text and repeated peer lines from spoiling the log. Escaping walks the text by UTF-8
// sequence and replaces what could break or disguise a line. Folding keeps one entry per kind and
// peer in folds_: admit opens or counts, takeEnded reports and renews or erases, and nextSummary
// tells the caller when to come back. Nothing here runs by itself, so the caller must supply the
// time and call takeEnded before admit.
bool isControl(uint32_t codePoint) {
  return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || codePoint == 0x2028 ||
         codePoint == 0x2029;
}

void appendHexEscape(std::string& out, unsigned char byte) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

std::string durationText(std::chrono::milliseconds duration) {
  if (duration.count() % 1000 == 0) return std::to_string(duration.count() / 1000) + " s";
  return std::to_string(duration.count()) + " ms";
}

std::string escapedPeerText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t codePoint = 0;
    const size_t length = utf8SequenceAt(text, i, codePoint);
    // The backslash is escaped too, so that a peer that sends the two characters "\n" cannot be
    // confused with one that sent a line break.
    if (length != 0 && !isControl(codePoint) && codePoint != '\\') {
      out.append(text, i, length);
      i += length;
      continue;
    }
    // A byte that starts no character is sent to the default branch, whatever codePoint holds.
    // U+0085 also ends there and becomes "\xc2\x85", one escape per byte.
    switch (length == 0 ? 0xFFFFFFFF : codePoint) {
      case '\r':
        out += "\\r";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        // Each byte of the character, or the one byte that starts no character.
        for (size_t k = 0; k < std::max<size_t>(length, 1); ++k)
          appendHexEscape(out, static_cast<unsigned char>(text[i + k]));
    }
    // Moves on by at least one byte, or an invalid byte would hold the loop forever.
    i += std::max<size_t>(length, 1);
  }
  return out;
}

bool PeerLineFolding::admit(std::string_view kind, std::string_view peer, int16_t level,
                            Clock::time_point now) {
  // The zero byte keeps the two parts apart: "ab" with "c" and "a" with "bc" get different keys.
  std::string key = std::string(kind) + '\0' + std::string(peer);
  auto fold = folds_.find(key);
  // A full table still finds the peers it knows. A new one shares the entry "other peers" of its
  // kind, so the map can pass kMaxFolds by one entry per kind.
  if (fold == folds_.end() && folds_.size() >= kMaxFolds) {
    peer = "other peers";
    key = std::string(kind) + '\0' + std::string(peer);
    fold = folds_.find(key);
  }
  if (fold == folds_.end()) {
    folds_.emplace(std::move(key),
                   Fold{std::string(kind), std::string(peer), level, 0, now + interval_});
    return true;
  }
  Fold& f = fold->second;
  if (now >= f.end && f.count == 0) {
    // The interval passed without another line: this one opens a new fold.
    f.level = level;
    f.end = now + interval_;
    return true;
  }
  ++f.count;
  // The summary takes the highest level seen, so an Error (3) among Info lines (1) is not reported
  // as Info.
  f.level = std::max(f.level, level);
  return false;
}

PeerLineFolding::Summary PeerLineFolding::summaryOf(const Fold& fold) const {
  return {fold.level, std::to_string(fold.count) + " more " + fold.kind + " from " + fold.peer +
                          " in the last " + durationText(interval_) + " (not logged one by one)"};
}

std::vector<PeerLineFolding::Summary> PeerLineFolding::takeEnded(Clock::time_point now) {
  std::vector<std::pair<Clock::time_point, Summary>> ended;
  for (auto fold = folds_.begin(); fold != folds_.end();) {
    Fold& f = fold->second;
    if (now < f.end) {
      ++fold;
    } else if (f.count == 0) {
      fold = folds_.erase(fold);
    } else {
      ended.emplace_back(f.end, summaryOf(f));
      f.count = 0;
      // Counted from now, not from the old end, so a late call gives one summary, not several.
      // With 60 s, a line at 0 is logged, lines at 20 and 40 are counted, and the call at 60
      // reports "2 more" and runs on to 120.
      f.end = now + interval_;
      ++fold;
    }
  }
  // The map is ordered by key; sorting by end puts the summaries in order of time, and equal ends
  // keep the key order.
  std::stable_sort(ended.begin(), ended.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Summary> summaries;
  for (auto& [end, summary] : ended)
    summaries.push_back(std::move(summary));
  return summaries;
}

std::vector<PeerLineFolding::Summary> PeerLineFolding::takeAll() {
  std::vector<Summary> summaries;
  for (auto& [key, fold] : folds_)
    if (fold.count > 0) summaries.push_back(summaryOf(fold));
  folds_.clear();
  return summaries;
}

std::optional<PeerLineFolding::Clock::time_point> PeerLineFolding::nextSummary() const {
  std::optional<Clock::time_point> next;
  // Folds without counted lines need no wake-up; they stay until the next takeEnded clears them.
  for (const auto& [key, fold] : folds_)
    if (fold.count > 0 && (!next || fold.end < *next)) next = fold.end;
  return next;
}

}  // namespace korrin
