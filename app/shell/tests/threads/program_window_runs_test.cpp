// Multi-motor program windows running programs on their own threads against simulated motors
// (virtual mode): a program that moves and waits, stopped from its window inside the wait; two
// windows at once; a program's MsgBox open over its window while another program's wait goes
// on, and a stop that ends the program waiting for its box. These run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <QAction>
#include <QPlainTextEdit>

#include "app/editors/tests/program_window_fixture.h"
#include "library/datasets/data_set.h"
#include "library/datasets/data_sets.h"
#include "library/model/node.h"
#include "library/motion/point.h"
#include "library/motorlink/motor_simulation.h"
#include "library/motorlink/simulation_timer.h"

namespace tavlo::testing {
namespace {

using basic::RunResult;
using editors::MultiMotorProgramForm;

class ProgramWindowRunsTest : public ::testing::Test {
 protected:
  ProgramWindowRunsTest() : fx({}, 2) {}

  // A simulated motor starts anywhere on its stroke: a relative move of the distance goes towards
  // the middle, so that no start near an end runs it into a limit switch.
  std::string inwards(int32_t motor, int distance) {
    const auto simulated = fx.slides().motors()->itemAs<korrin::MotorSimulation>(motor);
    return std::to_string(simulated->position() < simulated->travel() / 2 ? distance : -distance);
  }
  std::string shortMoveOfMotor2() {
    return "Sub Main\r\n  tavlo.DoRelativeMove 2, " + inwards(2, 1) +
           ", 50, 100\r\n"
           "  tavlo.WaitForStop 2\r\n  Debug.Print \"B done\"\r\nEnd Sub\r\n";
  }
  // Motor 1 far and slowly, and a wait for it.
  std::string farMove() {
    return "Sub Main\r\n  tavlo.DoRelativeMove 1, " + inwards(1, 80) +
           ", 2, 100\r\n"
           "  Debug.Print \"A waits\"\r\n  tavlo.WaitForStop 1\r\n"
           "  Debug.Print \"A passed its wait\"\r\nEnd Sub\r\n";
  }

  bool moving(int32_t motor) {
    return fx.shell().library().library().simulationTimer().isRegistered(motor);
  }
  static QString output(MultiMotorProgramForm* form) {
    return form->editor().outputPane().toPlainText();
  }
  static void stopFromTheMenu(MultiMotorProgramForm* form) {
    ShellFixture::control<QAction>(form, "mnuRunStop")->trigger();
  }

  ProgramWindowFixture fx;
};

// The stored data and the types as a script names them, and a path run of a dataset's path.
TEST_F(ProgramWindowRunsTest, AScriptReachesTheStoredDataAndTheTypes) {
  MultiMotorProgramForm* form = fx.open(
      fx.writeProgram("Data.mmp",
                      "Sub Main\r\n"
                      "  Debug.Print TypeName(Home) & \" \" & TypeName(Global.Home) & \" \" & "
                      "TypeName(Pallet) & \" \" & TypeName(Pallet.Line1) & \" \" & TypeName(L)\r\n"
                      "  Debug.Print CStr(Home.x) & \"|\" & CStr(Pallet.P1.y)\r\n"
                      "  Dim p As New Point\r\n"
                      "  p.x = 2.5\r\n"
                      "  Dim s As MotorStatus\r\n"
                      "  Set s = tavlo.MotorStatus(1)\r\n"
                      "  Debug.Print TypeName(p) & \" \" & CStr(p.x) & \" \" & TypeName(s)\r\n"
                      "  tavlo.DoPath Pallet.Line1, 50, 100\r\n"
                      "  Debug.Print \"path done\"\r\n"
                      "End Sub\r\n"),
      true);
  ASSERT_TRUE(fx.waitFor([&] {
    return ProgramWindowFixture::ended(form) &&
           form->engine().lastResult().outcome != RunResult::Outcome::None;
  }));
  ASSERT_EQ(form->engine().lastResult().outcome, RunResult::Outcome::Completed)
      << form->engine().lastResult().line << ": " << form->engine().lastResult().description;
  ASSERT_TRUE(fx.waitFor([&] { return output(form).contains("path done"); }, 5s));
  // The values a script reads are those of the library's bound points.
  auto& sets = *fx.shell().library().library().dataSets();
  const auto home =
      fx.slides().getPointFromNode(sets.GLOBAL_DATASET()->nodes()->itemAs<korrin::Node>(1));
  const auto p1 = fx.slides().getPointFromNode(
      sets.getDatasetByName("Pallet")->nodes()->itemAs<korrin::Node>(1));
  const QStringList lines = output(form).split('\n');
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "Point Point DataSet Path Path");
  const QStringList values = lines[1].split('|');
  ASSERT_EQ(values.size(), 2);
  EXPECT_DOUBLE_EQ(values[0].toDouble(), home->x());
  EXPECT_DOUBLE_EQ(values[1].toDouble(), p1->y());
  EXPECT_NE(home->x(), 0.0);
  EXPECT_EQ(lines[2], "Point 2.5 MotorStatus");
}

// A program moves motor 1 far and slowly and waits for it; a stop from its window inside the
// wait ends it, and the reset at its end stops the motor.
TEST_F(ProgramWindowRunsTest, AStopFromTheWindowEndsAProgramInsideItsWait) {
  MultiMotorProgramForm* a = fx.open(fx.writeProgram("A.mmp", farMove()), false);
  ShellFixture::control<QAction>(a, "mnuRunStart")->trigger();
  ASSERT_TRUE(fx.waitFor([&] { return output(a).contains("A waits"); }));
  EXPECT_TRUE(moving(1));
  EXPECT_TRUE(a->engine().running());
  stopFromTheMenu(a);
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(a); }));
  EXPECT_EQ(a->engine().lastResult().outcome, RunResult::Outcome::Stopped);
  EXPECT_FALSE(output(a).contains("A passed its wait"));
  EXPECT_FALSE(moving(1)) << "the reset at the program's end stops the motor";
}

// Two windows run at once: B's short move and wait complete while A waits for its long move.
// B's end resets the slides, which stops every motor, A's too: A's wait then passes (programs
// that share the slides see each other's end).
TEST_F(ProgramWindowRunsTest, TwoWindowsRunAtOnceAndOnesEndStopsEveryMotor) {
  MultiMotorProgramForm* a = fx.open(fx.writeProgram("A.mmp", farMove()), true);
  MultiMotorProgramForm* b = fx.open(fx.writeProgram("B.mmp", shortMoveOfMotor2()), false);
  ASSERT_TRUE(fx.waitFor([&] { return output(a).contains("A waits"); }));
  b->RunProgram();
  ASSERT_TRUE(fx.waitFor([&] {
    return ProgramWindowFixture::ended(b) &&
           b->engine().lastResult().outcome != RunResult::Outcome::None;
  }));
  EXPECT_EQ(b->engine().lastResult().outcome, RunResult::Outcome::Completed)
      << b->engine().lastResult().description;
  ASSERT_TRUE(fx.waitFor([&] { return output(b) == "B done"; }, 5s));
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(a); }));
  EXPECT_EQ(a->engine().lastResult().outcome, RunResult::Outcome::Completed);
  EXPECT_TRUE(output(a).contains("A passed its wait"));
  EXPECT_FALSE(moving(1));
}

// A's MsgBox is open over A's window (its editor disabled) while B's wait completes; the answer
// completes A's call. A second box is ended by a stop of its program.
TEST_F(ProgramWindowRunsTest, AProgramsBoxHoldsNoOtherProgramAndAStopClosesIt) {
  fx.ui().holdShownBoxes(true);
  MultiMotorProgramForm* a =
      fx.open(fx.writeProgram(
                  "Ask.mmp",
                  "Sub Main\r\n  Debug.Print CStr(MsgBox(\"Go on?\", vbYesNo, \"Question\"))\r\n"
                  "  Debug.Print InputBox(\"Name?\", \"Input\", \"x\")\r\n"
                  "  Debug.Print MsgBox(\"Once more?\")\r\nEnd Sub\r\n"),
              false);
  MultiMotorProgramForm* b = fx.open(fx.writeProgram("Move.mmp", shortMoveOfMotor2()), false);
  ASSERT_TRUE(a->editor().run());
  ASSERT_TRUE(fx.waitFor([&] { return fx.ui().shownBoxes() == 1; }));
  EXPECT_FALSE(a->editor().isEnabled());
  EXPECT_TRUE(b->editor().isEnabled());

  ASSERT_TRUE(b->editor().run());
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(b); }));
  EXPECT_EQ(b->engine().lastResult().outcome, RunResult::Outcome::Completed);
  EXPECT_EQ(fx.ui().shownBoxes(), 1u) << "A's box is still open";
  EXPECT_TRUE(a->engine().running());

  ASSERT_TRUE(fx.ui().answerShownBox(MessageAnswer::No));
  ASSERT_TRUE(fx.waitFor([&] { return fx.ui().shownBoxes() == 1 && output(a) == "7"; }));
  ASSERT_TRUE(fx.ui().answerShownInput(std::string("Anna")));
  ASSERT_TRUE(fx.waitFor([&] { return fx.ui().shownBoxes() == 1 && output(a) == "7\nAnna"; }));
  const auto calls = fx.ui().calls();
  ASSERT_GE(calls.size(), 3u);
  EXPECT_EQ(calls[0].text, "Go on?");
  EXPECT_EQ(calls[0].title, "Question");
  EXPECT_EQ(calls[0].buttons, static_cast<int>(MessageButtons::YesNo));
  EXPECT_EQ(calls[1].kind, "inputBox");
  EXPECT_EQ(calls[1].args, std::vector<std::string>{"x"});

  // The third box: a stop closes it and ends the program.
  stopFromTheMenu(a);
  ASSERT_TRUE(fx.waitFor([&] { return ProgramWindowFixture::ended(a); }));
  EXPECT_EQ(a->engine().lastResult().outcome, RunResult::Outcome::Stopped);
  ASSERT_TRUE(fx.waitFor([&] { return fx.ui().shownBoxes() == 0 && a->editor().isEnabled(); }, 5s));
  fx.ui().holdShownBoxes(false);
}

}  // namespace
}  // namespace tavlo::testing
