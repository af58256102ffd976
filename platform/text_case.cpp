// Case folding on Qt's Unicode tables, with an ASCII fast path for the common case.
#include "platform/text_case.h"

#include <QString>
#include <algorithm>

namespace tavlo {
namespace {

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

}  // namespace

std::string foldCase(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out)
      c = asciiLower(c);
    return out;
  }
  const QString folded =
      QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toCaseFolded();
  return folded.toStdString();
}

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (isAscii(a) && isAscii(b)) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return asciiLower(x) == asciiLower(y);
           });
  }
  return foldCase(a) == foldCase(b);
}

int compareNoCase(std::string_view a, std::string_view b) {
  const int c = foldCase(a).compare(foldCase(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

size_t NoCaseHash::operator()(std::string_view text) const {
  // FNV-1a over the folded bytes; ASCII text is folded on the fly without allocating.
  auto fnv = [](std::string_view bytes) {
    size_t h = 1469598103934665603ull;
    for (char c : bytes) {
      h ^= static_cast<unsigned char>(asciiLower(c));
      h *= 1099511628211ull;
    }
    return h;
  };
  if (isAscii(text)) return fnv(text);
  return fnv(foldCase(text));
}

}  // namespace tavlo
