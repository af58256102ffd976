// Text decoding, line splitting and bounded whole-file reads and writes.
#include "library/foundation/text_file.h"

#include <array>

#include "library/foundation/file_errors.h"
#include "platform/automation_error.h"
#include "platform/file_replacement.h"
#include "platform/whole_file.h"

namespace korrin {

// The caller must pass an index inside s. The lead byte gives the number of bytes to follow and
// the top bits, and each further byte adds six: C3 B6 gives 3, then 3 * 64 + 0x36 = 0xF6, "ö".
// After a return of 0 codePoint may hold a partial value.
size_t utf8SequenceAt(std::string_view s, size_t at, uint32_t& codePoint) {
  const auto c = static_cast<unsigned char>(s[at]);
  size_t extra;
  if (c < 0x80) {
    codePoint = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    codePoint = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    codePoint = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    codePoint = c & 0x07;
  } else {
    return 0;
  }
  // at + extra is the index of the last byte needed, so a C3 at the very end of the text is
  // refused before anything behind it is read.
  if (at + extra >= s.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const auto cc = static_cast<unsigned char>(s[at + k]);
    if ((cc & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (cc & 0x3F);
  }
  // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
  static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  // The table is indexed by the number of bytes that follow the first. C0 AF would give 0x2F,
  // which is below 0x80 and fits into one byte, so it is refused.
  if (codePoint < kMinimum[extra] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF))
    return 0;
  return extra + 1;
}

namespace {

// One bad sequence decides for the whole text, and an empty text is valid.
bool isValidUtf8(std::string_view s) {
  uint32_t codePoint;
  for (size_t i = 0; i < s.size();) {
    // ASCII without the call.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = utf8SequenceAt(s, i, codePoint);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// Three bytes are enough here because the highest code point passed in is 0x2122 from the table
// below. The euro sign 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five bytes it leaves undefined keep
// their own value, as the platform's converter does.
constexpr std::array<uint16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

std::string decodeText(std::string_view bytes) {
  if (isValidUtf8(bytes)) {
    // The mark is valid UTF-8 itself, so it passes the check and is cut off only afterwards. In a
    // text that fails the check its three bytes are converted like any others.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return std::string(bytes);
  }
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Only 0x80 to 0x9F need the table; from 0xA0 on a Windows-1252 byte equals its code point.
    appendUtf8(out, c >= 0x80 && c < 0xA0 ? kWindows1252High[c - 0x80] : c);
  }
  return out;
}

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Without this step the LF of a CR LF pair would end a second, empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Only a rest without a line end is added here: "a\r\nb" gives "a" and "b", while for "a\r\n"
  // start equals the size and nothing follows.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

namespace {

// The error of a read that failed or was refused; nothing for one that succeeded.
void throwFailure(const std::string& path, const tavlo::WholeFileRead& read, uint64_t limit,
                  FileKind kind) {
  // Each problem but None ends in a throw, so a caller that gets past this function has a read
  // that succeeded. A system error is translated from its number; the two refusals carry a text
  // made from the path and the limit.
  switch (read.problem) {
    case tavlo::WholeFileProblem::None:
      return;
    case tavlo::WholeFileProblem::System:
      throw fileError(read.error);
    case tavlo::WholeFileProblem::NotARegularFile:
      throw tavlo::AutomationError(tavlo::ErrorNumber::PathFileAccessError,
                                   tavlo::refusalText(path, read, limit));
    case tavlo::WholeFileProblem::OverLimit:
      throw tavlo::AutomationError(tavlo::ErrorNumber::OutOfMemory,
                                   tavlo::refusalText(path, read, limit, fileSizeLimitName(kind)));
  }
}

}  // namespace

std::string readFileBytes(const std::string& path, FileKind kind) {
  const uint64_t limit = fileSizeLimit(kind);
  tavlo::WholeFileRead read = tavlo::readRegularFile(path, limit);
  // The bytes are moved out only after this check. It gets the same limit as the read, so that the
  // message names the one that was applied.
  throwFailure(path, read, limit, kind);
  return std::move(read.bytes);
}

void checkFileToRead(const std::string& path, FileKind kind) {
  const uint64_t limit = fileSizeLimit(kind);
  // The check reports in the same form as a read, so both paths give the same errors for the same
  // file.
  throwFailure(path, tavlo::checkRegularFile(path, limit), limit, kind);
}

void writeFileBytes(const std::string& path, std::string_view bytes, bool append) {
  const int error =
      append ? tavlo::appendFileContent(path, bytes) : tavlo::replaceFileContent(path, bytes);
  // Both write functions return 0 for success and otherwise an error number, which becomes an
  // exception here.
  if (error) throw fileError(error);
}

}  // namespace korrin
