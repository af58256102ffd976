// Latin-1 bytes to UTF-8 text and back.
#include "library/script/latin1_text.h"

#include <QString>
#include <cstdio>

namespace korrin {

// Going to text, each byte widens to one or two UTF-8 bytes. Coming back, each decoded character
// narrows to one byte, and the first that does not fit ends the conversion, so bytes sent through
// both functions return unchanged.
std::string latin1ToText(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text += c;
    } else {
      // The top two bits go into the lead byte and the lower six into the next: 0xE9 becomes 0xC3
      // 0xA9.
      text += static_cast<char>(0xC0 | (byte >> 6));
      text += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return text;
}

Latin1Bytes textToLatin1(std::string_view text) {
  Latin1Bytes out;
  // Plain ASCII needs no decoding.
  bool ascii = true;
  for (const char c : text)
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    out.bytes.assign(text);
    return out;
  }
  const QString decoded = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  out.bytes.reserve(static_cast<size_t>(decoded.size()));
  for (qsizetype i = 0; i < decoded.size(); ++i) {
    char32_t code = decoded.at(i).unicode();
    // Joining both surrogates names the whole character in the report. The second unit needs no
    // skipping, as such a code always returns below.
    if (decoded.at(i).isHighSurrogate() && i + 1 < decoded.size())
      code = QChar::surrogateToUcs4(decoded.at(i), decoded.at(i + 1));
    if (code > 0xFF) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
      out.bytes.clear();
      out.unmappable = name;
      return out;
    }
    out.bytes += static_cast<char>(code);
  }
  return out;
}

}  // namespace korrin
