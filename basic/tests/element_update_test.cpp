// Updates of an element by itself plus or minus a value (x(i)(j) = x(i)(j) + e): the element
// found once where nothing in the subscripts or in e can run code, and the whole assignment as
// written otherwise, with the same results, types and errors either way.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

TEST(ElementUpdateTest, UpdatesInPlaceKeepTheResultsOfTheWrittenAssignment) {
  const std::string program =
      "Dim calls As Long\n"
      "Function Pick() As Long\n"
      "  calls = calls + 1\n"
      "  Pick = 0\n"
      "End Function\n"
      "Sub Main()\n"
      "  Dim g, i As Long, j As Integer, m(1, 2), a(2) As Integer, v, c As New Collection\n"
      "  g = Array(Array(1, 2, 3), Array(4, 5, 6))\n"
      "  For i = 1 To 5\n"
      "    g(i Mod 2)(i Mod 3) = g(i Mod 2)(i Mod 3) + i * 10\n"
      "    g(1)(2) = g(1)(2) - 1\n"
      "  Next\n"
      "  Debug.Print g(0)(0); g(0)(1); g(0)(2); g(1)(0); g(1)(1); g(1)(2)\n"
      "  g(0)(0) = g(0)(0) + 32767\n"
      "  Debug.Print TypeName(g(0)(0)); g(0)(0)\n"
      "  For i = 0 To 1\n"
      "    For j = 0 To 2\n"
      "      m(i, j) = m(i, j) + (i * 3 + j)\n"
      "      m(i, j) = m(i, j) - i / 2\n"
      "    Next\n"
      "  Next\n"
      "  Debug.Print m(0, 0); m(1, 2); TypeName(m(1, 2))\n"
      "  v = Array(\"5\", Empty, Null)\n"
      "  v(0) = v(0) + 1\n"
      "  v(1) = v(1) + 1\n"
      "  v(2) = v(2) + 1\n"
      "  Debug.Print TypeName(v(0)); v(0); TypeName(v(1)); TypeName(v(2))\n"
      "  g(0)(Pick()) = g(0)(Pick()) + 1\n"
      "  Debug.Print calls; g(0)(0)\n"
      "  v = a\n"
      "  v(1) = v(1) + 30000\n"
      "  Debug.Print TypeName(v(1)); v(1)\n"
      "  On Error Resume Next\n"
      "  v(1) = v(1) + 30000\n"
      "  Debug.Print Err.Number; v(1)\n"
      "  Err.Clear\n"
      "  g(5)(0) = g(5)(0) + 1\n"
      "  Debug.Print Err.Number\n"
      "  Err.Clear\n"
      "  c.Add 7\n"
      "  v = Array(c)\n"
      "  v(0)(1) = v(0)(1) + 1\n"
      "  Debug.Print Err.Number; c(1)\n"
      "End Sub\n";
  EXPECT_EQ(transcript(program),
            " 1  42  23  34  15  51 \n"
            "Long 32768 \n"
            " 0  4.5 Double\n"
            "Double 6 IntegerNull\n"
            // A subscript that calls a function: the assignment as written, its call made twice.
            " 2  32769 \n"
            "Integer 30000 \n"
            // The element type of an Integer array still holds: overflow, the element unchanged.
            " 6  30000 \n"
            " 9 \n"
            // An object where an array was: its default member, as the assignment is written.
            " 438  7 \n");
}

TEST(ElementUpdateTest, WholeElementsAndOperandsGiveWhatTheWrittenAssignmentGives) {
  // Each row updates one element in place (x(0) = x(0) + o) and a copy of it through a plain
  // Variant (t = y(0): y(0) = t + o), which the general assignment runs; both must give the
  // row's error number, type and value. The arrays are Variant, Long and Integer arrays held in
  // a Variant, so the element type is known only when the statement runs.
  struct Row {
    const char* array;
    const char* start;
    const char* operand;
    const char* op;
    const char* expected;
  };
  const Row rows[] = {
      {"vs", "CInt(32767)", "oi = 1", "+", " 0 Long 32768 "},
      {"vs", "CInt(5)", "oi = 8", "-", " 0 Integer-3 "},
      {"vs", "CInt(-32768)", "oi = 1", "-", " 0 Long-32769 "},
      {"vs", "CInt(1)", "ol = 1", "+", " 0 Long 2 "},
      {"vs", "CLng(-5)", "oi = -32768", "+", " 0 Long-32773 "},
      {"vs", "2147483647", "ol = 1", "+", " 0 Double 2147483648 "},
      {"vs", "-2147483647", "ol = 2", "-", " 0 Double-2147483649 "},
      {"ls", "2147483647", "ol = 1", "+", " 6 Long 2147483647 "},
      {"ls", "10", "oi = 3", "-", " 0 Long 7 "},
      {"ints", "32767", "oi = 1", "+", " 6 Integer 32767 "},
      {"ints", "100", "ol = 5", "+", " 0 Integer 105 "},
      {"ints", "100", "oi = 5", "-", " 0 Integer 95 "},
  };
  std::string program =
      "Sub Main()\n"
      "  Dim vs(0), ls(0) As Long, ints(0) As Integer, oi As Integer, ol As Long, x, y, t\n"
      "  On Error Resume Next\n";
  std::string expected;
  for (const Row& row : rows) {
    const std::string operand = std::string(row.operand).substr(0, 2);
    program += std::string("  x = ") + row.array + ": x(0) = " + row.start +
               ": y = x: " + row.operand + "\n";
    program += "  Err.Clear\n  x(0) = x(0) " + std::string(row.op) + " " + operand + "\n";
    program += "  Debug.Print Err.Number; TypeName(x(0)); x(0)\n";
    program += "  Err.Clear\n  t = y(0): y(0) = t " + std::string(row.op) + " " + operand + "\n";
    program += "  Debug.Print Err.Number; TypeName(y(0)); y(0)\n";
    expected += std::string(row.expected) + "\n" + row.expected + "\n";
  }
  program += "End Sub\n";
  EXPECT_EQ(transcript(program), expected);
}

}  // namespace
}  // namespace tavlo::testing
