// Text encodings of program files and data files: UTF-8 with a Windows-1252 fallback, and the
// code-point helpers behind Len, Mid, Chr and Asc.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavlo::basic {

bool isValidUtf8(std::string_view bytes);
// UTF-8 as it stands (a leading byte-order mark dropped); otherwise read as Windows-1252.
std::string decodeText(std::string_view bytes);

// The Unicode character of a Windows-1252 byte.
char32_t windows1252ToUnicode(uint8_t byte);
// The Windows-1252 byte of a character, or -1 when the code page lacks it.
int unicodeToWindows1252(char32_t c);

void appendUtf8(std::string& out, char32_t c);
// Decodes the character at pos and advances pos; an invalid byte stands for itself.
char32_t nextCodePoint(std::string_view text, size_t& pos);
// Count of characters.
size_t codePointCount(std::string_view text);
// Byte offset of character index (0-based); text.size() when beyond the end.
size_t byteOffsetOf(std::string_view text, size_t charIndex);
inline bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace tavlo::basic
