// Reading and judging the process's map of user ids.
#include "platform/user_namespace.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <charconv>
#include <vector>

#include "platform/file_descriptor.h"

namespace tavlo {

namespace {

// One line of a map: `count` ids from `inside` stand for the ids from `outside`.
struct IdRange {
  // Kept in 64 bits, wider than a user id, so that adding an offset to `outside` can pass 32 bits
  // and be noticed by userIdOutside.
  uint64_t inside = 0;
  uint64_t outside = 0;
  uint64_t count = 0;
};

// The ranges of a map, or nothing when a line is not three whole numbers.
std::optional<std::vector<IdRange>> rangesOf(std::string_view text) {
  std::vector<IdRange> ranges;
  size_t start = 0;
  while (start < text.size()) {
    // The last line may end without a line feed: find then gives npos, and min cuts the line at
    // the end of the text.
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    uint64_t numbers[3] = {};
    const char* at = line.data();
    const char* const stop = line.data() + line.size();
    for (uint64_t& number : numbers) {
      while (at < stop && *at == ' ')
        ++at;
      const auto [next, error] = std::from_chars(at, stop, number);
      // from_chars skips no blanks and takes no sign for an unsigned type, so a missing, signed or
      // too large number rejects the whole map.
      if (error != std::errc() || next == at) return std::nullopt;
      at = next;
    }
    while (at < stop && *at == ' ')
      ++at;
    if (at != stop) return std::nullopt;
    ranges.push_back({numbers[0], numbers[1], numbers[2]});
  }
  return ranges;
}

}  // namespace

std::optional<std::string> processUserIdMap() {
  // O_NOFOLLOW refuses a link only as the last name of the path, so /proc/self, itself a link,
  // still resolves.
  const FileDescriptor file(::open("/proc/self/uid_map", O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  struct statfs where {};
  // The file system is asked of the open descriptor, not of the path, so the file judged here is
  // the very one read below.
  if (file.get() < 0 || ::fstatfs(file.get(), &where) != 0 || where.f_type != PROC_SUPER_MAGIC)
    return std::nullopt;
  return readWhole(file.get());
}

std::optional<std::string> userNamespaceProblem(const std::optional<std::string>& userIdMap,
                                                uid_t user) {
  if (!userIdMap) {
    return "the program cannot read its map of user ids (/proc/self/uid_map), so it cannot tell "
           "whether the owners of files are the system's own";
  }
  const std::optional<std::vector<IdRange>> ranges = rangesOf(*userIdMap);
  // A malformed map leaves `ranges` without a value and falls through to the problem text, so it
  // never passes for the identity.
  if (ranges && ranges->size() == 1 && ranges->front().inside == 0 &&
      ranges->front().outside == 0 && ranges->front().count == 4294967295u)
    return std::nullopt;
  const std::optional<uint32_t> outside = userIdOutside(*userIdMap, user);
  return "the program runs in a user namespace that maps user ids (/proc/self/uid_map is not the "
         "identity), where user " +
         std::to_string(user) + " is " +
         (outside ? "user " + std::to_string(*outside) + " of the system outside it"
                  : "no user of the system outside it") +
         ", so no file can show that the system's root wrote it";
}

std::optional<uint32_t> userIdOutside(std::string_view userIdMap, uid_t user) {
  const std::optional<std::vector<IdRange>> ranges = rangesOf(userIdMap);
  if (!ranges) return std::nullopt;
  for (const IdRange& range : *ranges) {
    // Tested by subtraction, so no sum of `inside` and `count` can wrap. With the line "0 1000
    // 10", user 3 is 1003 outside and user 10 is unmapped.
    if (user >= range.inside && user - range.inside < range.count) {
      const uint64_t outside = range.outside + (user - range.inside);
      if (outside <= UINT32_MAX) return static_cast<uint32_t>(outside);
    }
  }
  return std::nullopt;
}

}  // namespace tavlo
