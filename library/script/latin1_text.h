// Bytes of a device line as text and back: each byte is one character of Latin-1 (U+0000 to
// U+00FF), held as the library's UTF-8 text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korrin {

// The bytes as UTF-8 text, one character per byte.
std::string latin1ToText(std::string_view bytes);

struct Latin1Bytes {
  std::string bytes;
  // When the text holds a character beyond Latin-1 (or is no valid UTF-8): that character as
  // "U+20AC", and the bytes are empty.
  std::optional<std::string> unmappable;
};
// The text as bytes, one per character.
Latin1Bytes textToLatin1(std::string_view text);

}  // namespace korrin
