// Texts that keep their count of characters: the count stays right through appends of every
// kind of part, copies that share the text, and in-place changes, and the text functions that
// use it give the same results on ASCII and other text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basic/tests/basic_test_support.h"
#include "basic/text_encoding.h"
#include "basic/value.h"

namespace tavlo::testing {
namespace {

using basic::Str;

// After every step the kept count and ASCII mark equal a fresh count of the bytes.
void expectCounted(const Str& s, const std::string& step) {
  EXPECT_EQ(s.charCount(), basic::codePointCount(s.view())) << step;
  EXPECT_EQ(s.isAscii(), basic::isAscii(s.view())) << step;
}

TEST(TextCountsTest, AppendsKeepTheCountOfCharacters) {
  // Parts that join a character left open at the end of the text (a lone lead byte, then its
  // continuation bytes), parts that start with a stray continuation byte, and plain ones.
  const std::vector<std::vector<std::string>> sequences = {
      {"ab", "\u00e9", "cd", ""},
      {"a", "\xE2\x82", "\xAC", "x"},
      {"\u00e9", "\xC3", "\xA9\xA9", "z"},
      {"", "\x80", "\x80", "\u20ac"},
      {"x", "\xF0\x9F", "\x98", "\x80", "!"},
  };
  for (const auto& parts : sequences) {
    Str text;
    std::string step;
    text.charCount();  // counted from the start: the appends carry the count on
    for (const std::string& part : parts) {
      step += "+[" + part + "]";
      text.append(part);
      expectCounted(text, step);
    }
    // The same parts on a text that was never counted, counted only at the end.
    Str late{std::string(parts.front())};
    for (size_t i = 1; i < parts.size(); ++i)
      late.append(parts[i]);
    expectCounted(late, "late " + step);
  }
}

TEST(TextCountsTest, CopiesAndChangesInPlaceKeepTheirOwnCounts) {
  Str shared{std::string("abc")};
  ASSERT_EQ(shared.charCount(), 3u);
  Str copy = shared;
  copy.append("\u00e9\u00e9");
  EXPECT_EQ(shared.charCount(), 3u);
  EXPECT_TRUE(shared.isAscii());
  EXPECT_EQ(copy.charCount(), 5u);
  EXPECT_FALSE(copy.isAscii());
  copy.mutableText() = "\u20ac";
  expectCounted(copy, "changed in place");
  EXPECT_EQ(copy.byteOffsetOf(1), 3u);
  EXPECT_EQ(shared.byteOffsetOf(2), 2u);
  EXPECT_EQ(shared.byteOffsetOf(10), 3u);
}

TEST(TextCountsTest, TextFunctionsOnAGrowingText) {
  // One text grown by appends from ASCII to other characters and back, the functions read after
  // each step; the results are those of the same functions on the text written out.
  const std::string program = mainWith(
      "Dim s As String, t As String, i As Long\n"
      "For i = 1 To 3\n"
      "  s = s & \"ab\" & CStr(i)\n"
      "  Debug.Print Len(s); Left(s, 4); Right(s, 2); Mid(s, 3, 2); InStr(s, \"b2\")\n"
      "Next\n"
      "s = s & \"\u00e9x\"\n"
      "Debug.Print Len(s); Right(s, 2); Mid(s, 9, 3); InStr(s, \"x\"); InStr(2, s, \"\u00e9\")\n"
      "Debug.Print Replace(s, \"b\", \"\u00df\"); UCase(s); InStr(1, s, \"AB3\u00c9\", 1)\n"
      "t = s\n"
      "s = s & \"yz\"\n"
      "Debug.Print Len(s); Len(t); Right(t, 1); Left(s, 1) & Right(s, 3)\n"
      "s = \"\"\n"
      "s = s & \"AbAb\"\n"
      "Debug.Print Len(s); InStr(2, s, \"ab\", 1); Replace(s, \"b\", \"[]\", 2, 1, 1); LCase(s)\n");
  EXPECT_EQ(transcript(program),
            " 3 ab1b11 0 \n"
            " 6 ab1ab21a 5 \n"
            " 9 ab1ab31a 5 \n"
            " 11 \u00e9x3\u00e9x 11  10 \n"
            "a\u00df1a\u00df2a\u00df3\u00e9xAB1AB2AB3\u00c9X 7 \n"
            " 13  11 xaxyz\n"
            " 4  3 []Ababab\n");
}

}  // namespace
}  // namespace tavlo::testing
