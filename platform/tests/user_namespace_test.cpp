// The map of user ids: which maps leave file owners the system's own, and which user of the system
// a user id inside a namespace stands for.
#include "platform/user_namespace.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace tavlo {
namespace {

TEST(UserNamespaceTest, OnlyTheIdentityMapLeavesOwnersTheSystemsOwn) {
  const std::string prefix =
      "the program runs in a user namespace that maps user ids "
      "(/proc/self/uid_map is not the identity), where user ";
  const std::string suffix = ", so no file can show that the system's root wrote it";
  struct Case {
    std::optional<std::string> map;
    uid_t user;
    std::optional<std::string> problem;
  };
  const Case cases[] = {
      {"         0          0 4294967295\n", 0, std::nullopt},
      {"0 0 4294967295", 1000, std::nullopt},
      // unshare --user --map-root-user, by an ordinary user and by root.
      {"         0       1000          1\n", 0,
       prefix + "0 is user 1000 of the system outside it" + suffix},
      {"0 0 1\n", 0, prefix + "0 is user 0 of the system outside it" + suffix},
      // A container's range of subordinate ids.
      {"0 100000 65536\n", 1000, prefix + "1000 is user 101000 of the system outside it" + suffix},
      // Identity in pieces, a namespace without a map yet, a map that is no map.
      {"0 0 1000\n1000 1000 4294966295\n", 5,
       prefix + "5 is user 5 of the system outside it" + suffix},
      {"", 0, prefix + "0 is no user of the system outside it" + suffix},
      {"0 0 4294967295 7\n", 0, prefix + "0 is no user of the system outside it" + suffix},
      {std::nullopt, 0,
       "the program cannot read its map of user ids (/proc/self/uid_map), so it cannot tell "
       "whether the owners of files are the system's own"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map.value_or("(unreadable)"));
    EXPECT_EQ(userNamespaceProblem(c.map, c.user), c.problem);
  }
}

TEST(UserNamespaceTest, AUserIdInsideStandsForOneOutsideOnlyWhereTheMapMapsIt) {
  struct Case {
    const char* map;
    uid_t user;
    std::optional<uint32_t> outside;
  };
  const Case cases[] = {
      {"0 1000 1\n", 0, 1000u},
      {"0 1000 1\n", 1, std::nullopt},
      {"0 100000 65536\n", 65535, 165535u},
      {"0 100000 65536\n", 65536, std::nullopt},
      {"0 1000 1\n1 100000 65535\n", 2, 100001u},
      {"0 4294967295 2\n", 1, std::nullopt},
      {"x", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.map) + " for " + std::to_string(c.user));
    EXPECT_EQ(userIdOutside(c.map, c.user), c.outside);
  }
}

TEST(UserNamespaceTest, TheProcessReadsItsOwnMap) {
  std::ifstream in("/proc/self/uid_map");
  const std::string expected((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  EXPECT_EQ(processUserIdMap(), expected);
}

}  // namespace
}  // namespace tavlo
