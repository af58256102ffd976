/*
 * Checks the helpers of Utils for texts, names, addresses and random numbers, largely with tables
 * of input and expected result. Input that does not fit comes back as an empty text, false or a
 * null collection, while a random range that is too wide throws. Address checks also write to the
 * log, so that test uses a TempLibrary where others make do with a plain Utils object.
 */
#include <gtest/gtest.h>

#include "library/context/library.h"
#include "library/foundation/utils.h"
#include "platform/member_table.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::TempLibrary;

TEST(UtilsTextTest, RemoveCharactersAndHex) {
  const Utils u;
  // Matches are taken from left to right without overlap: of the three hyphens before "c" the
  // first two go and one stays. Case counts, and an empty text removes nothing.
  EXPECT_EQ(u.removeCharacters("a--b---c", "--"), "ab-c");
  EXPECT_EQ(u.removeCharacters("Axa", "a"), "Ax");
  EXPECT_EQ(u.removeCharacters("abc", ""), "abc");
  EXPECT_EQ(u.getHexFromByte(10), "0A");
  EXPECT_EQ(u.getHexFromByte(255), "FF");
  EXPECT_EQ(u.getHexFromByte(0), "00");
  EXPECT_EQ(u.Min(2, 3), 2);
  EXPECT_EQ(u.Max(2, 3), 3);
  EXPECT_FALSE(u.isRunningInsideIDE());
}

TEST(UtilsTextTest, EthernetAddresses) {
  TempLibrary lib;
  Utils& u = *lib.library().utils();
  struct Case {
    const char* address;
    const char* normalized;
    bool logged;
  };
  // Each number is padded to three digits, and blanks around it are ignored. A wrong number of
  // parts is refused silently, while four parts with one that is empty, no number or outside 0 to
  // 255 are also logged.
  const Case cases[] = {
      {"10.0.0.1", "010.000.000.001", false},
      {"192.168.1.200", "192.168.001.200", false},
      {" 10 . 0.0.1", "010.000.000.001", false},
      {"10.0.0", "", false},
      {"10.0.0.1.5", "", false},
      {"", "", false},
      {"10.0.0.256", "", true},
      {"10.a.0.1", "", true},
      {"10..0.1", "", true},
      {"10.0.0.-1", "", true},
      {"10.0.0.99999", "", true},
  };
  for (const Case& c : cases) {
    const size_t before = lib.logText().size();
    EXPECT_EQ(u.getNormalizedEthernetAddress(c.address), c.normalized) << c.address;
    const std::string added = lib.logText().substr(before);
    EXPECT_EQ(added.find(std::string("] Ethernet address is not valid -> ") + c.address + "\r\n") !=
                  std::string::npos,
              c.logged)
        << c.address;
  }
  EXPECT_TRUE(u.isValidIP(" 10.0.0.1 "));
  EXPECT_FALSE(u.isValidIP("   "));
  EXPECT_FALSE(u.isValidIP("10.0.0.300"));
}

TEST(UtilsTextTest, VariableNames) {
  const Utils u;
  // A colon and a tab inside a name are accepted, as are letters beyond ASCII; a blank, a hyphen,
  // a dot or a leading digit is not.
  for (const char* good : {"Path1", "_x", "Größe", "a_b2", "x:y", "t\tab"})
    EXPECT_TRUE(u.isValidVariableName(good)) << good;
  for (const char* bad : {"1Path", "a b", "a-b", "12", "", "   ", "a.b", "x|y", "p(1)", "3"})
    EXPECT_FALSE(u.isValidVariableName(bad)) << bad;
}

TEST(UtilsTextTest, SplitTokens) {
  const Utils u;
  using V = std::vector<std::string>;
  // Empty pieces are kept, also the one behind a delimiter at the very end. An empty text gives no
  // piece at all, and an empty delimiter leaves the text whole.
  EXPECT_EQ(u.splitTokens("a,,b,", ","), (V{"a", "", "b", ""}));
  EXPECT_EQ(u.splitTokens("a--b", "--"), (V{"a", "b"}));
  EXPECT_EQ(u.splitTokens("aXb", "x"), (V{"aXb"}));
  EXPECT_EQ(u.splitTokens("", ","), V{});
  EXPECT_EQ(u.splitTokens("abc", ""), (V{"abc"}));
  // Called by name, the function hands back its vector as an array whose index begins at 0, so "2"
  // is at offset 1.
  const tavlo::Variant array = [&] {
    std::vector<tavlo::Variant> args{tavlo::Variant("1;2"), tavlo::Variant(";")};
    auto self = std::make_shared<Utils>();
    return tavlo::invokeMember(*self, "splitTokens", tavlo::MemberKind::Method, args);
  }();
  ASSERT_TRUE(array.isArray());
  EXPECT_EQ(array.array().bounds()[0].lower, 0);
  EXPECT_EQ(array.array().atOffset(1).toString(), "2");
}

TEST(UtilsTextTest, ArrayAssignmentTokens) {
  const Utils u;
  struct Case {
    const char* line;
    const char* arrayName;
    std::vector<std::string> tokens;  // empty: none
  };
  // Blanks around the index and the value are dropped. The name must match in full and in case,
  // and both numbers must fit: 3000000000 is above 2147483647, the most an int32_t holds.
  const Case cases[] = {
      {"ab[3]=120", "ab", {"ab", "3", "120"}},
      {"ab[3] = -5 ", "ab", {"ab", "3", "-5"}},
      {"ab[ 2 ]=7", "ab", {"ab", "2", "7"}},
      {"ab[3]=1=2", "ab", {}},
      {"ab=5", "ab", {}},
      {"abc[1]=5", "ab", {}},
      {"AB[1]=5", "ab", {}},
      {"ab]3[=5", "ab", {}},
      {"ab[x]=5", "ab", {}},
      {"ab[3]=abc", "ab", {}},
      {"ab[99999]=1", "ab", {}},
      {"ab[1]=3000000000", "ab", {}},
      {"a[b[1]=5", "a[b", {}},  // a malformed pattern is none, not an error
  };
  for (const Case& c : cases) {
    const auto tokens = u.getTokensFromArrayAssignment(c.line, c.arrayName);
    if (c.tokens.empty()) {
      EXPECT_EQ(tokens, nullptr) << c.line;
      continue;
    }
    ASSERT_NE(tokens, nullptr) << c.line;
    ASSERT_EQ(tokens->count(), 3);
    // The collection counts from 1 and the expected vector from 0.
    for (int32_t i = 1; i <= 3; ++i)
      EXPECT_EQ(tokens->item(i).toString(), c.tokens[i - 1]) << c.line;
  }
}

TEST(UtilsTextTest, RandomStaysInsideItsBounds) {
  Utils u;
  EXPECT_EQ(u.random(5, 5), 5);
  bool seen[7] = {};
  // With 2000 draws the chance that a fair die misses a face is below 1 in 10^150, so the check of
  // all six faces does not fail by luck. The two ASSERTs also keep r inside seen.
  for (int i = 0; i < 2000; ++i) {
    const int32_t r = u.random(1, 6);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 6);
    seen[r] = true;
  }
  for (int face = 1; face <= 6; ++face)
    EXPECT_TRUE(seen[face]) << face;
  // This range holds 2147483647 values, from -1073741823 to 1073741823, just what an int32_t can
  // count. The full range below holds 4294967296 and is refused as an overflow.
  const int32_t wide = u.random(INT32_MIN / 2 + 1, INT32_MAX / 2);
  EXPECT_GE(wide, INT32_MIN / 2 + 1);
  EXPECT_LE(wide, INT32_MAX / 2);
  try {
    u.random(INT32_MIN, INT32_MAX);
    FAIL();
  } catch (const tavlo::AutomationError& e) {
    EXPECT_EQ(e.number(), tavlo::ErrorNumber::Overflow);
  }
}

}  // namespace
}  // namespace korrin
