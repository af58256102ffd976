// Conformance of error handling: On Error, Resume, Err, run-time and compile errors.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

// A complete program, unlike a bare body, since some cases need a second procedure or must be
// broken at module level.
struct Case {
  // Used only in the failure message, because a whole program would be hard to recognise there.
  const char* name;
  // Owns its text, since many programs are joined at run time from mainWith and further
  // procedures.
  std::string program;
  const char* expected;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(transcript(c.program), c.expected) << c.name;
  }
}

// When an assignment fails under Resume Next its target keeps the old value: 1 / 0 leaves x at 0
// and Err.Number at 11 until Err.Clear. Resume runs the failing statement again, so the handler
// must mend the cause first, as d = 2 does to make 10 / d print 5. An error in a callee without a
// handler abandons the callee, and Resume Next then goes on after the call in the caller. An error
// raised inside a handler is not caught by that same handler.
TEST(ConformanceErrors, OnErrorPaths) {
  runCases({
      {"resume next skips the failing statement",
       mainWith("On Error Resume Next\nDim x As Integer\nx = 1 / 0\nDebug.Print Err.Number; x\n"
                "Err.Clear\nDebug.Print Err.Number"),
       " 11  0 \n 0 \n"},
      {"goto handler and resume next",
       mainWith(
           "On Error GoTo Fail\nDebug.Print \"a\"\nError5\nDebug.Print \"c\"\nExit Sub\nFail:\n"
           "Debug.Print \"handled\"; Err.Number; Err.Description\nResume Next") +
           "Sub Error5()\n  Err.Raise 5\nEnd Sub\n",
       "a\nhandled 5 Invalid procedure call or argument\nc\n"},
      {"resume retries the statement",
       mainWith("Dim d As Integer\nOn Error GoTo Fix\nDebug.Print 10 / d\nExit Sub\nFix:\nd = "
                "2\nResume"),
       " 5 \n"},
      {"resume to a label",
       mainWith(
           "On Error GoTo H\nErr.Raise 1000, \"me\", \"custom\"\nDebug.Print \"skipped\"\nAfter:\n"
           "Debug.Print \"after\"\nExit Sub\nH:\nDebug.Print Err.Number; Err.Source; "
           "Err.Description\n"
           "Resume After"),
       " 1000 mecustom\nafter\n"},
      {"callee error handled by the caller",
       mainWith("On Error GoTo H\nInner\nDebug.Print \"not here\"\nExit Sub\nH:\nDebug.Print "
                "\"caught\"; Err.Number") +
           "Sub Inner()\n  Dim a(1) As Integer\n  a(5) = 1\n  Debug.Print \"not here either\"\nEnd "
           "Sub\n",
       "caught 9 \n"},
      {"goto 0 disables", mainWith("On Error Resume Next\nOn Error GoTo 0\nErr.Raise 7"),
       "error 7 line 4\n"},
      {"error in the handler leaves the procedure",
       mainWith("On Error GoTo H\nErr.Raise 5\nExit Sub\nH:\nErr.Raise 6"), "error 6 line 6\n"},
      {"err is cleared when the procedure with a handler ends",
       mainWith("Quiet\nDebug.Print Err.Number") +
           "Sub Quiet()\n  On Error Resume Next\n  Err.Raise 5\nEnd Sub\n",
       " 0 \n"},
      {"resume without error", mainWith("Resume Next"), "error 20 line 2\n"},
      {"raise with a default description", mainWith("Err.Raise vbObjectError + 1"),
       "error -2147221503 line 2\n"},
      {"raise takes named arguments",
       mainWith("On Error Resume Next\nErr.Raise Number:=12, Description:=\"twelve\"\n"
                "Debug.Print Err.Number; Err.Description"),
       " 12 twelve\n"},
      {"err properties can be set",
       mainWith("Err.Number = 3\nErr.Description = \"x\"\nDebug.Print Err; Err.Description"),
       " 3 x\n"},
  });
}

// Reads the result fields directly, because the error lines in the transcripts above leave out the
// description. The object variable is never Set, so the call through it raises error 91.
TEST(ConformanceErrors, RunTimeErrorsCarryLineNumberAndDescription) {
  const ProgramRun run = runProgram(
      "Sub Main()\n"
      "  Dim x As Integer\n"
      "  Helper\n"
      "End Sub\n"
      "Sub Helper()\n"
      "  Dim o As Object\n"
      "  o.Go\n"
      "End Sub\n");
  // The checks are independent, so a wrong outcome still shows the line, number and description
  // that came with it.
  EXPECT_EQ(run.result.outcome, basic::RunResult::Outcome::RuntimeError);
  EXPECT_EQ(run.result.line, 7);
  EXPECT_EQ(run.result.number, 91);
  EXPECT_EQ(run.result.description, "Object variable or With block variable not set");
}

TEST(ConformanceErrors, CompileErrorsCarryLineAndColumn) {
  runCases({
      {"missing end if", "Sub Main()\n  If True Then\n    Debug.Print 1\nEnd Sub\n",
       "compile error 4:1: Expected: End If\n"},
      {"bad expression", "Sub Main()\n  x = 1 +\nEnd Sub\n",
       "compile error 2:10: Expected: expression\n"},
      {"unterminated string", "Sub Main()\n  x = \"abc\nEnd Sub\n",
       "compile error 2:11: Unterminated string\n"},
      {"option explicit", "Option Explicit\nSub Main()\n  y = 1\nEnd Sub\n",
       "compile error 3:3: Variable not defined: y\n"},
      {"duplicate", "Sub Main()\n  Dim a As Integer, a As Long\nEnd Sub\n",
       "compile error 2:21: Duplicate declaration in current scope: a\n"},
      {"no main", "Sub Other()\nEnd Sub\n", "compile error 1:1: Sub Main not found\n"},
      {"exit for outside", "Sub Main()\n  Exit For\nEnd Sub\n",
       "compile error 2:3: Exit For not within For...Next\n"},
      {"continuation", "Sub Main()\n  Debug.Print 1 + _\n    2\n  Debug.Print 3 +\nEnd Sub\n",
       "compile error 4:18: Expected: expression\n"},
  });
}

// Each expected transcript is a single compile error, so the refusal comes before any statement
// runs, and a Declare is refused even when nothing calls it. The position is that of the refused
// word itself: in "Set o = CreateObject" that is column 9, not the start of the statement.
TEST(ConformanceErrors, MachineAccessOutsideRegisteredObjectsIsRefused) {
  runCases({
      {"declare",
       "Declare Function GetTickCount Lib \"kernel32\" () As Long\nSub Main()\nEnd Sub\n",
       "compile error 1:1: Declare is not offered: programs reach the machine only through the "
       "registered objects\n"},
      {"shell", mainWith("Shell \"rm -rf /tmp/x\""),
       "compile error 2:1: Shell is not offered: programs reach the machine only through the "
       "registered objects\n"},
      {"createobject", mainWith("Dim o\nSet o = CreateObject(\"Scripting.FileSystemObject\")"),
       "compile error 3:9: CreateObject is not offered: programs reach the machine only through "
       "the registered objects\n"},
      {"getobject", mainWith("Dim o\nSet o = GetObject(, \"Excel.Application\")"),
       "compile error 3:9: GetObject is not offered: programs reach the machine only through the "
       "registered objects\n"},
      {"user dialog", "Sub Main()\n  Begin Dialog UserDialog 400, 200\n  End Dialog\nEnd Sub\n",
       "compile error 2:3: User dialog definitions are not offered\n"},
  });
}

}  // namespace
}  // namespace tavlo::testing
