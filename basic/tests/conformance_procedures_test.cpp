// Conformance of procedures, arguments, arrays and user-defined types.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

struct Case {
  const char* name;
  // A borrowed pointer, not a copy. Several entries pass c_str() of a temporary string, which
  // lives until the end of the full expression holding the runCases call. The pointer is therefore
  // good while the cases run, but it would dangle if the list were first stored in a named vector.
  const char* program;
  // The whole output of the run, compared exactly. A printed number has a place for its sign in
  // front and a blank behind, so 10 appears as " 10 " and -2 as "-2 ". A compile error is expected
  // as line:column and message, a runtime error as its number and line.
  const char* expected;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // EXPECT_EQ rather than ASSERT_EQ lets the remaining cases run after a mismatch, and the
    // streamed name tells which entry of the table failed.
    EXPECT_EQ(transcript(c.program), c.expected) << c.name;
  }
}

// Whether a callee's assignment reaches the caller, seen by printing the caller's variable after
// the call. ByRef applies when the parameter says nothing, and it holds for plain variables, array
// elements, record fields and whole arrays.
TEST(ConformanceProcedures, ByRefAndByVal) {
  runCases({
      {"byref is the default",
       "Sub Twice(n As Long)\n  n = n * 2\nEnd Sub\n"
       "Sub Main()\n  Dim x As Long\n  x = 5\n  Twice x\n  Debug.Print x\nEnd Sub\n",
       " 10 \n"},
      {"byval keeps the caller's value",
       "Sub Twice(ByVal n As Long)\n  n = n * 2\nEnd Sub\n"
       "Sub Main()\n  Dim x As Long\n  x = 5\n  Twice x\n  Debug.Print x\nEnd Sub\n",
       " 5 \n"},
      {"parenthesised argument is a value",
       "Sub Twice(n As Long)\n  n = n * 2\nEnd Sub\n"
       "Sub Main()\n  Dim x As Long\n  x = 5\n  Twice (x)\n  Call Twice((x))\n  Debug.Print x\n"
       "End Sub\n",
       " 5 \n"},
      {"call keyword keeps byref",
       "Sub Twice(n As Long)\n  n = n * 2\nEnd Sub\n"
       "Sub Main()\n  Dim x As Long\n  x = 5\n  Call Twice(x)\n  Debug.Print x\nEnd Sub\n",
       " 10 \n"},
      {"byref array element and field",
       "Type Box\n  v As Long\nEnd Type\n"
       "Sub Bump(n As Long)\n  n = n + 1\nEnd Sub\n"
       "Sub Main()\n  Dim a(3) As Long, b As Box\n  Bump a(2)\n  Bump b.v\n  Bump b.v\n"
       "  Debug.Print a(2); b.v\nEnd Sub\n",
       " 1  2 \n"},
      {"byref field reached through With",
       "Type Axis\n  Steps As Long\nEnd Type\n"
       "Sub Halve(n As Long)\n  n = n \\ 2\nEnd Sub\n"
       "Sub HalveAny(n)\n  n = n \\ 2\nEnd Sub\n"
       "Sub Main()\n  Dim axes(2) As Axis, one As Axis\n  axes(1).Steps = 100\n"
       "  one.Steps = 100\n"
       "  With axes(1)\n    Halve .Steps\n    HalveAny .Steps\n  End With\n"
       "  With one\n    Halve .Steps\n  End With\n"
       "  Debug.Print axes(1).Steps; one.Steps\nEnd Sub\n",
       " 25  50 \n"},
      {"byref variant to a typed variable writes back converted",
       "Sub SetIt(v As Variant)\n  v = \"42\"\nEnd Sub\n"
       "Sub Main()\n  Dim n As Integer\n  SetIt n\n  Debug.Print n + 1\nEnd Sub\n",
       " 43 \n"},
      {"byref array parameter",
       "Sub Fill(a() As Integer)\n  ReDim a(1 To 3)\n  a(3) = 9\nEnd Sub\n"
       "Sub Main()\n  Dim x() As Integer\n  Fill x\n  Debug.Print LBound(x); UBound(x); x(3)\n"
       "End Sub\n",
       " 1  3  9 \n"},
      {"redim of an array passed by element is refused",
       "Dim g() As Long\n"
       "Sub Touch(n As Long)\n  ReDim g(10)\nEnd Sub\n"
       "Sub Main()\n  ReDim g(2)\n  Touch g(1)\nEnd Sub\n",
       "error 10 line 3\n"},
  });
}

TEST(ConformanceProcedures, OptionalOmittedAndNamedArguments) {
  // Shared by the cases below, which append their own Main. The variant tag has no default, so
  // IsMissing can tell that it was left out, whereas speed and accel arrive as 10 and 20 and show
  // up in the result as those numbers.
  const char* move =
      "Function Move(axis As Integer, Optional speed As Double = 10, Optional accel As Double = "
      "20, "
      "Optional tag As Variant) As String\n"
      "  Move = axis & \"/\" & speed & \"/\" & accel & \"/\" & IIf(IsMissing(tag), \"none\", tag)\n"
      "End Function\n";
  // The joined program is a temporary whose c_str() is used within this same statement, so it
  // outlives the run.
  runCases({
      {"defaults", (std::string(move) + "Sub Main()\n  Debug.Print Move(1)\nEnd Sub\n").c_str(),
       "1/10/20/none\n"},
  });
  // Named here because it is passed to transcript in a later statement. In Move(1, , 5) the empty
  // slot keeps speed at 10 while accel becomes 5; in Move(2, accel:=7, tag:="t") the named
  // arguments skip speed, which again stays 10.
  const std::string program = std::string(move) +
                              "Sub Main()\n"
                              "  Debug.Print Move(1, , 5)\n"
                              "  Debug.Print Move(2, accel:=7, tag:=\"t\")\n"
                              "  Debug.Print Move(axis:=3, speed:=4)\n"
                              "  Move 4\n"
                              "  Call Move(5, 1, 2, 3)\n"
                              "End Sub\n";
  // Five calls give three lines: Move 4 and Call Move(5, 1, 2, 3) are statements, so their results
  // are dropped without being printed. The last one also shows that a number is accepted for the
  // variant tag.
  EXPECT_EQ(transcript(program), "1/10/5/none\n2/10/7/t\n3/4/20/none\n");
  // Argument lists are checked at compile time, before anything runs. The column tells which part
  // is blamed: 4:3 is the call itself when an argument is lacking, 4:8 is the surplus 2 in "F 1,
  // 2", and 4:5 is the unknown name b.
  runCases({
      {"required left out",
       "Sub F(a As Integer, b As Integer)\nEnd Sub\nSub Main()\n  F 1\nEnd Sub\n",
       "compile error 4:3: Argument not optional\n"},
      {"too many", "Sub F(a As Integer)\nEnd Sub\nSub Main()\n  F 1, 2\nEnd Sub\n",
       "compile error 4:8: Wrong number of arguments\n"},
      {"unknown named", "Sub F(a As Integer)\nEnd Sub\nSub Main()\n  F b:=1\nEnd Sub\n",
       "compile error 4:5: Named argument not found: b\n"},
  });
}

// Control flow through calls: results, leaving early, locals that outlive a call, and errors that
// cross a call boundary. Inside a function its own name is a variable when used without
// parentheses, as in Joined = Joined & "b", but a recursive call when arguments follow, as in
// Fact(n - 1).
TEST(ConformanceProcedures, FunctionsRecursionStaticAndExit) {
  runCases({
      {"recursion and result variable",
       "Function Fact(ByVal n As Long) As Long\n  If n <= 1 Then\n    Fact = 1\n    Exit Function\n"
       "  End If\n  Fact = n * Fact(n - 1)\nEnd Function\n"
       "Sub Main()\n  Debug.Print Fact(10)\nEnd Sub\n",
       " 3628800 \n"},
      {"result variable read inside",
       "Function Joined() As String\n  Joined = \"a\"\n  Joined = Joined & \"b\"\nEnd Function\n"
       "Sub Main()\n  Debug.Print Joined()\nEnd Sub\n",
       "ab\n"},
      {"function as statement discards its result",
       "Dim calls As Integer\nFunction Count() As Integer\n  calls = calls + 1\n  Count = calls\n"
       "End Function\nSub Main()\n  Count\n  Call Count\n  Debug.Print calls\nEnd Sub\n",
       " 2 \n"},
      {"static local",
       "Function Counter() As Integer\n  Static n As Integer\n  n = n + 1\n  Counter = n\n"
       "End Function\nSub Main()\n  Counter\n  Counter\n  Debug.Print Counter()\nEnd Sub\n",
       " 3 \n"},
      {"exit sub",
       "Sub S()\n  Debug.Print \"a\"\n  Exit Sub\n  Debug.Print \"b\"\nEnd Sub\nSub Main()\n  "
       "S\nEnd Sub\n",
       "a\n"},
      {"deep recursion ends with out of stack space",
       "Function R(ByVal n As Long) As Long\n  R = R(n + 1)\nEnd Function\n"
       "Sub Main()\n  R 1\nEnd Sub\n",
       "error 28 line 2\n"},
      {"number arguments: a local of the call takes a text, a Double comes back",
       "Function Label(ByVal n As Long, ByVal x As Double) As String\n  Dim v\n"
       "  v = \"n\" & n\n  Label = v & \"/\" & Half(x)\nEnd Function\n"
       "Function Half(ByVal x As Double) As Double\n  Half = x / 2\nEnd Function\n"
       "Sub Main()\n  Debug.Print Label(3, 5); Label(4, 1)\nEnd Sub\n",
       "n3/2.5n4/0.5\n"},
      {"number arguments: an error leaves the call holding a text, the caller goes on",
       "Function Bad(ByVal n As Long) As Long\n  Dim v\n  v = \"t\" & n\n  Bad = n \\ 0\n"
       "End Function\n"
       "Sub Main()\n  Dim r As Long\n  r = 7\n  On Error Resume Next\n  r = Bad(1)\n"
       "  Debug.Print Err.Number; r\nEnd Sub\n",
       " 11  7 \n"},
      {"the end of an If branch, a GoSub's return and Resume Next go on past the jumps",
       "Sub Main()\n  Dim i As Long, z As Long\n  For i = 1 To 3\n    If i = 2 Then\n"
       "      GoSub Two\n    Else\n      Debug.Print \"x\"; i\n    End If\n  Next\n"
       "  On Error Resume Next\n  If z = 0 Then\n    z = 1 \\ z\n  Else\n    z = 5\n  End If\n"
       "  Debug.Print \"z\"; z\n  Exit Sub\nTwo:\n  Debug.Print \"two\"\n  Return\nEnd Sub\n",
       "x 1 \ntwo\nx 3 \nz 0 \n"},
      {"module variables and constants",
       "Const Scale As Double = 2.5\nPrivate total As Double\nPublic Const Name = \"x\"\n"
       "Sub Add(v As Double)\n  total = total + v * Scale\nEnd Sub\n"
       "Sub Main()\n  Add 2\n  Add 4\n  Debug.Print Name; total\nEnd Sub\n",
       "x 15 \n"},
  });
}

// Bounds, resizing and copying of arrays. A single number in Dim or ReDim is the upper bound, not
// a size, so a(3) has the four elements 0 to 3.
TEST(ConformanceProcedures, ArraysWithBounds) {
  const auto main = [](const char* body) { return mainWith(body); };
  // ReDim without Preserve resets the elements even when the bounds stay the same. With Preserve
  // only the last dimension may change, so going from (2, 2) to (3, 2) is error 9. An array
  // declared with bounds is refused by ReDim at compile time, while Erase sets its elements back
  // to zero and leaves its bounds, hence 0 and 2.
  runCases({
      {"zero based", main("Dim a(3) As Integer\nDebug.Print LBound(a); UBound(a)").c_str(),
       " 0  3 \n"},
      {"explicit bounds",
       main("Dim a(-2 To 2) As Long\na(-2) = 7\nDebug.Print LBound(a); a(-2)").c_str(), "-2  7 \n"},
      {"two dimensions",
       main("Dim m(1 To 2, 1 To 3) As Integer\nm(2, 3) = 23\nDebug.Print UBound(m, 1); UBound(m, "
            "2); "
            "m(2, 3)")
           .c_str(),
       " 2  3  23 \n"},
      {"out of range", main("Dim a(3) As Integer\na(4) = 1").c_str(), "error 9 line 3\n"},
      {"redim preserve",
       main("Dim a() As String\nReDim a(1)\na(0) = \"x\": a(1) = \"y\"\nReDim Preserve a(3)\n"
            "a(3) = \"z\"\nDebug.Print a(0); a(1); a(2); a(3); UBound(a)")
           .c_str(),
       "xyz 3 \n"},
      {"redim clears",
       main("Dim a() As Integer\nReDim a(2)\na(1) = 5\nReDim a(2)\nDebug.Print a(1)").c_str(),
       " 0 \n"},
      {"redim preserve only the last dimension",
       main("Dim a() As Integer\nReDim a(2, 2)\nReDim Preserve a(3, 2)").c_str(),
       "error 9 line 4\n"},
      {"fixed array cannot be redimensioned", main("Dim a(2) As Integer\nReDim a(5)").c_str(),
       "compile error 3:7: Array already dimensioned\n"},
      {"undimensioned", main("Dim a() As Integer\nDebug.Print UBound(a)").c_str(),
       "error 9 line 3\n"},
      {"erase", main("Dim a(2) As Integer\na(1) = 3\nErase a\nDebug.Print a(1); UBound(a)").c_str(),
       " 0  2 \n"},
      {"array copy is a copy",
       main("Dim a() As Integer, b() As Integer\nReDim a(1)\na(0) = 1\nb = a\nb(0) = 2\n"
            "Debug.Print a(0); b(0)")
           .c_str(),
       " 1  2 \n"},
      {"variant holding an array",
       main("Dim v\nv = Split(\"a b c\")\nDebug.Print UBound(v); v(1)\nv(1) = \"B\"\nDebug.Print "
            "Join(v, \"-\")")
           .c_str(),
       " 2 b\na-B-c\n"},
      {"redim a variant", main("Dim v\nReDim v(2)\nv(2) = 5\nDebug.Print IsArray(v); v(2)").c_str(),
       "True 5 \n"},
  });
  // Option Base stands at module level ahead of the procedures, so this program is written out in
  // full instead of going through the Main wrapper.
  EXPECT_EQ(transcript("Option Base 1\nSub Main()\n  Dim a(3) As Integer\n  Debug.Print LBound(a)\n"
                       "End Sub\n"),
            " 1 \n");
  // Sizes beyond what a variable may hold are refused, not attempted.
  runCases({
      {"fixed array too large", "Dim g(100000, 100000) As Long\nSub Main()\nEnd Sub\n",
       "compile error 1:5: Array or type too large: g\n"},
      {"nested type too large",
       "Type A\n  v(9999) As Long\nEnd Type\nType B\n  w(9999) As A\nEnd Type\nSub Main()\nEnd "
       "Sub\n",
       "compile error 5:3: Array or type too large: w\n"},
      {"redim too large", mainWith("Dim a() As Long\nReDim a(100000, 100000)").c_str(),
       "error 7 line 3\n"},
  });
}

// Branches on a Long element with a Long local subscript, and on Long locals, for an array
// held locally, at module level and through a ByRef parameter: every comparison both ways, and
// a subscript out of range met in a loop's test.
TEST(ConformanceProcedures, BranchesOnLongElementsAndLocals) {
  // Each comparison adds its own power of two to n, so one printed sum tells exactly which
  // branches were taken. The trailing semicolon keeps the three sums of a call on one line, and
  // the bare Debug.Print ends it.
  const char* program =
      "Dim g(1 To 3) As Long\n"
      "Sub Show(a() As Long, ByVal k As Long)\n"
      "  Dim i As Long, p As Long, n As Long\n"
      "  p = 20\n"
      "  For i = 1 To 3\n"
      "    n = 0\n"
      "    If a(i) = p Then n = n + 1\n"
      "    If a(i) <> p Then n = n + 2\n"
      "    If a(i) < p Then n = n + 4\n"
      "    If a(i) > p Then n = n + 8\n"
      "    If a(i) <= p Then n = n + 16\n"
      "    If a(i) >= p Then n = n + 32\n"
      "    If a(i) < 20 Then n = n + 64\n"
      "    If i < k Then n = n + 128\n"
      "    If k >= i Then n = n + 256\n"
      "    Debug.Print n;\n"
      "  Next\n"
      "  Debug.Print\n"
      "End Sub\n"
      "Sub Main()\n"
      "  Dim a(1 To 3) As Long, i As Long, p As Long\n"
      "  a(1) = 10: a(2) = 20: a(3) = 30\n"
      "  g(1) = 30: g(2) = 20: g(3) = 10\n"
      "  Show a, 2\n"
      "  Show g, 3\n"
      "  i = 1: p = 25\n"
      "  Do While a(i) < p\n"
      "    i = i + 1\n"
      "  Loop\n"
      "  Do While g(i) < p\n"
      "    i = i - 1\n"
      "  Loop\n"
      "  Debug.Print i\n"
      "  On Error GoTo Bad\n"
      "  Do While a(i) < 100\n"
      "    i = i + 1\n"
      "  Loop\n"
      "  Exit Sub\n"
      "Bad:\n"
      "  Debug.Print Err.Number; i\n"
      "End Sub\n";
  // For a(1) = 10 with p = 20 and k = 2 the sum is 2 + 4 + 16 + 64 + 128 + 256 = 470; for a(2) =
  // 20 it is 1 + 16 + 32 + 256 = 305. The first loop then leaves i at 3, the second walks g back
  // to i = 1, and the third runs on until a(4) raises error 9 with i already 4.
  EXPECT_EQ(transcript(program), " 470  305  42 \n 426  433  342 \n 1 \n 9  4 \n");
  // Outside a handler the error ends the run at the loop's test.
  EXPECT_EQ(transcript(mainWith("Dim a(1 To 2) As Long, i As Long\ni = 1\n"
                                "Do While a(i) > -1\n  i = i + 1\nLoop")),
            "error 9 line 4\n");
}

// Copies between Long elements (local, module-level and ByRef arrays, Long local subscripts)
// and Long locals, with a subscript out of range on either side.
TEST(ConformanceProcedures, CopiesBetweenLongElementsAndLocals) {
  // The copies come first and the failures after them. Err.Clear separates the failing statements,
  // so that each printed number stems from the statement just before it and is not left over from
  // an earlier one.
  const char* program =
      "Dim g(1 To 3) As Long\n"
      "Sub Swap(a() As Long, ByVal i As Long, ByVal j As Long)\n"
      "  Dim t As Long\n"
      "  t = a(i): a(i) = a(j): a(j) = t\n"
      "End Sub\n"
      "Sub Main()\n"
      "  Dim a(1 To 3) As Long, b(0 To 2) As Long, i As Long, j As Long, t As Long\n"
      "  a(1) = 1: a(2) = 2: a(3) = 3\n"
      "  g(1) = 7: g(2) = 8: g(3) = 9\n"
      "  Swap a, 1, 3\n"
      "  Swap g, 2, 3\n"
      "  i = 2: j = 0\n"
      "  b(j) = a(i): j = j + 1\n"
      "  b(j) = g(i): j = j + 1\n"
      "  t = g(i)\n"
      "  b(j) = t\n"
      "  Debug.Print a(1); a(2); a(3); g(1); g(2); g(3); b(0); b(1); b(2)\n"
      "  i = 4\n"
      "  On Error Resume Next\n"
      "  t = 5\n"
      "  t = a(i)\n"
      "  Debug.Print Err.Number; t\n"
      "  Err.Clear\n"
      "  b(j) = a(i)\n"
      "  Debug.Print Err.Number; b(j)\n"
      "  Err.Clear\n"
      "  j = 3\n"
      "  b(j) = a(1)\n"
      "  Debug.Print Err.Number\n"
      "End Sub\n";
  // The swaps turn a into 3, 2, 1 and g into 7, 9, 8; b then collects a(2) = 2 and g(2) = 9, the
  // latter a second time by way of t. A failed read leaves the target untouched: t keeps 5 and
  // b(2) keeps 9. The last 9 comes from a bad subscript on the receiving side, b(3).
  EXPECT_EQ(transcript(program), " 3  2  1  7  9  8  2  9  9 \n 9  5 \n 9  9 \n 9 \n");
}

// Drives one engine directly instead of using transcript, because the point is what survives from
// one run to the next in the same engine.
TEST(ConformanceProcedures, EveryRunStartsWithFreshModuleAndStaticVariables) {
  basic::Engine engine;
  auto listener = std::make_shared<RecordingListener>();
  engine.setListener(listener);
  // The source is set once, outside the loop, so the second run cannot owe its fresh variables to
  // setting the source again.
  engine.setSource(
      "Dim total As Long\nFunction Count() As Long\n  Static n As Long\n  n = n + 1\n  Count = n\n"
      "End Function\nSub Main()\n  total = total + 10\n  Debug.Print total; Count()\nEnd Sub\n");
  // ASSERT leaves the test at once if a run does not start or does not end within ten seconds,
  // since another round would then prove nothing. Waiting inside the loop makes sure one run is
  // over before the next begins.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(engine.start());
    ASSERT_TRUE(engine.wait(std::chrono::seconds(10)));
  }
  // The listener gathers the output of both runs. Had total or the static n been carried over, the
  // second line would read 20 and 2.
  EXPECT_EQ(listener->output(), " 10  1 \n 10  1 \n");
}

// Records behave as values: assigning one copies its fields, also into an element of an array
// nested in another record. Passing one ByRef lets the callee change the caller's fields, and a
// function fills a record result field by field through its own name.
TEST(ConformanceProcedures, UserDefinedTypes) {
  const char* types =
      "Type Pt\n  x As Double\n  y As Double\nEnd Type\n"
      "Type Shape\n  name As String\n  corners(1 To 3) As Pt\n  origin As Pt\nEnd Type\n"
      "Sub MoveBy(p As Pt, ByVal dx As Double)\n  p.x = p.x + dx\nEnd Sub\n"
      "Function Mid2(a As Pt, b As Pt) As Pt\n  Mid2.x = (a.x + b.x) / 2\n  Mid2.y = (a.y + b.y) / "
      "2\n"
      "End Function\n";
  // Each change is made on one side of a copy and both sides are printed afterwards, so shared
  // storage would show up as a wrong number.
  const std::string program = std::string(types) +
                              "Sub Main()\n"
                              "  Dim a As Pt, b As Pt, s As Shape\n"
                              "  a.x = 1: a.y = 2\n"
                              "  b = a\n"
                              "  b.x = 10\n"
                              "  Debug.Print a.x; b.x\n"
                              "  MoveBy a, 5\n"
                              "  Debug.Print a.x\n"
                              "  s.corners(2) = b\n"
                              "  s.corners(2).y = 7\n"
                              "  Debug.Print s.corners(2).x; s.corners(2).y; b.y\n"
                              "  Dim m As Pt\n"
                              "  m = Mid2(a, b)\n"
                              "  Debug.Print m.x; m.y\n"
                              "  Debug.Print TypeName(m)\n"
                              "End Sub\n";
  // After b = a, setting b.x to 10 leaves a.x at 1. MoveBy raises a.x to 6. Setting corners(2).y
  // to 7 leaves b.y at 2. Mid2 then gives (6 + 10) / 2 = 8 and (2 + 2) / 2 = 2.
  EXPECT_EQ(transcript(program), " 1  10 \n 6 \n 10  7  2 \n 8  2 \nPt\n");
  // Both are compile errors, placed on the name that could not be resolved: column 12 is Nope
  // after As, and column 5 is the b behind the dot.
  runCases({
      {"unknown type", "Sub Main()\n  Dim p As Nope\nEnd Sub\n",
       "compile error 2:12: User-defined type not defined: Nope\n"},
      {"unknown field",
       "Type T\n  a As Integer\nEnd Type\nSub Main()\n  Dim t As T\n  t.b = 1\nEnd Sub\n",
       "compile error 6:5: Method or data member not found: b\n"},
  });
}

}  // namespace
}  // namespace tavlo::testing
