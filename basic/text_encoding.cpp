// UTF-8 checks and decoding, and the Windows-1252 code page.
#include "basic/text_encoding.h"

namespace tavlo::basic {

namespace {

// Characters of bytes 0x80..0x9F in Windows-1252; 0 marks the five undefined bytes.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace

// Walks the text one character at a time, taking the length from the lead byte and then checking
// the bytes that follow. Bytes 0xC0 and 0xC1 are refused as leads because they could begin nothing
// but overlong forms, and those above 0xF4 because they lie beyond Unicode. Empty text is valid.
bool isValidUtf8(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    int extra = 0;
    char32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      extra = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      extra = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      extra = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // The last byte of the character must lie inside the text before the loop reads it. A lead
    // byte 0xE2 at index 0 of a two-byte text gives 0 + 2 >= 2 and fails.
    if (i + static_cast<size_t>(extra) >= bytes.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
      if ((cc & 0xC0) != 0x80) return false;
      // Each further byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC, the euro sign.
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

char32_t windows1252ToUnicode(uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    const char32_t c = kHighControls[byte - 0x80];
    // An undefined byte such as 0x81 becomes the character of the same number, so decoding has no
    // failure case.
    return c ? c : byte;
  }
  return byte;
}

int unicodeToWindows1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
  // Here c is at least 0x80, so the zero entries of the table cannot match.
  for (int i = 0; i < 32; ++i) {
    if (kHighControls[i] == c) return 0x80 + i;
  }
  // Takes back the undefined bytes that windows1252ToUnicode passed through, so 0x81 survives the
  // round trip.
  if (c >= 0x80 && c <= 0x9F) return static_cast<int>(c);
  return -1;
}

// Picks the shortest form, for example C3 A9 for 0xE9. The caller has to pass a real character no
// greater than 0x10FFFF.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string decodeText(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  // The choice holds for the whole text: a single invalid byte makes all of it read as
  // Windows-1252, even parts that would be valid UTF-8.
  if (isValidUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes)
    appendUtf8(out, windows1252ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

// The caller makes sure that pos lies inside the text. Each call moves pos forward by at least one
// byte, which is what ends the loops in codePointCount and byteOffsetOf.
char32_t nextCodePoint(std::string_view text, size_t& pos) {
  const unsigned char c = static_cast<unsigned char>(text[pos]);
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  // A character cut off by the end of the text is read as a single byte.
  if (pos + static_cast<size_t>(extra) >= text.size()) extra = 0;
  // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
  // further bytes.
  char32_t cp = extra == 0 ? c : (c & (0x3F >> extra));
  for (int k = 1; k <= extra; ++k) {
    const unsigned char cc = static_cast<unsigned char>(text[pos + static_cast<size_t>(k)]);
    if ((cc & 0xC0) != 0x80) {
      // Steps over the lead byte alone, so the byte that broke the sequence is decoded in its own
      // right next time.
      ++pos;
      return c;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  pos += static_cast<size_t>(extra) + 1;
  return cp;
}

size_t codePointCount(std::string_view text) {
  size_t count = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    nextCodePoint(text, pos);
    ++count;
  }
  return count;
}

size_t byteOffsetOf(std::string_view text, size_t charIndex) {
  size_t pos = 0;
  for (size_t i = 0; i < charIndex && pos < text.size(); ++i)
    nextCodePoint(text, pos);
  return pos;
}

}  // namespace tavlo::basic
