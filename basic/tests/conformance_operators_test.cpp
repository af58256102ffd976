// Conformance of operators, result types, conversions, rounding and overflow.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

// A body for showProgram and its full transcript, where a value appears as its type name followed
// by its text.
struct Case {
  const char* body;
  const char* expected;
};

// For bodies that use Show. Error lines start at 11 here, but at 2 in the test further down that
// calls mainWith itself, so a case moved between the two needs its line numbers changed.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(transcript(showProgram(c.body)), c.expected) << c.body;
  }
}

TEST(ConformanceOperators, ArithmeticResultTypes) {
  runCases({
      {"Show 2 + 3", "Integer 5\n"},
      {"Show 2 * 20000", "error 6 line 11\n"},
      {"Show 40000 + 1", "Long 40001\n"},
      {"Show 7 / 2", "Double 3.5\n"},
      {"Show 7 \\ 2", "Integer 3\n"},
      {"Show -7 \\ 2", "Integer -3\n"},
      {"Show 7 Mod -3", "Integer 1\n"},
      {"Show -7 Mod 3", "Integer -1\n"},
      {"Show 5.5 \\ 2", "Long 3\n"},
      {"Show 2 ^ 10", "Double 1024\n"},
      {"Show -2 ^ 2", "Double -4\n"},
      {"Show 2 ^ 3 ^ 2", "Double 64\n"},
      {"Show 2 ^ -1", "Double 0.5\n"},
      {"Show 2 + 3 * 4", "Integer 14\n"},
      {"Show 10 - 2 - 3", "Integer 5\n"},
      {"Show 5 Mod 3 * 2", "Integer 5\n"},
      {"Show 1 + 2 & 3", "String 33\n"},
      {"Show 1.5 + 1", "Double 2.5\n"},
      {"Show True + True", "Integer -2\n"},
      {"Show \"3\" + 4", "Double 7\n"},
      {"Show \"3\" & 4", "String 34\n"},
      {"Show \"a\" + \"b\"", "String ab\n"},
      {"Dim s As Single: s = 1 / 3: Show s", "Single 0.3333333\n"},
      {"Dim c As Currency: c = 1.23456: Show c", "Currency 1.2346\n"},
      {"Dim c As Currency: c = 2.5: Show c * 3", "Currency 7.5\n"},
      {"Dim d As Date: d = #2024-01-30#: Show d + 2", "Date 2024-02-01\n"},
      {"Show #2024-03-01# - #2024-02-01#", "Double 29\n"},
  });
}

// Typed variables and literals overflow, while the same sums on a Variant move to the next wider
// type: 32767 + 1 becomes Long, and 2147483647 + 1 becomes Double. A result that fits stays
// Integer, as 255 - 300 does. Dividing by zero is error 11, except that 0 / 0 is error 6. Double
// results past the range also raise error 6 instead of becoming infinite.
TEST(ConformanceOperators, OverflowAndVariantPromotion) {
  runCases({
      {"Dim i As Integer\ni = 32767\ni = i + 1", "error 6 line 13\n"},
      {"Dim l As Long\nl = 2147483647\nl = l + 1", "error 6 line 13\n"},
      {"Dim b As Byte\nb = 255\nb = b + 1", "error 6 line 13\n"},
      {"Dim i As Integer\ni = -32768\ni = -i", "error 6 line 13\n"},
      {"Dim i As Integer\ni = 40000", "error 6 line 12\n"},
      {"Show 32767 + 1", "error 6 line 11\n"},
      {"Dim v\nv = 32767\nv = v + 1\nShow v", "Long 32768\n"},
      {"Dim v\nv = 200\nShow v * 200", "Long 40000\n"},
      {"Dim v\nv = 2147483647\nShow v + 1", "Double 2147483648\n"},
      {"Dim v As Variant\nv = 255\nShow v - 300", "Integer -45\n"},
      {"Show 1 / 0", "error 11 line 11\n"},
      {"Show 1 \\ 0", "error 11 line 11\n"},
      {"Show 0 / 0", "error 6 line 11\n"},
      {"Dim x As Double\nx = 10 ^ 308\nx = x * 10", "error 6 line 13\n"},
      {"Show #9999-12-31# + 1", "error 6 line 11\n"},
      {"Show CDate(3000000)", "error 6 line 11\n"},
      {"Dim d As Date\nd = 1E+30", "error 6 line 12\n"},
  });
}

// Double arithmetic on a Long local and a constant, \ and Mod of a Long local by a constant,
// and s = s + x op c on a Double local: the shapes of tight loops, with their errors.
TEST(ConformanceOperators, ArithmeticOnLongLocalsAndConstants) {
  const struct {
    // Starts with its own Dim, since mainWith supplies no variables. Loops go through negative
    // values of i to cover remainders below zero.
    const char* body;
    // Output printed before a failure stays in the transcript, so one case expects " 0 " and then
    // an error line.
    const char* expected;
  } cases[] = {
      {"Dim i As Long, s As Double\nFor i = -3 To 10\n  s = s + (i Mod 7) * 0.5\nNext\n"
       "Debug.Print s",
       " 10.5 \n"},
      {"Dim i As Long, s As Double\nFor i = -9 To 14\n  s = s - (i Mod 4) / 8\n"
       "  s = s + (i \\ 3) * 2\nNext\nDebug.Print s",
       " 35 \n"},
      {"Dim i As Long, s As Double\nFor i = -5 To 5\n  s = s + i * 0.5\n  s = s - (i + 0.25)\n"
       "  s = s + (i - 1.5)\n  s = s + i / 4\nNext\nDebug.Print s",
       "-19.25 \n"},
      {"Dim i As Long, d As Double\ni = 7\nd = i * 0.5 + (i Mod 4) / 2 - (i \\ 2) * 3\n"
       "Debug.Print d; (i Mod 3) + 0.5; i - 0.5",
       "-4  1.5  6.5 \n"},
      {"Dim i As Long, v As Variant\ni = 9\nv = (i Mod 4) * 2.5\n"
       "Debug.Print TypeName(v); v; TypeName(i Mod 4); TypeName(i * 0.5)",
       "Double 2.5 LongDouble\n"},
      {"Dim i As Long, s As Double\ni = 5\ns = s + (i Mod 0) * 0.5", "error 11 line 4\n"},
      {"Dim i As Long\ni = -2147483647 - 1\nDebug.Print i Mod -1\nDebug.Print i \\ -1",
       " 0 \nerror 6 line 5\n"},
      {"Dim i As Long, s As Double\ni = 0\ns = s + i / 0", "error 6 line 4\n"},
      {"Dim i As Long, s As Double\ni = 3\ns = s + i / 0", "error 11 line 4\n"},
      {"Dim i As Long, s As Double\ni = 3\ns = 1E308\ns = s + (i Mod 7) * 1E308",
       "error 6 line 5\n"},
      {"Dim i As Long, s As Double\ni = 3\ns = 1E308\ns = s + i * 1E308", "error 6 line 5\n"},
      {"Dim i As Long, s As Double\ni = 3\ns = 1.5E308\ns = s + (i Mod 7) * 1E307",
       "error 6 line 5\n"},
      {"Dim i As Long, s As Double\nOn Error Resume Next\ni = 2\ns = 1\n"
       "s = s + (i Mod 0) * 0.5\nDebug.Print Err.Number; s",
       " 11  1 \n"},
  };
  // The element type has no name, so the loop needs auto and cannot share runCases.
  for (const auto& c : cases) {
    EXPECT_EQ(transcript(mainWith(c.body)), c.expected) << c.body;
  }
}

TEST(ConformanceOperators, HalvesRoundToEvenInConversions) {
  runCases({
      {"Show CInt(2.5)", "Integer 2\n"},
      {"Show CInt(3.5)", "Integer 4\n"},
      {"Show CInt(-2.5)", "Integer -2\n"},
      {"Show CLng(0.5)", "Long 0\n"},
      {"Show CLng(1.5)", "Long 2\n"},
      {"Dim i As Integer\ni = 2.5\nShow i", "Integer 2\n"},
      {"Dim i As Integer\ni = 3.5\nShow i", "Integer 4\n"},
      {"Dim l As Long\nl = \"6.5\"\nShow l", "Long 6\n"},
      {"Show Round(2.5)", "Double 2\n"},
      {"Show Round(3.5)", "Double 4\n"},
      {"Show Round(0.125, 2)", "Double 0.12\n"},
      {"Show Round(0.375, 2)", "Double 0.38\n"},
      {"Show Round(1.005, 2)", "Double 1\n"},
      {"Show 6.5 \\ 1", "Long 6\n"},
      {"Show Int(-2.5)", "Double -3\n"},
      {"Show Fix(-2.5)", "Double -2\n"},
      {"Show CInt(\"abc\")", "error 13 line 11\n"},
      {"Show CInt(32767.5)", "error 6 line 11\n"},
      // Rounded first, then checked against the range.
      {"Show CInt(-32768.5)", "Integer -32768\n"},
      {"Show CInt(-32769.5)", "error 6 line 11\n"},
      {"Show CLng(-2147483648.5)", "Long -2147483648\n"},
      {"Show CLng(2147483647.5)", "error 6 line 11\n"},
      {"Dim i As Integer\ni = -32768.5\nShow i", "Integer -32768\n"},
      {"Dim b As Byte\nb = -0.5\nShow b", "Byte 0\n"},
      {"Dim b As Byte\nb = 255.5\nShow b", "error 6 line 12\n"},
  });
}

// And, Or, Xor and Not work on bits for Integers, so 5 And 3 is 1 and Not 0 is -1, while Boolean
// operands give a Boolean. Comparisons bind tighter than Not, which makes Not 1 = 2 true. Null
// spreads through an expression unless the other side settles it, as in Null And False; & treats
// it as empty text, and If takes the Else branch.
TEST(ConformanceOperators, ComparisonsAndLogic) {
  runCases({
      {"Show 1 = 1", "Boolean True\n"},
      {"Show CInt(True)", "Integer -1\n"},
      {"Show 3 > 2 And 2 > 1", "Boolean True\n"},
      {"Show Not 1 = 2", "Boolean True\n"},
      {"Show 5 And 3", "Integer 1\n"},
      {"Show 5 Or 3", "Integer 7\n"},
      {"Show 5 Xor 3", "Integer 6\n"},
      {"Show Not 0", "Integer -1\n"},
      {"Show Not True", "Boolean False\n"},
      {"Show True Imp False", "Boolean False\n"},
      {"Show False Eqv False", "Boolean True\n"},
      {"Show \"abc\" < \"abd\"", "Boolean True\n"},
      {"Show \"B\" < \"a\"", "Boolean True\n"},
      {"Show \"10\" = 10", "Boolean True\n"},
      {"Dim v, w\nv = \"10\"\nw = 9\nShow v > w", "Boolean True\n"},
      {"Show IsNull(Null + 1)", "Boolean True\n"},
      {"Show \"x\" & Null", "String x\n"},
      {"Show Null = 1", "Null\n"},
      {"Show Null And False", "Boolean False\n"},
      {"Show Null Or True", "Boolean True\n"},
      {"If Null Then Debug.Print \"yes\" Else Debug.Print \"no\"", "no\n"},
  });
}

// Without Option Compare Text the match respects case, so "ABC" does not match "a*". A bracket
// that is never closed is error 93, not a failed match.
TEST(ConformanceOperators, Like) {
  runCases({
      {"Show \"abc\" Like \"a*\"", "Boolean True\n"},
      {"Show \"abc\" Like \"a?c\"", "Boolean True\n"},
      {"Show \"a1\" Like \"a#\"", "Boolean True\n"},
      {"Show \"b\" Like \"[a-c]\"", "Boolean True\n"},
      {"Show \"d\" Like \"[!a-c]\"", "Boolean True\n"},
      {"Show \"ABC\" Like \"a*\"", "Boolean False\n"},
      {"Show \"x\" Like \"[a-\"", "error 93 line 11\n"},
  });
}

TEST(ConformanceOperators, OptionCompareTextAppliesToTheModule) {
  // Put together by hand because the option has to come before the procedures of the module, ahead
  // of the text in kShowPrelude.
  const std::string program = std::string("Option Compare Text\n") + kShowPrelude +
                              "Sub Main()\n"
                              "Show \"B\" < \"a\"\n"
                              "Show \"ABC\" Like \"a*\"\n"
                              "Show InStr(\"xAbc\", \"ab\")\n"
                              "Show StrComp(\"abc\", \"ABC\")\n"
                              "End Sub\n";
  // The first two results are the reverse of those the earlier tests expect for the same
  // expressions. InStr finds "ab" at position 2, and StrComp returns 0 for texts that differ only
  // in case.
  EXPECT_EQ(transcript(program), "Boolean False\nBoolean True\nLong 2\nInteger 0\n");
}

// Hex literals that fit 16 bits are read as Integer bit patterns, so &HFFFF is -1 and &H10000 is
// the first Long. A decimal literal too big for Long becomes Double. Val skips spaces and stops at
// the first character it cannot use: " 1 2 . 5" gives 12.5 and "12abc" gives 12. Str keeps a
// leading space where a minus sign would stand. Show TypeName(1.5) prints "String Double" because
// the name itself is a String.
TEST(ConformanceOperators, ConversionFunctions) {
  runCases({
      {"Show CStr(1.5)", "String 1.5\n"},
      {"Show CStr(True)", "String True\n"},
      {"Show CLng(\"12\")", "Long 12\n"},
      {"Show CDbl(\"1.25E2\")", "Double 125\n"},
      {"Show CSng(0.1)", "Single 0.1\n"},
      {"Show CBool(\"True\")", "Boolean True\n"},
      {"Show CBool(0)", "Boolean False\n"},
      {"Show CDate(\"2024-02-29 13:05:00\")", "Date 2024-02-29 13:05:00\n"},
      {"Show CDate(\"2/29/2024\")", "Date 2024-02-29\n"},
      {"Show Val(\"12abc\")", "Double 12\n"},
      {"Show Val(\" 1 2 . 5\")", "Double 12.5\n"},
      {"Show Val(\"&H10\")", "Double 16\n"},
      {"Show Str(5)", "String  5\n"},
      {"Show Str(-5)", "String -5\n"},
      {"Show &HFF", "Integer 255\n"},
      {"Show &HFFFF", "Integer -1\n"},
      {"Show &H10000", "Long 65536\n"},
      {"Show 1E3", "Double 1000\n"},
      {"Show 12#", "Double 12\n"},
      {"Show 5&", "Long 5\n"},
      {"Show 2147483648", "Double 2147483648\n"},
      {"Show IsNumeric(\"1.5\")", "Boolean True\n"},
      {"Show IsNumeric(\"x\")", "Boolean False\n"},
      {"Show TypeName(1.5)", "String Double\n"},
      {"Dim a(2) As Long: Show TypeName(a)", "String Long()\n"},
      {"Show IIf(1 > 2, \"a\", \"b\")", "String b\n"},
      {"Show Abs(-3)", "Integer 3\n"},
      {"Show Sgn(-2.5)", "Integer -1\n"},
      {"Show Sqr(16)", "Double 4\n"},
      {"Show Sqr(-1)", "error 5 line 11\n"},
      {"Show Log(0)", "error 5 line 11\n"},
      {"Show Exp(0) + Sin(0) + Cos(0) + Tan(0) + Atn(0)", "Double 2\n"},
  });
}

// Program text and the texts of numbers keep "." whatever locale the program runs under (ctest
// runs this a second time under a comma locale).
TEST(ConformanceOperators, DecimalLiteralsAndNumberTextsUseThePoint) {
  // Val("3,75") must give 3, since the comma ends the number; a parser that followed a comma
  // locale would read 3.75. Literals, conversions to text and joining with & are each covered, so
  // a locale-dependent step in one of them shows up as a failed case. The comma in the Format case
  // separates thousands and is not a decimal sign.
  runCases({
      {"Show 2.5 * 2", "Double 5\n"},
      {"Show 0 + .5 + 5.", "Double 5.5\n"},
      {"Show 1.5E-3", "Double 0.0015\n"},
      {"Show 2.5D2", "Double 250\n"},
      {"Show 0.1!", "Single 0.1\n"},
      {"Show 1.25@ * 2", "Currency 2.5\n"},
      {"Show CStr(2.5)", "String 2.5\n"},
      {"Show Str(-0.25)", "String -0.25\n"},
      {"Show \"x\" & 0.75", "String x0.75\n"},
      {"Show Val(\"3.75\")", "Double 3.75\n"},
      {"Show Val(\"3,75\")", "Double 3\n"},
      {"Show CDbl(\"1.5E1\")", "Double 15\n"},
      {"Show CCur(\"0.125\")", "Currency 0.125\n"},
      {"Show Format(1234.5, \"#,##0.00\")", "String 1,234.50\n"},
  });
}

}  // namespace
}  // namespace tavlo::testing
