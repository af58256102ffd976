// Reading text files as the library's files are written: UTF-8 or, when the bytes are not
// UTF-8, Windows-1252; CR LF, CR and LF all end a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korrin {

// The length of the UTF-8 sequence that starts at s[at] (1 to 4) with its code point; 0 when
// the bytes there are no UTF-8 (a stray continuation byte, a cut, overlong or surrogate form).
size_t utf8SequenceAt(std::string_view s, size_t at, uint32_t& codePoint);

// The text of file bytes as UTF-8: valid UTF-8 unchanged (a leading byte-order mark removed),
// anything else read as Windows-1252.
std::string decodeText(std::string_view bytes);

// The lines of a text; CR LF, a lone CR and a lone LF each end a line. A line end at the very
// end adds no empty line.
std::vector<std::string> splitLines(std::string_view text);

// The whole content of a file as bytes. Throws the file error (tavlo::AutomationError) of a
// file that cannot be opened or read.
std::string readFileBytes(const std::string& path);

// Writes bytes to a file, replacing it or appending to it (created when missing). A failure
// leaves the file as it was (tavlo::replaceFileContent, tavlo::appendFileContent) and throws
// its file error.
void writeFileBytes(const std::string& path, std::string_view bytes, bool append);

}  // namespace korrin
