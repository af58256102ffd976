// Conformance of statements: If, Select Case, loops, GoTo, With, End.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

// Checks control flow by what a program prints: the transcript shows which branch ran, how often a
// loop turned and where an error stopped it. Table cases are bare statements that runCases places
// in Sub Main behind the Show procedure, so they can print a counter's type along with its value.
// Programs with functions or Type blocks of their own go to transcript as full texts, because such
// declarations cannot stand inside a Sub. Each run has a new engine, so the order of cases does
// not matter.
struct Case {
  const char* name;
  const char* body;
  const char* expected;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(transcript(showProgram(c.body)), c.expected) << c.name;
  }
}

// In the nested single line the Else belongs to the inner If, which is why "y" is printed; bound
// to the outer one it would print nothing. In the program after the table, n is passed by
// reference and Side adds 1 on each call. Both conditions call it, so n ends at 2, where
// short-circuiting would leave 0.
TEST(ConformanceControl, IfForms) {
  runCases({
      {"single line", "If 1 < 2 Then Debug.Print \"a\" Else Debug.Print \"b\"", "a\n"},
      {"single line else",
       "If 1 > 2 Then Debug.Print \"a\" Else Debug.Print \"b\": Debug.Print \"c\"", "b\nc\n"},
      {"single line several", "If True Then Debug.Print \"a\": Debug.Print \"b\"", "a\nb\n"},
      {"nested single line", "If True Then If False Then Debug.Print \"x\" Else Debug.Print \"y\"",
       "y\n"},
      {"block elseif",
       "Dim i As Integer\n"
       "For i = 1 To 3\n"
       "  If i = 1 Then\n"
       "    Debug.Print \"one\"\n"
       "  ElseIf i = 2 Then\n"
       "    Debug.Print \"two\"\n"
       "  Else\n"
       "    Debug.Print \"many\"\n"
       "  End If\n"
       "Next",
       "one\ntwo\nmany\n"},
      {"numeric condition", "If 5 Then Debug.Print \"yes\"", "yes\n"},
  });
  // And and Or evaluate both sides.
  EXPECT_EQ(
      transcript("Function Side(n As Integer) As Boolean\n  n = n + 1\n  Side = True\n"
                 "End Function\n"
                 "Sub Main()\n  Dim n As Integer\n  If False And Side(n) Then Debug.Print \"x\"\n"
                 "  If True Or Side(n) Then Debug.Print n\nEnd Sub\n"),
      " 2 \n");
}

TEST(ConformanceControl, SelectCaseForms) {
  // The ranges overlap on purpose of the test: 3 fits both the list and 2 To 4 and must take the
  // first, while 4.5 lies outside 2 To 4 and reaches Case Else. This text has to open the program,
  // since the expected error line counts from its first line.
  const char* classify =
      "Function Classify(v As Variant) As String\n"
      "  Select Case v\n"
      "    Case 1, 3, 5\n"
      "      Classify = \"odd small\"\n"
      "    Case 2 To 4\n"
      "      Classify = \"range\"\n"
      "    Case Is > 100, Is < -100\n"
      "      Classify = \"far\"\n"
      "    Case Else\n"
      "      Classify = \"other\"\n"
      "  End Select\n"
      "End Function\n"
      "Function Letter(s As String) As String\n"
      "  Select Case s\n"
      "    Case \"a\" To \"m\": Letter = \"early\"\n"
      "    Case Is >= \"n\": Letter = \"late\"\n"
      "    Case Else: Letter = \"other\"\n"
      "  End Select\n"
      "End Function\n";
  const std::string program =
      std::string(classify) +
      "Sub Main()\n"
      "Debug.Print Classify(3); \"|\"; Classify(4); \"|\"; Classify(101)\n"
      "Debug.Print Classify(-200); \"|\"; Classify(50); \"|\"; Classify(4.5)\n"
      "Debug.Print Letter(\"c\"); \"|\"; Letter(\"x\"); \"|\"; Letter(\"1\")\n"
      "Debug.Print Classify(\"x\")\n"
      "End Sub\n";
  // A Variant text against typed numbers is a type mismatch.
  EXPECT_EQ(transcript(program),
            "odd small|range|far\nfar|other|other\nearly|late|other\nerror 13 line 3\n");
  // Both Case lines of the first program fit 2, so a second line of output would mean that the
  // search went on after a match. In the Bump program below, a single evaluation gives 1 and
  // leaves n at 1; evaluating again for the second Case would give 2 and match nothing.
  runCases({
      {"first match wins",
       "Select Case 2\nCase 1 To 5: Debug.Print \"a\"\nCase 2: Debug.Print \"b\"\nEnd Select",
       "a\n"},
      {"no match no else",
       "Select Case 9\nCase 1: Debug.Print \"a\"\nEnd Select\nDebug.Print \"end\"", "end\n"},
  });
  // The subject is evaluated once, whatever the number of Case tests.
  EXPECT_EQ(transcript("Function Bump(n As Integer) As Integer\n  n = n + 1\n  Bump = n\n"
                       "End Function\n"
                       "Sub Main()\n  Dim n As Integer\n  Select Case Bump(n)\n"
                       "  Case 5: Debug.Print \"five\"\n  Case 1: Debug.Print \"one\"\n"
                       "  End Select\n  Debug.Print n\nEnd Sub\n"),
            "one\n 1 \n");
}

TEST(ConformanceControl, Loops) {
  runCases({
      {"step", "Dim i As Integer\nFor i = 10 To 1 Step -3\nDebug.Print i;\nNext\nDebug.Print",
       " 10  7  4  1 \n"},
      {"counter after loop", "Dim i As Long\nFor i = 1 To 3\nNext i\nShow i", "Long 4\n"},
      {"not entered", "Dim i As Long\nFor i = 5 To 1\nDebug.Print \"x\"\nNext\nShow i", "Long 5\n"},
      {"double step",
       "Dim x As Double\nFor x = 0 To 1 Step 0.25\nDebug.Print x;\nNext\nDebug.Print",
       " 0  0.25  0.5  0.75  1 \n"},
      {"limit once", "Dim i As Integer, n As Integer\nn = 3\nFor i = 1 To n\nn = 10\nNext\nShow i",
       "Integer 4\n"},
      {"variant counter", "For k = 1 To 3\nNext\nShow k", "Integer 4\n"},
      {"nested next list",
       "Dim i As Integer, j As Integer\nFor i = 1 To 2\nFor j = 1 To 2\nDebug.Print i * 10 + j;\n"
       "Next j, i\nDebug.Print",
       " 11  12  21  22 \n"},
      {"exit for", "Dim i As Integer\nFor i = 1 To 10\nIf i = 3 Then Exit For\nNext\nShow i",
       "Integer 3\n"},
      {"do while", "Dim i As Integer\nDo While i < 3\ni = i + 1\nLoop\nShow i", "Integer 3\n"},
      {"do until post", "Dim i As Integer\nDo\ni = i + 1\nLoop Until i >= 5\nShow i",
       "Integer 5\n"},
      {"do while post runs once", "Dim i As Integer\nDo\ni = i + 1\nLoop While False\nShow i",
       "Integer 1\n"},
      {"do until pre", "Dim i As Integer\nDo Until i = 2\ni = i + 1\nLoop\nShow i", "Integer 2\n"},
      {"exit do", "Dim i As Integer\nDo\ni = i + 1\nIf i = 4 Then Exit Do\nLoop\nShow i",
       "Integer 4\n"},
      {"exit do inside for",
       "Dim i As Integer, j As Integer\nDo\nFor i = 1 To 3\nj = j + 1\nNext\nExit Do\nLoop\nShow j",
       "Integer 3\n"},
      {"while wend", "Dim i As Integer\nWhile i < 4\ni = i + 2\nWend\nShow i", "Integer 4\n"},
      {"for each array",
       "Dim a(2) As Integer, v\na(0) = 5: a(1) = 6: a(2) = 7\nFor Each v In a\nDebug.Print "
       "v;\nNext\n"
       "Debug.Print",
       " 5  6  7 \n"},
      {"for each split", "Dim w\nFor Each w In Split(\"x,y\", \",\")\nDebug.Print w\nNext",
       "x\ny\n"},
      {"for each exit",
       "Dim w\nFor Each w In Split(\"1 2 3\")\nIf w = \"2\" Then Exit For\nNext\nShow w",
       "String 2\n"},
      {"for each locks the array",
       "Dim a() As Integer, v\nReDim a(2)\nFor Each v In a\nReDim a(5)\nNext",
       "error 10 line 14\n"},
  });
}

// A bare number after Then works as a GoTo. End counts as normal completion, so the transcript is
// just "before" with no error text. The unknown label is found at compile time and reported at the
// start of the GoTo statement, 11:1, before anything runs.
TEST(ConformanceControl, GoToLabelsWithAndEnd) {
  runCases({
      {"goto forward and back",
       "Dim i As Integer\nAgain:\ni = i + 1\nIf i < 3 Then GoTo Again\nGoTo Done\nDebug.Print "
       "\"skipped\"\n"
       "Done:\nShow i",
       "Integer 3\n"},
      {"line number labels", "GoTo 20\n10 Debug.Print \"ten\"\n20 Debug.Print \"twenty\"",
       "twenty\n"},
      {"if then line number", "If True Then 30\nDebug.Print \"no\"\n30 Debug.Print \"yes\"",
       "yes\n"},
      {"end stops", "Debug.Print \"before\"\nEnd\nDebug.Print \"after\"", "before\n"},
      {"unknown label", "GoTo Nowhere", "compile error 11:1: Label not defined: Nowhere\n"},
  });
  // A leading dot refers to the innermost With: .x and .y inside With .b set s.b, and after its
  // End With the line .a.x = 1 reaches s again. Treating the inner block as still open would look
  // for a member a in Pt, which has none.
  const std::string withRecords =
      "Type Pt\n  x As Double\n  y As Double\nEnd Type\n"
      "Type Seg\n  a As Pt\n  b As Pt\n  tag As String\nEnd Type\n"
      "Sub Main()\n"
      "  Dim s As Seg\n"
      "  With s\n"
      "    .tag = \"first\"\n"
      "    With .b\n"
      "      .x = 3: .y = 4\n"
      "    End With\n"
      "    .a.x = 1\n"
      "  End With\n"
      "  Debug.Print s.tag; s.a.x; s.b.x; s.b.y\n"
      "  Dim pts(1 To 2) As Pt\n"
      "  With pts(2)\n"
      "    .x = 7\n"
      "  End With\n"
      "  Debug.Print pts(2).x; pts(1).x\n"
      "End Sub\n";
  // The values are read back through s and pts, so a With that worked on a copy of the record
  // would show zeros. Only pts(2) was changed, hence 7 and then 0 for pts(1).
  EXPECT_EQ(transcript(withRecords), "first 1  3  4 \n 7  0 \n");
}

}  // namespace
}  // namespace tavlo::testing
