// Conformance of the text functions and of Format.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

struct Case {
  // Pasted as it stands into a Basic statement, so quotes are escaped for C++ and, inside a Basic
  // text, doubled once more.
  const char* expression;
  const char* expected;
};

// Each expression is printed with Debug.Print, its text between brackets.
void runCases(const std::vector<Case>& cases) {
  // Joining with & turns a number into plain text, without the blanks Debug.Print puts around it:
  // Len("abc") gives [3], not [ 3 ]. The brackets make leading and trailing blanks visible, which
  // the Trim and Space cases depend on. An expression that raises an error prints no brackets and
  // so cannot be listed here.
  for (const Case& c : cases) {
    EXPECT_EQ(transcript(mainWith(std::string("Debug.Print \"[\" & ") + c.expression + " & \"]\"")),
              std::string("[") + c.expected + "]\n")
        << c.expression;
  }
}

// Positions count from 1 and in characters, so a letter outside ASCII takes one place. Asking for
// more than there is gives what is left, or an empty text, and a search without a hit gives 0.
TEST(ConformanceStrings, TextFunctions) {
  // InStrRev with start 4 passes over the b at 5 and finds the one at 2. Replace with start 3 also
  // drops what lies before it, so "a-b-c" yields "b+c". Splitting an empty text gives an array
  // without elements, whose upper bound is -1, and a limit of 2 leaves the rest unsplit as "b c".
  // Str keeps a place for the sign, which makes Str(12) three characters long. The euro sign has
  // code 128 as in Windows code page 1252, not its Unicode number.
  runCases({
      {"Len(\"abc\")", "3"},
      {"Len(\"h\u00e9llo\")", "5"},
      {"Left(\"abcdef\", 2)", "ab"},
      {"Left(\"ab\", 5)", "ab"},
      {"Right(\"abcdef\", 2)", "ef"},
      {"Mid(\"abcdef\", 2, 3)", "bcd"},
      {"Mid(\"abcdef\", 4)", "def"},
      {"Mid(\"h\u00e9llo\", 2, 2)", "\u00e9l"},
      {"Mid(\"abc\", 10)", ""},
      {"InStr(\"abcabc\", \"c\")", "3"},
      {"InStr(4, \"abcabc\", \"c\")", "6"},
      {"InStr(\"abc\", \"x\")", "0"},
      {"InStr(\"abc\", \"\")", "1"},
      {"InStr(1, \"ABC\", \"b\", vbTextCompare)", "2"},
      {"InStrRev(\"abcabc\", \"b\")", "5"},
      {"InStrRev(\"abcabc\", \"b\", 4)", "2"},
      {"Replace(\"a-b-c\", \"-\", \"+\")", "a+b+c"},
      {"Replace(\"a-b-c\", \"-\", \"\", 1, 1)", "ab-c"},
      {"Replace(\"a-b-c\", \"-\", \"+\", 3)", "b+c"},
      {"Replace(\"aAa\", \"a\", \"x\", 1, -1, vbTextCompare)", "xxx"},
      {"Trim(\"  a b  \")", "a b"},
      {"LTrim(\"  a  \")", "a  "},
      {"RTrim(\"  a  \")", "  a"},
      {"UCase(\"abc\u00e9\")", "ABC\u00c9"},
      {"LCase(\"ABC\")", "abc"},
      {"Space(3)", "   "},
      {"String(3, \"xy\")", "xxx"},
      {"String(2, 65)", "AA"},
      {"StrComp(\"a\", \"b\")", "-1"},
      {"StrComp(\"b\", \"a\")", "1"},
      {"StrComp(\"A\", \"a\", vbTextCompare)", "0"},
      {"Join(Split(\"a,b,,c\", \",\"), \"|\")", "a|b||c"},
      {"UBound(Split(\"\"))", "-1"},
      {"Join(Split(\"a b c\", \" \", 2), \"|\")", "a|b c"},
      {"Chr(65) & Chr(176)", "A\u00b0"},
      {"Asc(\"A\")", "65"},
      {"Asc(\"\u20ac\")", "128"},
      {"Chr$(66) & Left$(\"xy\", 1)", "Bx"},
      {"Len(Str(12))", "3"},
      {"CStr(0.1 + 0.2)", "0.3"},
      {"CStr(1E+20)", "1E+20"},
      {"CStr(1.5E-05)", "1.5E-05"},
  });
}

TEST(ConformanceStrings, InvalidArgumentsAreErrors) {
  // Unlike a start past the end, which yields an empty text, a start below 1 is an error.
  EXPECT_EQ(transcript(mainWith("Debug.Print Mid(\"abc\", 0)")), "error 5 line 2\n");
  EXPECT_EQ(transcript(mainWith("Debug.Print Left(\"abc\", -1)")), "error 5 line 2\n");
  // The code must stand for a single character of the code page, and 300 lies above the last one,
  // 255.
  EXPECT_EQ(transcript(mainWith("Debug.Print Chr(300)")), "error 5 line 2\n");
  EXPECT_EQ(transcript(mainWith("Debug.Print Asc(\"\")")), "error 5 line 2\n");
  // Null passes through Len and is printed as a word; it does not raise an error.
  EXPECT_EQ(transcript(mainWith("Debug.Print Len(Null)")), "Null\n");
  // A percentage beyond the range of a Double overflows.
  EXPECT_EQ(transcript(mainWith("Debug.Print Format(1E+308, \"0%\")")), "error 6 line 2\n");
}

// Number formats: digit placeholders, grouping, percent, exponents, separate sections by sign, and
// the named formats. A numeric text is converted first, so "42" with "000" gives 042.
TEST(ConformanceStrings, FormatOfNumbers) {
  // Halves are rounded away from zero; 2.5 and 0.125 are exact in binary, so 3 and 0.13 really
  // test that rule. A 0 forces a digit while # leaves it out, hence ".5" for 0.5. A second section
  // takes over negative numbers and supplies its own sign, which is why -3.2 becomes (3.2), and a
  // third one serves zero. E+ shows the sign of the exponent in both directions.
  runCases({
      {"Format(1234.567, \"#,##0.00\")", "1,234.57"},
      {"Format(1234567, \"#,##0\")", "1,234,567"},
      {"Format(0.5, \"0%\")", "50%"},
      {"Format(5, \"000\")", "005"},
      {"Format(2.5, \"0\")", "3"},
      {"Format(0.125, \"0.00\")", "0.13"},
      {"Format(1.5, \"0.00E+00\")", "1.50E+00"},
      {"Format(12345, \"0.0E+00\")", "1.2E+04"},
      {"Format(0.00012, \"0.00E-00\")", "1.20E-04"},
      {"Format(-3.2, \"0.0;(0.0)\")", "(3.2)"},
      {"Format(-3.2, \"0.0\")", "-3.2"},
      {"Format(0, \"0.0;-0.0;zero\")", "zero"},
      {"Format(3.1, \"#.##\")", "3.1"},
      {"Format(0.5, \"#.##\")", ".5"},
      {"Format(7, \"\"\"No.\"\" 0\")", "No. 7"},
      {"Format(3.14159, \"Fixed\")", "3.14"},
      {"Format(1234.5, \"Standard\")", "1,234.50"},
      {"Format(0.256, \"Percent\")", "25.60%"},
      {"Format(0.000123, \"Scientific\")", "1.23E-04"},
      {"Format(1234.5, \"Currency\")", "$1,234.50"},
      {"Format(-1234.5, \"Currency\")", "($1,234.50)"},
      {"Format(1, \"Yes/No\")", "Yes"},
      {"Format(0, \"On/Off\")", "Off"},
      {"Format(12)", "12"},
      {"Format(1.5)", "1.5"},
      {"Format(\"42\", \"000\")", "042"},
      {"Format(\"abc\", \">\")", "ABC"},
      {"Format(123456789, \"0\")", "123456789"},
      {"Format(1E+16, \"0\")", "10000000000000000"},
  });
}

// Date formats applied to date literals, to a number and to a text, the last two being converted
// to a date first.
TEST(ConformanceStrings, FormatOfDates) {
  // The letter m depends on its neighbours: after an hour it means minutes, as in h:mm, and
  // elsewhere the month, while n means minutes by itself. With an AM/PM marker the hour runs from
  // 1 to 12, so 14:07 is 2:07 PM and 00:30 is 12:30 am, in the letter case of the marker. The
  // number 45356 counts days from 30 December 1899.
  runCases({
      {"Format(#2024-03-05 14:07:09#, \"dd/mm/yyyy hh:nn:ss\")", "05/03/2024 14:07:09"},
      {"Format(#2024-03-05#, \"mmm d, yyyy\")", "Mar 5, 2024"},
      {"Format(#2024-03-05#, \"dddd, mmmm d\")", "Tuesday, March 5"},
      {"Format(#2024-03-05 14:07:09#, \"h:mm AM/PM\")", "2:07 PM"},
      {"Format(#2024-03-05 00:30:00#, \"hh:mm am/pm\")", "12:30 am"},
      {"Format(#2024-03-05#, \"yy-m-d\")", "24-3-5"},
      {"Format(#2024-03-05 14:07:09#, \"Short Date\")", "2024-03-05"},
      {"Format(#2024-03-05 14:07:09#, \"Long Time\")", "14:07:09"},
      {"Format(#2024-03-05 14:07:09#, \"Short Time\")", "14:07"},
      {"Format(#2024-03-05#, \"Long Date\")", "Tuesday, March 5, 2024"},
      {"Format(45356, \"yyyy-mm-dd\")", "2024-03-05"},
      {"Format(\"2024-03-05\", \"dd.mm.yy\")", "05.03.24"},
  });
}

// A semicolon puts items side by side and a comma moves to the next print zone, 14 columns wide,
// so y starts in column 15. Either a number or a text may be followed by more; only numbers bring
// blanks of their own.
TEST(ConformanceStrings, PrintListsAndZones) {
  // The semicolon that ends the line with "p" holds the line open, so "q" joins it, and the
  // Debug.Print without items then yields an empty line. True and Null are printed as bare words.
  EXPECT_EQ(transcript(mainWith(
                "Debug.Print 1; -2; \"a\"; True\nDebug.Print \"x\", \"y\"\n"
                "Debug.Print \"p\";\nDebug.Print \"q\"\nDebug.Print\nDebug.Print 1.5; Null")),
            " 1 -2 aTrue\nx             y\npq\n\n 1.5 Null\n");
}

}  // namespace
}  // namespace tavlo::testing
