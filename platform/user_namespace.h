// The user ids the process sees against the system's own. In a user namespace whose map of user
// ids (/proc/self/uid_map) is not the identity, whoever made the namespace may be "root" in it and
// own every file of a root folder they mount there, so the owner of a file proves nothing about
// who wrote it. Rights that rest on file owners are granted only where the map is the identity.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlo {

// The text of this process's map of user ids, read only from the proc file system (a file of
// another file system mounted over it is not taken); nothing when it cannot be read there.
std::optional<std::string> processUserIdMap();

// Why the owners of files prove nothing to a process with this map of user ids (nothing when the
// map cannot be read) and this user id: it runs in a user namespace that maps user ids, or the map
// cannot be read. Nothing for the identity map of the system ("0 0 4294967295").
std::optional<std::string> userNamespaceProblem(const std::optional<std::string>& userIdMap,
                                                uid_t user);

// The user id outside the namespace that a user id inside it stands for; nothing when the map
// does not map it.
std::optional<uint32_t> userIdOutside(std::string_view userIdMap, uid_t user);

}  // namespace tavlo
