// Conformance of Array(...), ParamArray, IsMissing of optional Variants and Option Base.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

// Hands short Basic programs to transcript and compares all they print, or the error that ends
// them, with a literal text. A case owns its program as a string because the text is joined from
// mainWith, a shared function or extra procedures. In the expected texts a number has a minus sign
// or a space in front and a space behind, while strings and Booleans have neither.
struct Case {
  const char* name;
  std::string program;
  const char* expected;
};

// EXPECT_EQ lets the remaining cases run after a mismatch, and the name tells which one failed.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(transcript(c.program), c.expected) << c.name;
  }
}

// Missing elements are skipped, so Sum(1, , 2) gives 3 instead of an error from adding the gap.
// Without arguments the loop body never runs and the result stays 0.
const char* const kSum =
    "Function Sum(ParamArray values() As Variant) As Double\n"
    "  Dim v\n"
    "  For Each v In values\n"
    "    If Not IsMissing(v) Then Sum = Sum + v\n"
    "  Next\n"
    "End Function\n";

TEST(ConformanceArgumentLists, ArrayFunction) {
  runCases({
      {"items, bounds and type",
       mainWith("Dim a\na = Array(1, \"two\", 3.5)\nDebug.Print LBound(a); UBound(a); a(1); "
                "TypeName(a); TypeName(a(0))"),
       " 0  2 twoVariant()Integer\n"},
      {"empty", mainWith("Dim a\na = Array()\nDebug.Print UBound(a); IsArray(a)"), "-1 True\n"},
      {"nested and indexed at once",
       mainWith("Dim t\nt = Array(Array(1, 2), Array(3, 4))\nDebug.Print t(1)(0); Array(7, "
                "8)(1)\nt(0)(1) = 20\nDebug.Print t(0)(1)"),
       " 3  8 \n 20 \n"},
      {"items are copies",
       mainWith("Dim d(1) As Long, t\nt = Array(d)\nd(0) = 5\nDebug.Print t(0)(0)"), " 0 \n"},
      {"into a Variant array variable",
       mainWith("Dim a() As Variant\na = Array(\"x\", \"y\")\nDebug.Print Join(a, \"+\")"),
       "x+y\n"},
      {"not into a typed array", mainWith("Dim a() As Long\na = Array(1, 2)"), "error 13 line 3\n"},
      {"an omitted item", mainWith("Dim a\na = Array(1, , 2)"),
       "compile error 3:14: Expected: expression\n"},
  });
}

// An empty ParamArray has bounds 0 to -1 and itself counts as Missing. A skipped argument keeps
// its place: Count 1, , 3 has three elements, of which p(1) is Missing. Compile errors point at
// the offending token, such as the comma at 1:21 or Long at 1:25.
TEST(ConformanceArgumentLists, ParamArray) {
  runCases({
      {"any number of arguments",
       std::string(kSum) + mainWith("Debug.Print Sum(); Sum(1); Sum(1, 2.5, 3)"), " 0  1  6.5 \n"},
      {"after fixed parameters, counted from 0",
       "Sub Log(prefix As String, ParamArray parts())\n  Dim i As Integer, s As String\n"
       "  For i = LBound(parts) To UBound(parts)\n    s = s & \"[\" & parts(i) & \"]\"\n  Next\n"
       "  Debug.Print prefix; LBound(parts); UBound(parts); s\nEnd Sub\n" +
           mainWith("Log \"a\", 1, \"b\"\nLog \"none\""),
       "a 0  1 [1][b]\nnone 0 -1 \n"},
      {"omitted arguments are Missing",
       std::string(kSum) +
           "Sub Count(ParamArray p())\n  Debug.Print UBound(p) + 1; IsMissing(p(1))\n"
           "End Sub\n" +
           mainWith("Debug.Print Sum(1, , 2)\nCount 1, , 3"),
       " 3 \n 3 True\n"},
      {"no arguments at all is Missing",
       "Sub Probe(ParamArray p())\n  Debug.Print IsMissing(p); UBound(p)\nEnd Sub\n" +
           mainWith("Probe\nProbe 1"),
       "True-1 \nFalse 0 \n"},
      {"handed on as one array",
       "Sub Outer(ParamArray p())\n  Inner p\nEnd Sub\nSub Inner(v)\n  Debug.Print "
       "TypeName(v); UBound(v); v(1)\nEnd Sub\n" +
           mainWith("Outer \"a\", \"b\""),
       "Variant() 1 b\n"},
      {"with Optional is refused", "Sub F(Optional a, ParamArray p())\nEnd Sub\n" + mainWith(""),
       "compile error 1:30: ParamArray cannot be used with Optional arguments\n"},
      {"must be last", "Sub F(ParamArray p(), x)\nEnd Sub\n" + mainWith(""),
       "compile error 1:21: Expected: ) after the ParamArray parameter\n"},
      {"only Variant", "Sub F(ParamArray p() As Long)\nEnd Sub\n" + mainWith(""),
       "compile error 1:25: Expected: Variant\n"},
  });
}

// Of the three optional parameters only a can be Missing: b falls back to 5 and c to 0. Pass hands
// its own Missing x on to Show, so the third line equals the first. With Option Base 1, Dim a(3)
// runs from 1 to 3.
TEST(ConformanceArgumentLists, IsMissingAndOptionBase) {
  runCases({
      {"optional Variants",
       "Sub Show(Optional a, Optional b As Variant = 5, Optional c As Integer)\n  Debug.Print "
       "IsMissing(a); IsMissing(b); IsMissing(c); b; c\nEnd Sub\n"
       "Sub Pass(Optional x)\n  Show x\nEnd Sub\n" +
           mainWith("Show\nShow 1, 2, 3\nPass"),
       "TrueFalseFalse 5  0 \nFalseFalseFalse 2  3 \nTrueFalseFalse 5  0 \n"},
      {"a missing value used in an expression",
       "Sub F(Optional a)\n  Debug.Print a + 1\nEnd Sub\n" + mainWith("F"), "error 449 line 2\n"},
      {"Sub Main with optional parameters runs",
       "Sub Main(Optional n As Integer = 3, Optional t)\n  Debug.Print n; IsMissing(t)\nEnd Sub\n",
       " 3 True\n"},
      {"option base 1",
       "Option Base 1\n" + mainWith("Dim a(3) As Integer, b\nb = Array(\"x\", \"y\")\nReDim c(2)\n"
                                    "Debug.Print LBound(a); UBound(a); LBound(b); b(1); LBound(c)"),
       " 1  3  1 x 1 \n"},
      {"option base 1 leaves Split and ParamArray at 0",
       "Option Base 1\nSub P(ParamArray p())\n  Debug.Print LBound(p)\nEnd Sub\n" +
           mainWith("Debug.Print LBound(Split(\"a b\"))\nP 1"),
       " 0 \n 0 \n"},
  });
}

}  // namespace
}  // namespace tavlo::testing
