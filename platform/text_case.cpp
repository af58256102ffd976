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
  // One pass while both texts are ASCII: up to the first byte that differs after lowering, the
  // folded texts agree, and there they differ. Any other byte sends both texts whole to full
  // folding, which treats a text as a whole (a leading byte order mark, for one, is dropped).
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    if ((static_cast<unsigned char>(a[i]) | static_cast<unsigned char>(b[i])) >= 0x80) {
      return foldCase(a) == foldCase(b);
    }
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  if (a.size() == b.size()) return true;
  const std::string_view rest = a.size() > b.size() ? a.substr(common) : b.substr(common);
  return !isAscii(rest) && foldCase(a) == foldCase(b);
}

int compareNoCase(std::string_view a, std::string_view b) {
  const int c = foldCase(a).compare(foldCase(b));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

size_t NoCaseHash::operator()(std::string_view text) const {
  // FNV-1a over the folded bytes. ASCII text is lowered on the fly in the same pass; the first
  // other byte sends the whole text to full folding.
  constexpr size_t kOffset = 1469598103934665603ull;
  auto step = [](size_t h, char c) {
    return (h ^ static_cast<unsigned char>(asciiLower(c))) * 1099511628211ull;
  };
  size_t h = kOffset;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      h = kOffset;
      for (char f : foldCase(text))
        h = step(h, f);
      return h;
    }
    h = step(h, c);
  }
  return h;
}

}  // namespace tavlo
