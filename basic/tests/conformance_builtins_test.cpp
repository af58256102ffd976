// Conformance of the lexical rules and of the built-ins that reach the user or the clock:
// comments, continuations, case, MsgBox and InputBox through the UI services, Timer, Now, Wait,
// DoEvents, Rnd and Randomize.
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"
#include "platform/headless_ui_services.h"

namespace tavlo::testing {
namespace {

// Runs programs whose results depend on source spelling, on a user's answers or on the clock, and
// makes each outcome predictable. Dialogs are answered from queues filled beforehand, and their
// recorded calls are checked after the run. Time and random values are not printed but tested
// inside the program, which prints True; the exception is the fixed start of the Rnd sequence.
TEST(ConformanceBuiltins, LexicalRules) {
  const std::string program =
      "REM a comment line\n"
      "Sub MAIN() ' a trailing comment\n"
      "  Dim Count As Integer: count = 2: COUNT = Count + 1\n"
      "  Rem another comment\n"
      "  Debug.Print count, _\n"
      "    \"it's \"\"quoted\"\"\" ' comment with \"quotes\"\n"
      "  debug.print UCASE(\"x\"): DEBUG.PRINT Len(\"a'b\")\n"
      "End Sub\n";
  // The comma in Debug.Print moves to the next 14-column zone: " 3" and twelve spaces fill columns
  // 1 to 14, so the text starts in column 15.
  EXPECT_EQ(transcript(program), " 3            it's \"quoted\"\nX\n 3 \n");
}

TEST(ConformanceBuiltins, MessageAndInputBoxesGoThroughTheUiServices) {
  // Answers must be queued before the program runs. The nullopt entry stands for a cancelled input
  // box, which yields an empty text, hence nothing between the two bars.
  auto ui = std::make_shared<HeadlessUiServices>();
  setUiServices(ui);
  ui->queueMessageAnswer(MessageAnswer::No);
  ui->queueInput(std::string("typed"));
  ui->queueInput(std::nullopt);
  const std::string program =
      "Sub Main()\n"
      "  Debug.Print MsgBox(\"Continue?\", vbYesNo + vbQuestion, \"Ask\") = vbNo\n"
      "  MsgBox \"Done\"\n"
      "  Debug.Print InputBox(\"Name?\", \"Who\", \"x\"); \"|\"; InputBox(\"Again?\"); \"|\"\n"
      "End Sub\n";
  EXPECT_EQ(transcript(program), "True\ntyped||\n");
  const auto calls = ui->calls();
  // An assertion, because the lines below index calls[0] to calls[2].
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, "messageBox");
  EXPECT_EQ(calls[0].text, "Continue?");
  EXPECT_EQ(calls[0].title, "Ask");
  // vbYesNo + vbQuestion arrives as 36 and is split into buttons 4 and icon 32.
  EXPECT_EQ(calls[0].buttons, 4);
  EXPECT_EQ(calls[0].icon, 32);
  EXPECT_EQ(calls[1].text, "Done");
  EXPECT_EQ(calls[1].title, "Basic") << "the program's name is the default title";
  EXPECT_EQ(calls[2].kind, "inputBox");
  EXPECT_EQ(calls[2].title, "Who");
  // The services are set outside any engine, so a new object keeps this test's queue and calls
  // away from later tests.
  setUiServices(std::make_shared<HeadlessUiServices>());
}

TEST(ConformanceBuiltins, ClockWaitAndRandomNumbers) {
  // Timer < t allows for midnight, when Timer restarts at 0. The tolerance of 0.0001 day is about
  // 8.6 seconds. Rnd(0) repeats the last number, and a negative argument before Randomize makes
  // the sequence repeatable.
  const std::string program =
      "Sub Main()\n"
      "  Dim t As Single, n As Date, r As Single, i As Integer, same As Boolean\n"
      "  t = Timer\n"
      "  Wait 0.05\n"
      "  DoEvents\n"
      "  Debug.Print TypeName(Timer); Timer - t >= 0.04 Or Timer < t\n"
      "  n = Now\n"
      "  Debug.Print TypeName(Now); Int(n) = Date; n - Int(n) - Time < 0.0001\n"
      "  For i = 1 To 1000\n"
      "    r = Rnd\n"
      "    If r < 0 Or r >= 1 Then Debug.Print \"out of range\"\n"
      "  Next\n"
      "  r = Rnd(-3)\n"
      "  Debug.Print Rnd(0) = r; Rnd(-3) = r\n"
      "  Rnd -1: Randomize 42\n"
      "  r = Rnd\n"
      "  Rnd -1: Randomize 42\n"
      "  Debug.Print Rnd = r\n"
      "End Sub\n";
  EXPECT_EQ(transcript(program), "SingleTrue\nDateTrueTrue\nTrueTrue\nTrue\n");
}

// No Randomize is called, so a new engine must start from the fixed default seed.
TEST(ConformanceBuiltins, FirstRandomNumbersFollowTheBasicSequence) {
  EXPECT_EQ(transcript(mainWith("Debug.Print Rnd; Rnd")), " 0.7055475  0.533424 \n");
}

}  // namespace
}  // namespace tavlo::testing
