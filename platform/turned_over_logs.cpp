// Pruning of turned-over log files: their names read back into the time of the turn-over, the
// files ordered by it and the oldest removed beyond a total size.
#include "platform/turned_over_logs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

namespace tavlo {
namespace {

namespace fs = std::filesystem;

// When a file turned over, as its name tells: year, month, day, hour, minute, and the number
// that sets apart the files of one minute (1 for the first, whose name carries none).
using TurnOverStamp = std::array<int, 6>;

// A field as the logs write it (std::to_string of a whole number): digits without a leading
// zero, within [low, high].
std::optional<int> fieldValue(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 9 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < low || value > high) return std::nullopt;
  return value;
}

// The stamp of name when it is prefix, five or six fields joined by "_", and extension.
std::optional<TurnOverStamp> stampOf(std::string_view name, std::string_view prefix,
                                     std::string_view extension) {
  if (name.size() <= prefix.size() + extension.size() || !name.starts_with(prefix) ||
      !name.ends_with(extension))
    return std::nullopt;
  std::string_view fields =
      name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
  static constexpr std::array<int, 6> kLow = {1, 1, 1, 0, 0, 2};
  static constexpr std::array<int, 6> kHigh = {999999999, 12, 31, 23, 59, 999999999};
  TurnOverStamp stamp = {0, 0, 0, 0, 0, 1};
  size_t count = 0;
  while (true) {
    if (count == stamp.size()) return std::nullopt;
    const size_t end = fields.find('_');
    const auto value = fieldValue(fields.substr(0, end), kLow[count], kHigh[count]);
    if (!value) return std::nullopt;
    stamp[count++] = *value;
    if (end == std::string_view::npos) break;
    fields.remove_prefix(end + 1);
  }
  if (count < 5) return std::nullopt;
  return stamp;
}

struct TurnedOverFile {
  TurnOverStamp stamp;
  fs::path path;
  uintmax_t size;
};

}  // namespace

void pruneTurnedOverLogs(const std::string& logFile, uint64_t keepBytes) {
  // The name is split as the logs split it when they turn over: at its last dot.
  const fs::path log(logFile);
  const std::string name = log.filename().string();
  if (name.empty()) return;
  const size_t dot = name.rfind('.');
  const std::string prefix = name.substr(0, dot) + "_";
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  const fs::path folder = log.has_parent_path() ? log.parent_path() : fs::path(".");

  std::vector<TurnedOverFile> files;
  uintmax_t total = 0;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code entryError;
    // A link is not a log file, even when its name is that of one.
    if (!fs::is_regular_file(entry->symlink_status(entryError)) || entryError) continue;
    const std::optional<TurnOverStamp> stamp =
        stampOf(entry->path().filename().string(), prefix, extension);
    if (!stamp) continue;
    const uintmax_t size = entry->file_size(entryError);
    if (entryError) continue;
    files.push_back({*stamp, entry->path(), size});
    total += size;
  }
  // Without the whole list the oldest are not known: remove nothing.
  if (error || total <= keepBytes) return;

  // Oldest by the name, not by the modification time: the name is what the log gave the file at
  // its turn-over, while copying or restoring a logs folder, or saving an old log in an editor,
  // changes the time. The names are local time, so when the clocks go back an hour the files of
  // that hour interleave; that only swaps files of about the same age.
  std::sort(files.begin(), files.end(),
            [](const TurnedOverFile& a, const TurnedOverFile& b) { return a.stamp < b.stamp; });
  for (const TurnedOverFile& file : files) {
    if (total <= keepBytes) break;
    std::error_code removeError;
    // A file that is gone already (another pruning took it) counts as removed.
    fs::remove(file.path, removeError);
    if (!removeError) total -= file.size;
  }
}

}  // namespace tavlo
