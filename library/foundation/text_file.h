// Reading text files as the library's files are written: UTF-8 or, when the bytes are not
// UTF-8, Windows-1252; CR LF, CR and LF all end a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/foundation/file_size_limits.h"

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

// The whole content of a regular file as bytes, at most the limit of its kind. Throws the file
// error (tavlo::AutomationError) of a file that cannot be opened or read; a folder, a device or a
// pipe (also behind a link) fails with error 75 and a file over the limit with error 7, each
// with a description that names the file (and the limit and its setting).
std::string readFileBytes(const std::string& path, FileKind kind);
// Throws as readFileBytes would for a path that names no regular file or one over the limit of
// its kind, without opening it: for readers that open the path themselves.
void checkFileToRead(const std::string& path, FileKind kind);

// Writes bytes to a file, replacing it or appending to it (created when missing). A failure
// leaves the file as it was (tavlo::replaceFileContent, tavlo::appendFileContent) and throws
// its file error.
void writeFileBytes(const std::string& path, std::string_view bytes, bool append);

}  // namespace korrin
