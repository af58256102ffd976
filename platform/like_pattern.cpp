// Compiling Like patterns into items and matching them on UTF-8 text without copying it, and the
// per-thread cache of recent patterns behind `like`.
#include "platform/like_pattern.h"

#include <algorithm>
#include <array>
#include <string>

#include "platform/automation_error.h"
#include "platform/text_case.h"
#include "platform/value_rules.h"

namespace tavlo {
namespace {

// The code point that starts at text[i] and its length in bytes. A byte that starts no complete,
// valid sequence stands for itself (length 1).
char32_t codePointAt(std::string_view text, size_t i, size_t& length) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  length = 1;
  if (c < 0x80) return c;
  const size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + extra >= text.size()) return c;  // a stray or truncated sequence
  char32_t cp = c & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char cc = static_cast<unsigned char>(text[i + k]);
    if ((cc & 0xC0) != 0x80) return c;
    cp = (cp << 6) | (cc & 0x3F);
  }
  length = extra + 1;
  return cp;
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char32_t asciiLower(char32_t c) {
  return (c >= U'A' && c <= U'Z') ? c + 32 : c;
}

}  // namespace

LikePattern::LikePattern(std::string_view pattern, bool ignoreCase) : ignoreCase_(ignoreCase) {
  if (ignoreCase) {
    compile(foldCase(pattern));
  } else {
    compile(pattern);
  }
}

void LikePattern::compile(std::string_view pattern) {
  std::u32string cps;
  cps.reserve(pattern.size());
  for (size_t i = 0, length = 0; i < pattern.size(); i += length)
    cps += codePointAt(pattern, i, length);

  for (size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c == U'?') {
      items_.push_back({Item::AnyOne});
    } else if (c == U'*') {
      if (items_.empty() || items_.back().kind != Item::AnyRun) items_.push_back({Item::AnyRun});
    } else if (c == U'#') {
      items_.push_back({Item::Digit});
    } else if (c == U'[') {
      Item set{Item::Set};
      set.firstRange = static_cast<uint32_t>(ranges_.size());
      size_t j = i + 1;
      if (j < cps.size() && cps[j] == U'!') {
        set.negated = true;
        ++j;
      }
      bool closed = false;
      while (j < cps.size()) {
        if (cps[j] == U']') {
          closed = true;
          break;
        }
        const char32_t low = cps[j];
        char32_t high = low;
        if (j + 2 < cps.size() && cps[j + 1] == U'-' && cps[j + 2] != U']') {
          high = cps[j + 2];
          if (high < low) throw AutomationError(ErrorNumber::InvalidPatternString);
          j += 2;
        }
        ranges_.push_back({low, high});
        ++j;
      }
      if (!closed) throw AutomationError(ErrorNumber::InvalidPatternString);
      i = j;
      set.rangeCount = static_cast<uint32_t>(ranges_.size()) - set.firstRange;
      // "[]" matches the empty string: it consumes nothing.
      if (set.rangeCount > 0 || set.negated) items_.push_back(set);
    } else {
      Item literal{Item::Literal};
      literal.literal = c;
      items_.push_back(literal);
    }
  }
  for (const Item& item : items_) {
    if (item.kind != Item::Literal || item.literal >= 0x80) break;
    literalPrefix_ += static_cast<char>(item.literal);
  }
}

bool LikePattern::matchesItem(const Item& item, char32_t c) const {
  switch (item.kind) {
    case Item::Literal:
      return item.literal == c;
    case Item::AnyOne:
    case Item::AnyRun:
      return true;
    case Item::Digit:
      return c >= U'0' && c <= U'9';
    case Item::Set: {
      const auto first = ranges_.begin() + item.firstRange;
      const bool inSet = std::any_of(first, first + item.rangeCount,
                                     [c](const Range& r) { return c >= r.low && c <= r.high; });
      return inSet != item.negated;
    }
  }
  return false;
}

bool LikePattern::matches(std::string_view text) const {
  if (!ignoreCase_) return matchesFolded<false>(text);
  // ASCII text folds byte by byte as it is read; other text is folded whole first, since its
  // folded form can differ in length (the Kelvin sign folds to "k").
  if (isAscii(text)) return matchesFolded<true>(text);
  return matchesFolded<false>(foldCase(text));
}

template <bool kLowerAscii>
bool LikePattern::matchesFolded(std::string_view text) const {
  // Greedy matching with one backtrack point for the last "*": linear in practice and never
  // exponential.
  const size_t itemCount = items_.size();
  if (text.size() < literalPrefix_.size()) return false;
  for (size_t i = 0; i < literalPrefix_.size(); ++i) {
    char c = text[i];
    if constexpr (kLowerAscii) c = static_cast<char>(asciiLower(static_cast<unsigned char>(c)));
    if (c != literalPrefix_[i]) return false;
  }
  size_t si = literalPrefix_.size(), pi = literalPrefix_.size();
  size_t starItem = std::string_view::npos, starText = 0;
  size_t length = 0;
  while (si < text.size()) {
    if (pi < itemCount && items_[pi].kind == Item::AnyRun) {
      starItem = pi++;
      starText = si;
      continue;
    }
    char32_t c = codePointAt(text, si, length);
    if constexpr (kLowerAscii) c = asciiLower(c);
    if (pi < itemCount && matchesItem(items_[pi], c)) {
      ++pi;
      si += length;
    } else if (starItem != std::string_view::npos) {
      pi = starItem + 1;
      codePointAt(text, starText, length);
      starText += length;
      si = starText;
    } else {
      return false;
    }
  }
  while (pi < itemCount && items_[pi].kind == Item::AnyRun)
    ++pi;
  return pi == itemCount;
}

bool like(std::string_view text, std::string_view pattern, bool ignoreCase) {
  // The last patterns used on this thread, compiled: a program or a command interpreter matches
  // a handful of patterns over and over. Replaced in turn when a new pattern comes.
  struct Cached {
    std::string text;
    bool ignoreCase = false;
    LikePattern compiled{std::string_view{}};
  };
  thread_local std::array<Cached, 16> cache;
  thread_local size_t used = 0;
  thread_local size_t next = 0;
  for (size_t i = 0; i < used; ++i) {
    const Cached& entry = cache[i];
    if (entry.ignoreCase == ignoreCase && entry.text == pattern)
      return entry.compiled.matches(text);
  }
  LikePattern compiled(pattern, ignoreCase);  // a malformed pattern throws before it is kept
  Cached& slot = cache[next];
  used = std::max(used, next + 1);
  next = (next + 1) % cache.size();
  slot.text.assign(pattern);
  slot.ignoreCase = ignoreCase;
  slot.compiled = std::move(compiled);
  return slot.compiled.matches(text);
}

}  // namespace tavlo
