// Conformance of the Collection class programs create for themselves: New and As New, Add with
// key, before and after, Item as the default member, Count, Remove, For Each, its errors, and
// calls that stay on the interpreter thread.
#include <gtest/gtest.h>

#include <atomic>

#include "basic/tests/basic_test_support.h"

namespace tavlo::testing {
namespace {

// Exercises Collection objects from inside Basic programs and compares the transcript with a
// literal text, so order, keys and error numbers show in what is printed. The two tables cover
// results and failures; each case runs on an engine of its own and shares no items with the
// others. The last test adds a hook to the engine to find out whether any Collection call is
// handed to the host.
struct Case {
  const char* name;
  std::string program;
  const char* expected;
};

// The transcript holds output and error together, so a case that fails at the wrong statement is
// noticed by its line number.
void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(transcript(c.program), c.expected) << c.name;
  }
}

// Positions count from 1 and shift with each insertion: "m", then "a" before it, "z" after
// position 2 and "b" after position 1 give abmz. In the removal case, dropping "one" moves 2 to
// position 1, so Remove 1 leaves just 3. Setting inner to Nothing clears only the variable; outer
// still holds the object.
TEST(ConformanceCollection, Members) {
  runCases({
      {"add, item, count and the default member",
       mainWith("Dim c As New Collection\nc.Add 10\nc.Add \"b\", \"kb\"\nc.Add 5, \"first\", 1\n"
                "Debug.Print c.Count; c(1); c(\"KB\"); c.Item(2); TypeName(c)"),
       " 3  5 b 10 Collection\n"},
      {"before and after by key and position",
       mainWith("Dim c As Collection, x\nSet c = New Collection\nc.Add \"m\", \"m\"\n"
                "c.Add \"a\", Before:=\"m\"\nc.Add \"z\", After:=2\nc.Add \"b\", , , 1\n"
                "For Each x In c: Debug.Print x;: Next\nDebug.Print"),
       "abmz\n"},
      {"remove by key and position",
       mainWith("Dim c As New Collection\nc.Add 1, \"one\"\nc.Add 2\nc.Add 3, \"three\"\n"
                "c.Remove \"one\"\nc.Remove 1\nDebug.Print c.Count; c(1); c(\"three\") = c(1)"),
       " 1  3 True\n"},
      {"objects, arrays and identity",
       mainWith("Dim outer As New Collection, inner As New Collection, a(1) As Long\n"
                "a(1) = 7\ninner.Add a\nouter.Add inner, \"in\"\n"
                "Debug.Print outer(\"in\")(1)(1); outer(1) Is inner; TypeOf inner Is "
                "Collection\nSet inner = Nothing\nDebug.Print outer.Count; outer(1).Count"),
       " 7 TrueTrue\n 1  1 \n"},
      {"for each sees the items in order",
       mainWith("Dim c As New Collection, x, total As Long\nDim i As Integer\nFor i = 1 To 4\n"
                "  c.Add i * i\nNext\nFor Each x In c\n  total = total + x\nNext\nDebug.Print "
                "total"),
       " 30 \n"},
      {"two collections are apart",
       mainWith("Dim a As New Collection, b As New Collection\na.Add 1\nDebug.Print a.Count; "
                "b.Count"),
       " 1  0 \n"},
  });
}

TEST(ConformanceCollection, Errors) {
  runCases({
      {"position out of range", mainWith("Dim c As New Collection\nc.Add 1\nDebug.Print c(2)"),
       "error 9 line 4\n"},
      {"unknown key", mainWith("Dim c As New Collection\nc.Add 1, \"a\"\nDebug.Print c(\"b\")"),
       "error 5 line 4\n"},
      {"duplicate key, any case",
       mainWith("Dim c As New Collection\nc.Add 1, \"a\"\nc.Add 2, \"A\""), "error 457 line 4\n"},
      {"before and after together", mainWith("Dim c As New Collection\nc.Add 1\nc.Add 2, , 1, 1"),
       "error 5 line 4\n"},
      {"remove from an empty collection", mainWith("Dim c As New Collection\nc.Remove 1"),
       "error 9 line 3\n"},
      {"a record cannot be an item",
       "Type P\n  x As Long\nEnd Type\n" + mainWith("Dim c As New Collection, p As P\nc.Add p"),
       "error 13 line 6\n"},
      {"an unset collection", mainWith("Dim c As Collection\nc.Add 1"), "error 91 line 3\n"},
  });
}

TEST(ConformanceCollection, CallsStayOnTheInterpreterThread) {
  // Atomic, since the hook may be called on another thread than the one that reads the count.
  std::atomic<int> hostCalls{0};
  const std::string program = mainWith(
      "Dim c As New Collection, x\nc.Add 1, \"a\"\nc.Add 2\nFor Each x In c: Next\n"
      "Debug.Print c.Count; c(\"a\")");
  // The printed result is checked as well, so a count of zero cannot come from a program that
  // never reached its Collection calls.
  EXPECT_EQ(transcript(program,
                       [&](basic::Engine& e) {
                         // The hook is set in the setup function, which runProgram calls before
                         // start. It still runs the call it receives, so a routed call would raise
                         // the count without leaving the program waiting.
                         e.setHostCallHook([&](const basic::HostCall& call) {
                           ++hostCalls;
                           call.run();
                         });
                       }),
            " 2  1 \n");
  // Add, Count, the default member and For Each have all run by now, and none may have gone
  // through the hook.
  EXPECT_EQ(hostCalls.load(), 0);
}

}  // namespace
}  // namespace tavlo::testing
