// The engine's limits under hostile program texts and data: deep expression trees, program
// texts compiled away from the caller's stack, the size of texts a program builds, files that
// are no regular files, and the start and end of runs.
#include <gtest/gtest.h>

#include <string>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

// x = 1 + 1 + ... + 1 with the given number of terms, on line 3 of the program.
std::string chainProgram(int terms, const char* op) {
  std::string chain = "1";
  for (int i = 1; i < terms; ++i) {
    chain += op;
    chain += "1";
  }
  return "Sub Main()\n  Dim x\n  x = " + chain + "\n  Debug.Print Len(CStr(x))\nEnd Sub\n";
}

TEST(Limits, LongOperatorChainsCompileToAnErrorOrRun) {
  struct Case {
    int terms;
    const char* op;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {12000, "+", "compile error 3:"},
      {12000, " & ", "compile error 3:"},
      {12000, " And ", "compile error 3:"},
      {900, "+", " 3 \n"},
      {900, " & ", " 900 \n"},
  };
  for (const Case& c : cases) {
    const std::string result = transcript(chainProgram(c.terms, c.op));
    EXPECT_EQ(result.substr(0, c.expected.size()), c.expected) << c.terms << c.op;
    if (c.expected.starts_with("compile")) {
      EXPECT_NE(result.find("Expression too complex"), std::string::npos) << result;
    }
  }
}

TEST(Limits, LongMemberAndCallChainsAreRefused) {
  std::string members = "a";
  for (int i = 0; i < 5000; ++i)
    members += ".b";
  std::string calls = "a";
  for (int i = 0; i < 5000; ++i)
    calls += "(1)";
  for (const std::string& chain : {members, calls}) {
    const std::string result = transcript("Sub Main()\n  Dim a\n  Debug.Print " + chain +
                                          "\nEnd Sub\n");
    EXPECT_EQ(result.substr(0, 16), "compile error 3:") << result.substr(0, 80);
  }
}

}  // namespace
}  // namespace tavlo::testing
