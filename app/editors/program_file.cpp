// Reading and writing program files for the editors.
#include "app/editors/program_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "library/foundation/text_file.h"
#include "platform/automation_error.h"
#include "platform/file_replacement.h"

namespace tavlo::editors {

// A single pass in which every CR becomes one LF and swallows an LF right after it: "a\r\nb\rc"
// gives "a\nb\nc". An LF without a CR before it is copied as it is.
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

// Expects text that holds LF alone. A CR already in front of an LF is kept, so "\r\n" would come
// out as "\r\r\n"; pass mixed text through withLineFeeds first.
std::string withCrLf(std::string_view text) {
  std::string out;
  // Room for one line break in every 16 characters; with more breaks the string simply grows.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string readProgramText(const std::string& path) {
  return withLineFeeds(korrin::decodeText(korrin::readFileBytes(path, korrin::FileKind::Program)));
}

std::optional<std::string> writeWholeFile(const std::string& path, std::string_view bytes) {
  // A failed write leaves the old file as it was; the new one keeps the old one's permissions.
  if (const int error = replaceFileContent(path, bytes))
    return std::system_category().message(error);
  return std::nullopt;
}

namespace {

// The most side copies of one program a folder may hold before another folder is tried.
constexpr int kMostSideCopies = 100;

// Creates the file, never over an existing one, and writes the bytes whole: 0, or the error
// number (a file begun is removed again).
int writeNewFile(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  // O_EXCL makes the check for an existing file and the creation one step, so a file that appears
  // in between is not overwritten but reported as EEXIST. The process's umask still narrows the
  // mode.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return errno;
  int error = 0;
  // A write may take only part of the bytes, so done moves on by what was taken. EINTR is retried;
  // a write of zero bytes counts as EIO, or the loop could run forever.
  for (size_t done = 0; done < bytes.size() && error == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n == 0 || errno != EINTR)
      error = n == 0 ? EIO : errno;
  }
  // A write error can show up only at the close, so it counts too, but it does not replace an
  // earlier error.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) ::unlink(path.c_str());
  return error;
}

}  // namespace

std::string writeSideCopy(const std::string& path, std::string_view bytes) {
  const std::filesystem::path program(path);
  struct stat status {};
  // Keeps only the read and write bits: a program with mode 0755 gives 0644. If the program cannot
  // be examined, 0666 is used.
  const mode_t mode = ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 0666) : 0666;
  const std::string stem = program.stem().string();
  const std::string extension = program.extension().string();
  std::error_code noTemporary;
  // A bare file name has no parent path and stands for the current folder. The lookup of the
  // temporary folder gives an empty path on failure, which the loop skips.
  const std::filesystem::path folders[] = {
      program.has_parent_path() ? program.parent_path() : std::filesystem::path("."),
      std::filesystem::temp_directory_path(noTemporary)};
  int firstError = 0;
  for (const std::filesystem::path& folder : folders) {
    if (folder.empty()) continue;
    for (int n = 1; n <= kMostSideCopies; ++n) {
      const std::filesystem::path side =
          folder / (stem + ".unsaved" + (n > 1 ? "-" + std::to_string(n) : "") + extension);
      const int error = writeNewFile(side, bytes, mode);
      if (error == 0) return side.string();
      if (firstError == 0) firstError = error;
      // EEXIST means only that this name is taken, so the next number is tried, up to "-100". Any
      // other error is taken to concern the folder, and the next folder follows.
      if (error != EEXIST) break;
    }
  }
  throw tavlo::AutomationError(tavlo::ErrorNumber::PathFileAccessError,
                               "No copy of the unsaved changes could be written beside " + path +
                                   ": " + std::system_category().message(firstError));
}

// A failed read is returned as a reason, like a failed write, so callers have one result to check.
// An earlier ".bak" is replaced.
std::optional<std::string> backupProgramFile(const std::string& path) {
  std::string bytes;
  try {
    bytes = korrin::readFileBytes(path, korrin::FileKind::Program);
  } catch (const std::exception& e) {
    return tavlo::descriptionOf(e);
  }
  return writeWholeFile(path + ".bak", bytes);
}

}  // namespace tavlo::editors
