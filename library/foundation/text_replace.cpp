// One-pass replacement of every occurrence of a text.
#include "library/foundation/text_replace.h"

namespace korrin {

void replaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  if (placeholder.empty()) return;
  size_t at = text.find(placeholder);
  if (at == std::string::npos) return;
  // The result is built beside the text: replacing in place would move the rest of the text
  // once for every occurrence.
  std::string result;
  result.reserve(text.size() + (value.size() > placeholder.size() ? text.size() / 4 : 0));
  size_t from = 0;
  for (; at != std::string::npos; at = text.find(placeholder, from)) {
    result.append(text, from, at - from);
    result.append(value);
    from = at + placeholder.size();
  }
  result.append(text, from);
  text = std::move(result);
}

}  // namespace korrin
