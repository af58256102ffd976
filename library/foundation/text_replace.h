// Replacing every occurrence of a text (a template's placeholder) in one pass over the text, so a
// long text with many occurrences costs time in proportion to its length and the replacements.
#pragma once

#include <string>
#include <string_view>

namespace korrin {

// Replaces every occurrence of placeholder in text by value, left to right, exactly (letter case
// counts), without looking again at what was put in; an empty placeholder changes nothing.
void replaceAll(std::string& text, std::string_view placeholder, std::string_view value);

}  // namespace korrin
