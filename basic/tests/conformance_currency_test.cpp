// Conformance of Currency: exact decimal amounts, CCur, the "@" literal and type character,
// result types of the operators, overflow, rounding and texts.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

// One snippet and the whole transcript it must give. Both members point at string literals, so
// nothing has to own the text.
struct Case {
  const char* body;
  const char* expected;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A mismatch does not stop the loop, and the streamed body tells which case failed.
    EXPECT_EQ(transcript(showProgram(c.body)), c.expected) << c.body;
  }
}

// Amounts hold four decimals, and a half in the fifth goes to the even neighbour: 0.00005 is half
// a unit and becomes 0, 0.00015 is one and a half units and becomes 0.0002. Adding 0.1 ten times
// gives exactly 1, which Double arithmetic would miss.
TEST(ConformanceCurrency, ExactAmounts) {
  runCases({
      {"Show CCur(0.1) + CCur(0.2)", "Currency 0.3\n"},
      {"Debug.Print CCur(0.1) + CCur(0.2) = CCur(0.3); 0.1 + 0.2 = 0.3", "TrueFalse\n"},
      {"Dim c As Currency, i As Integer\nFor i = 1 To 10: c = c + 0.1: Next\nDebug.Print c = 1",
       "True\n"},
      {"Show 1.5@", "Currency 1.5\n"},
      {"Show 922337203685477.5807@", "Currency 922337203685477.5807\n"},
      {"Dim price@\nprice = 2.25\nShow price", "Currency 2.25\n"},
      {"Show CCur(\"123456789.1234\") * 3", "Currency 370370367.3702\n"},
      {"Show CCur(\"0.00005\")", "Currency 0\n"},
      {"Show CCur(\"0.00015\")", "Currency 0.0002\n"},
      {"Show CCur(\" -12.5 \")", "Currency -12.5\n"},
      {"Show CCur(True)", "Currency -1\n"},
      {"Show CCur(\"abc\")", "error 13 line 11\n"},
      {"Debug.Print VarType(CCur(1)) = vbCurrency; TypeName(1@)", "TrueCurrency\n"},
  });
}

TEST(ConformanceCurrency, ResultTypes) {
  runCases({
      {"Show CCur(1.5) + 2", "Currency 3.5\n"},
      {"Show CCur(1.5) - CLng(2)", "Currency -0.5\n"},
      {"Dim b As Byte\nb = 3\nShow CCur(1.25) * b", "Currency 3.75\n"},
      {"Show CCur(1.5) * CCur(1.5)", "Currency 2.25\n"},
      {"Show CCur(1.5) * 2.5", "Double 3.75\n"},
      {"Show 2.5 * CCur(1.5)", "Double 3.75\n"},
      {"Show CCur(1.5) * CSng(0.5)", "Currency 0.75\n"},
      {"Show CCur(1.5) + 2.25", "Currency 3.75\n"},
      {"Show 2.25 - CCur(1.5)", "Currency 0.75\n"},
      {"Dim c As Currency, d As Double\nc = 1.5\nd = 0.125\nShow c - d", "Currency 1.375\n"},
      {"Show CCur(1.5) + CSng(0.5)", "Currency 2\n"},
      {"Show CCur(3) / CCur(2)", "Double 1.5\n"},
      {"Show CCur(7) \\ 2", "Long 3\n"},
      {"Show CCur(7) Mod 4", "Long 3\n"},
      {"Show -CCur(3)", "Currency -3\n"},
      {"Show Abs(CCur(-3.25))", "Currency 3.25\n"},
      {"Debug.Print CCur(1) = 1; CCur(2.5) > 2; CCur(1) < CCur(0.5)", "TrueTrueFalse\n"},
  });
}

// The largest amount is 922337203685477.5807, so 922337203685477 + 1 overflows. Round sees true
// ties because the digits are exact: 2.345 goes to 2.34 and 2.355 to 2.36.
TEST(ConformanceCurrency, OverflowRoundingAndTexts) {
  runCases({
      {"Show CCur(922337203685478#)", "error 6 line 11\n"},
      {"Dim c As Currency\nc = 922337203685477@\nc = c + 1", "error 6 line 13\n"},
      {"Show CCur(1000000000) * CCur(1000000000)", "error 6 line 11\n"},
      {"Dim c As Currency\nc = -922337203685477@\nShow c - 1", "error 6 line 13\n"},
      {"Show Int(CCur(-2.5))", "Currency -3\n"},
      {"Show Fix(CCur(-2.5))", "Currency -2\n"},
      {"Show Round(CCur(2.345), 2)", "Currency 2.34\n"},
      {"Show Round(CCur(2.355), 2)", "Currency 2.36\n"},
      {"Debug.Print Str(CCur(1.5)); \"|\"; CStr(CCur(-0.25)); \"|\"; CCur(2.5)",
       " 1.5|-0.25| 2.5 \n"},
      {"Debug.Print Format(CCur(1234.5), \"#,##0.00\"); \"|\"; Format(922337203685477.5807@, "
       "\"0.0000\"); \"|\"; Format(CCur(3), \"Currency\")",
       "1,234.50|922337203685477.5807|$3.00\n"},
  });
}

}  // namespace
}  // namespace tavlo::testing
