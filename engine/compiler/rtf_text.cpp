// RTF stripping: a program saved as RTF by an editor becomes the plain program text, each
// paragraph a line ended by CR LF. Only what a program text needs is understood; groups of the
// listed destinations (font table, colour table, header, ...) are dropped whole.
#include <algorithm>
#include <array>
#include <string_view>

#include "engine/compiler/program_text.h"

namespace dri {
namespace {

constexpr std::array<std::string_view, 33> kDestinations = {
    "author",   "buptim",  "colortbl", "comment",  "creatim",  "doccomm", "fonttbl",
    "footer",   "footerf", "footerl",  "footerr",  "footnote", "ftncn",   "ftnsep",
    "ftnsepc",  "header",  "headerf",  "headerl",  "headerr",  "info",    "keywords",
    "operator", "pict",    "printim",  "private1", "revtim",   "rxe",     "stylesheet",
    "subject",  "tc",      "title",    "txe",      "xe"};

bool isLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

void stripRtf(std::string& text) {
  if (!text.starts_with("{\\rtf")) return;
  const size_t n = text.size();
  size_t r = 0;
  size_t w = 0;  // never passes r: every rule reads at least as much as it writes
  while (r < n) {
    const char c = text[r];
    if (c == '\n' || c == '\r' || c == '{' || c == '}') {
      ++r;
      continue;
    }
    if (c != '\\') {
      text[w++] = c;
      ++r;
      continue;
    }
    if (r + 1 >= n) break;  // a backslash as the last character
    const char next = text[r + 1];
    if (next == '{' || next == '}' || next == '\\') {
      text[w++] = next;
      r += 2;
    } else if (next == '*') {
      // An ignorable destination: everything up to and including the next "}".
      r += 2;
      while (r < n && text[r] != '}')
        ++r;
      if (r < n) ++r;
    } else if (isLetter(next)) {
      const size_t start = r + 1;
      r = start;
      while (r < n && isLetter(text[r]))
        ++r;
      const std::string_view word(text.data() + start, r - start);
      if (word == "tab") {
        text[w++] = '\t';
      } else if (word == "par") {
        text[w++] = '\r';
        text[w++] = '\n';
      }
      if (std::find(kDestinations.begin(), kDestinations.end(), word) != kDestinations.end()) {
        // Drop the rest of the current group, up to its closing "}".
        int depth = 1;
        while (r < n && depth > 0) {
          if (text[r] == '{') ++depth;
          if (text[r] == '}') --depth;
          ++r;
        }
      } else {
        // The control word's parameter: an optional "-", digits and one blank.
        if (r < n && text[r] == '-') ++r;
        while (r < n && isDigit(text[r]))
          ++r;
        if (r < n && text[r] == ' ') ++r;
      }
    } else {
      // Any other escape drops the character after the backslash and the one after that.
      r = std::min(n, r + 3);
    }
  }
  text.resize(w);
}

}  // namespace dri
