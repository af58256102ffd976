// The Like operator's patterns, compiled once and matched against many texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

// A Like pattern: "?" any one character, "*" any run, "#" one digit, "[list]" one character of
// the list (ranges "a-z"), "[!list]" one character not in the list. Characters are Unicode code
// points of UTF-8 text; bytes that start no valid sequence stand for themselves. A malformed
// pattern fails with invalid pattern string (93) when it is compiled. A caller that matches one
// pattern against many texts holds one of these; `like` keeps the last patterns of its thread.
class LikePattern {
 public:
  // With `ignoreCase`, the pattern and every text are compared in their case-folded forms.
  explicit LikePattern(std::string_view pattern, bool ignoreCase = false);

  bool matches(std::string_view text) const;

 private:
  struct Item {
    enum Kind : uint8_t { Literal, AnyOne, AnyRun, Digit, Set };
    Kind kind;
    bool negated = false;
    char32_t literal = 0;
    // The set's ranges: ranges_[firstRange, firstRange + rangeCount).
    uint32_t firstRange = 0;
    uint32_t rangeCount = 0;
  };
  struct Range {
    char32_t low;
    char32_t high;
  };

  void compile(std::string_view pattern);
  bool matchesItem(const Item& item, char32_t c) const;
  template <bool kLowerAscii>
  bool matchesFolded(std::string_view text) const;

  std::vector<Item> items_;
  std::vector<Range> ranges_;
  // The pattern's leading ASCII literals, compared as bytes before the items that follow them.
  std::string literalPrefix_;
  bool ignoreCase_;
};

}  // namespace tavlo
