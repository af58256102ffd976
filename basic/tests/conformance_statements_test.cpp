// Conformance of Enum, GoSub and Return, the Mid statement, Stop, fixed-length strings and the
// forms that stay refused.
#include <gtest/gtest.h>

#include <thread>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

struct Case {
  const char* name;
  // Owns its text, so programs joined from declarations and a wrapped Main can be listed here
  // without any concern for the lifetime of temporaries. Declarations put in front push Main down,
  // and the expected line numbers count from the first line of the joined text.
  std::string program;
  const char* expected;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(transcript(c.program), c.expected) << c.name;
  }
}

// Enum members act as Long constants that are settled at compile time. A member without a value
// takes the previous one plus one, or 0 when it comes first, and an expression may use earlier
// members and module constants.
TEST(ConformanceStatements, Enum) {
  // In Axis the values run 1, 2, 2 * 10 = 20 and 21. The "LongLong" at the end is the name Long
  // printed twice with nothing between, once for a variable of the enum type and once for a
  // member. The ambiguous Same stops compilation, so even the valid line before it prints nothing.
  // 3000000000 is above the Long limit of 2147483647 and overflows at its declaration.
  runCases({
      {"implicit and explicit values, qualified and plain",
       "Public Enum Axis\n  AxisX = 1\n  AxisY\n  AxisZ = AxisY * 10\n  AxisW\nEnd Enum\n"
       "Private Enum Mode\n  Idle\n  Running\nEnd Enum\n" +
           mainWith("Dim a As Axis\na = Axis.AxisY\nDebug.Print a; AxisZ; Axis.AxisW; Idle; "
                    "Mode.Running; TypeName(a); TypeName(AxisX)"),
       " 2  20  21  0  1 LongLong\n"},
      {"an enum type for parameters, results and fields",
       "Enum Color\n  Red\n  Green\nEnd Enum\nType Lamp\n  c As Color\nEnd Type\n"
       "Function Next1(c As Color) As Color\n  Next1 = c + 1\nEnd Function\n" +
           mainWith("Dim l As Lamp\nl.c = Next1(Red)\nDebug.Print l.c = Green; l.c"),
       "True 1 \n"},
      {"constants before and after",
       "Const Base = 100\nEnum Code\n  First = Base\n  Second\nEnd Enum\nConst Last = "
       "Code.Second + 1\n" +
           mainWith("Debug.Print First; Second; Last"),
       " 100  101  102 \n"},
      {"a member name of two enums needs its enum",
       "Enum A\n  Same = 1\nEnd Enum\nEnum B\n  Same = 2\nEnd Enum\n" +
           mainWith("Debug.Print A.Same; B.Same\nDebug.Print Same"),
       "compile error 9:13: Ambiguous name detected: Same\n"},
      {"a member is a constant", "Enum E\n  One = 1\nEnd Enum\n" + mainWith("E.One = 2"),
       "compile error 5:3: Assignment to constant not permitted\n"},
      {"an unknown member", "Enum E\n  One\nEnd Enum\n" + mainWith("Debug.Print E.Two"),
       "compile error 5:15: Method or data member not found: E.Two\n"},
      {"values are Longs", "Enum E\n  Big = 3000000000\nEnd Enum\n" + mainWith(""),
       "compile error 2:9: Overflow\n"},
      {"End Enum is needed", "Enum E\n  One\n" + mainWith(""),
       "compile error 3:1: Expected: identifier\n"},
  });
}

// GoSub remembers where to go on and Return takes up the latest such place, so subroutines may
// nest. These places belong to one procedure call and are not visible to the procedures it calls.
TEST(ConformanceStatements, GoSubAndReturn) {
  runCases({
      {"goes and comes back, nested",
       mainWith("Dim n As Integer\nGoSub Add\nGoSub Twice\nDebug.Print n\nExit Sub\n"
                "Twice:\n  GoSub Add\n  GoSub Add\n  Return\nAdd:\n  n = n + 1\n  Return"),
       " 3 \n"},
      {"return without gosub", mainWith("Debug.Print \"x\"\nReturn"), "x\nerror 3 line 3\n"},
      {"each procedure has its own returns",
       "Sub Inner()\n  Return\nEnd Sub\n" + mainWith("GoSub Here\nExit Sub\nHere:\n  Inner"),
       "error 3 line 2\n"},
      {"an unknown label", mainWith("GoSub Nowhere"),
       "compile error 2:1: Label not defined: Nowhere\n"},
  });
}

// Mid on the left of an assignment overwrites characters and leaves the length of the text as it
// was. The number replaced is the smallest of the given length, the length of the new text and
// what remains from the start position.
TEST(ConformanceStatements, MidStatement) {
  // On the eleven characters of "Hello World", a length of 3 takes only WOX from WOXXXX, a
  // one-letter text replaces only the H, and from position 10 just "ab" fits. A start of 4 in
  // "abc" is error 5 here, although the reading Mid accepts a start past the end and gives an
  // empty text. The variant 12345 becomes text before its second character is replaced.
  runCases({
      {"replaces in place, never past the end",
       mainWith("Dim s As String\ns = \"Hello World\"\nMid(s, 7, 3) = \"WOXXXX\"\nDebug.Print "
                "s\nMid$(s, 1) = \"J\"\nDebug.Print s\nMid(s, 10) = \"abcdef\"\nDebug.Print s"),
       "Hello WOXld\nJello WOXld\nJello WOXab\n"},
      {"a variant, an element and characters beyond ASCII",
       mainWith("Dim v, a(1) As String\nv = 12345\nMid(v, 2, 1) = \"x\"\na(1) = \"grüße\"\n"
                "Mid(a(1), 4, 2) = \"SS\"\nDebug.Print v; \" \"; a(1); TypeName(v)"),
       "1x345 grüSSString\n"},
      {"start past the end", mainWith("Dim s As String\ns = \"abc\"\nMid(s, 4) = \"x\""),
       "error 5 line 4\n"},
      {"a start below one", mainWith("Dim s As String\ns = \"abc\"\nMid(s, 0) = \"x\""),
       "error 5 line 4\n"},
      {"not a text", mainWith("Dim n As Long\nMid(n, 1) = \"x\""),
       "compile error 3:5: Type mismatch: Mid needs a text variable\n"},
      {"Mid still reads", mainWith("Debug.Print Mid(\"abcdef\", 2, 3)"), "bcd\n"},
  });
}

// The declared length is kept on each store: shorter text is filled up with blanks and longer text
// is cut. It counts characters, so three letters outside ASCII fill a length of 3.
TEST(ConformanceStatements, FixedLengthStrings) {
  // An element that has not been assigned already has its full length but holds zero characters,
  // not blanks, hence Len 3 and Asc 0 for a(0). In the ByRef case Grow appends to "ab  ", making
  // eleven characters, and writing back cuts them to the first four, which are the old content.
  runCases({
      {"padded with blanks, cut on assignment",
       mainWith("Dim s As String * 5\ns = \"ab\"\nDebug.Print \"[\" & s & \"]\"; Len(s)\n"
                "s = \"abcdefgh\"\nDebug.Print \"[\" & s & \"]\"\ns = s & \"zz\"\n"
                "Debug.Print \"[\" & s & \"]\"; TypeName(s)"),
       "[ab   ] 5 \n[abcde]\n[abcde]String\n"},
      {"in records, with a constant length, and in arrays",
       "Const NameLen = 4\nType Slot\n  label As String * NameLen\n  n As Integer\nEnd Type\n" +
           mainWith("Dim t As Slot, a(1) As String * 3\nt.label = \"x\"\na(1) = \"long text\"\n"
                    "Debug.Print \"[\" & t.label & \"][\" & a(1) & \"]\"; Len(a(0)); Asc(a(0))"),
       "[x   ][lon] 3  0 \n"},
      {"through a ByRef text parameter",
       "Sub Grow(t As String)\n  t = t & \"1234567\"\nEnd Sub\n" +
           mainWith("Dim s As String * 4\ns = \"ab\"\nGrow s\nDebug.Print \"[\" & s & \"]\""),
       "[ab  ]\n"},
      {"characters, not bytes",
       mainWith("Dim s As String * 3\ns = \"äöüß\"\nDebug.Print s; Len(s)"), "äöü 3 \n"},
      {"not for parameters", "Sub F(s As String * 3)\nEnd Sub\n" + mainWith(""),
       "compile error 1:12: Fixed-length strings are not allowed here\n"},
      {"only for String", mainWith("Dim n As Long * 3"),
       "compile error 2:10: Expected: end of statement\n"},
      {"a length of zero", mainWith("Dim s As String * 0"),
       "compile error 2:10: Invalid length for a fixed-length string\n"},
  });
}

// These forms are turned down by the compiler with a message of their own, so a program containing
// one does not run at all, not even the statements ahead of it.
TEST(ConformanceStatements, RefusedForms) {
  runCases({
      {"Declare", "Declare Function Beep Lib \"kernel32\" () As Long\n" + mainWith(""),
       "compile error 1:1: Declare is not offered: programs reach the machine only through the "
       "registered objects\n"},
      {"Shell", mainWith("Shell \"ls\""),
       "compile error 2:1: Shell is not offered: programs reach the machine only through the "
       "registered objects\n"},
      {"CreateObject", mainWith("Dim o\nSet o = CreateObject(\"x.y\")"),
       "compile error 3:9: CreateObject is not offered: programs reach the machine only through "
       "the registered objects\n"},
      {"GetObject", mainWith("Dim o\nSet o = GetObject(\"x\")"),
       "compile error 3:9: GetObject is not offered: programs reach the machine only through "
       "the registered objects\n"},
      {"a user dialog", mainWith("Begin Dialog D 100, 100\nEnd Dialog"),
       "compile error 2:1: User dialog definitions are not offered\n"},
      {"Property", "Property Get X() As Long\nEnd Property\n" + mainWith(""),
       "compile error 1:1: Property procedures are not supported\n"},
  });
}

// Stop suspends the run without ending it. The test works on the engine itself because it has to
// look at the state in the middle of a run and then let the program go on.
TEST(ConformanceStatements, StopPausesUntilResumed) {
  basic::Engine engine;
  auto listener = std::make_shared<RecordingListener>();
  engine.setListener(listener);
  engine.setSource(mainWith("Debug.Print \"before\"\nStop\nDebug.Print \"after\""));
  ASSERT_TRUE(engine.start());
  // A steady clock is not affected by changes of the system time, so the limit of twenty seconds
  // holds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // A stopLine of 0 means the program is not standing at a Stop, so the loop polls until it
  // changes. When the time runs out the loop simply ends, and the checks that follow report the
  // failure instead of the test hanging.
  while (engine.stopLine() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(engine.stopLine(), 3);
  EXPECT_TRUE(engine.paused());
  // Checked before resuming: the text printed ahead of Stop has arrived, and the statement behind
  // it has not yet run.
  EXPECT_EQ(listener->output(), "before\n");
  // Resuming must come before the wait below, because a paused program does not finish by itself
  // and the wait would run into its limit.
  engine.pause(false);
  ASSERT_TRUE(engine.wait(std::chrono::seconds(20)));
  EXPECT_EQ(engine.lastResult().outcome, basic::RunResult::Outcome::Completed);
  EXPECT_EQ(listener->output(), "before\nafter\n");
  EXPECT_EQ(engine.stopLine(), 0);
  // The exact sequence is compared, so a missing, repeated or misplaced notification fails as
  // well.
  EXPECT_EQ(listener->events(), (std::vector<std::string>{"begin", "paused", "resumed", "end"}));
}

}  // namespace
}  // namespace tavlo::testing
