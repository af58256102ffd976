// Reading and writing program files for the editors.
#include "app/editors/program_file.h"

#include <system_error>

#include "library/foundation/text_file.h"
#include "platform/automation_error.h"
#include "platform/file_replacement.h"

namespace tavlo::editors {

std::string withLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string withCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string readProgramText(const std::string& path) {
  return withLineFeeds(korrin::decodeText(korrin::readFileBytes(path)));
}

std::optional<std::string> writeWholeFile(const std::string& path, std::string_view bytes) {
  // A failed write leaves the old file as it was; the new one keeps the old one's permissions.
  if (const int error = replaceFileContent(path, bytes))
    return std::system_category().message(error);
  return std::nullopt;
}

std::optional<std::string> backupProgramFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = korrin::readFileBytes(path);
  } catch (const std::exception& e) {
    return tavlo::descriptionOf(e);
  }
  return writeWholeFile(path + ".bak", bytes);
}

}  // namespace tavlo::editors
