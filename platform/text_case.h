// Case-insensitive text handling: Unicode case folding of UTF-8 text, used wherever the system
// matches keys and names without regard to letter case.
#pragma once

#include <string>
#include <string_view>

namespace tavlo {

// The case-folded form of UTF-8 text (full Unicode folding; ASCII takes a fast path).
std::string foldCase(std::string_view text);

// True when both texts are equal without regard to letter case.
bool equalsNoCase(std::string_view a, std::string_view b);

// -1, 0 or 1 comparing the case-folded forms.
int compareNoCase(std::string_view a, std::string_view b);

// Hash and equality for unordered containers keyed by text without regard to case.
struct NoCaseHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const;
};
struct NoCaseEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return equalsNoCase(a, b); }
};

}  // namespace tavlo
