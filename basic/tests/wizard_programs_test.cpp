// The kinds of program the New Program wizard generates run against a recording Commands
// object and make the expected calls: dispensing (AppendPaths chains and DoPath), palletizing
// (a grid of positions), pick and place (Select Case place data) and a blank program. The texts
// are built as the wizard builds them: TAB indents, CR LF line ends, placeholders replaced with
// the blank before them ("speed1 =50").
#include <gtest/gtest.h>

#include "basic/tests/basic_test_support.h"
#include "basic/tests/fake_library.h"

namespace tavlo::testing {
namespace {

// The library's pre and post templates around the body, then the appended text.
std::string generated(const std::string& body, const std::string& append = {}) {
  // The body brings its own TAB indents and line ends, as it lands straight inside Sub Main. The
  // appended text comes after End Sub, so it has to hold whole procedures, such as the DropItem
  // that the palletizing body calls.
  return "'#Language \"WWB-COM\"\r\nOption Explicit\r\n\r\nSub Main()\r\n" + body + "End Sub\r\n" +
         append;
}

// Runs one program against the given library and hands back what its log recorded. Each test
// passes a newly made library, so the list holds the calls of that one program in the order they
// were made.
std::vector<std::string> callsOf(const std::string& program, FakeLibrary& lib) {
  const std::string out = transcript(program, [&](basic::Engine& e) { lib.registerWith(e); });
  // Any text in the transcript fails the test and shows the program. The check does not stop the
  // test, so the recorded calls are still compared and tell how far the run got.
  EXPECT_EQ(out, "") << program;
  return lib.log->calls();
}

TEST(WizardPrograms, DispensingOnePath) {
  FakeLibrary lib;
  // The program gives three arguments and the log shows four: the trailing 0 stands for the
  // argument left out.
  EXPECT_EQ(callsOf(generated("\ttavlo.DoPath Glue.A, 25.5, 100\r\n"), lib),
            std::vector<std::string>{"DoPath(A, 25.5, 100, 0)"});
}

TEST(WizardPrograms, DispensingAppendedPaths) {
  FakeLibrary lib;
  // The first call is a statement with its arguments in parentheses and a comment behind it, and
  // its result is dropped. In the nested line the inner call runs first and its result becomes the
  // first argument of the outer one. The log then shows A and C, so the chain relies on
  // AppendPaths giving back the path it appended to.
  const std::string body =
      "\ttavlo.AppendPaths(Glue.A, Nothing) 'removing any appended paths\r\n"
      "\ttavlo.AppendPaths(tavlo.AppendPaths(Glue.A,Glue.B),Glue.C)\r\n"
      "\r\n"
      "\ttavlo.DoPath Glue.A, 12, 250\r\n";
  EXPECT_EQ(callsOf(generated(body), lib),
            (std::vector<std::string>{"AppendPaths(A, Nothing)", "AppendPaths(A, B)",
                                      "AppendPaths(A, C)", "DoPath(A, 12, 250, 0)"}));
}

TEST(WizardPrograms, Palletizing) {
  FakeLibrary lib;
  // Both loops include their end value: y takes 0 and 40, x takes 0, 50 and 100. That makes six
  // positions of four recorded calls each, 25 calls with the calibration.
  const std::string body =
      "\tDim xLength As Double, xDelta As Double, yLength As Double, yDelta As Double\r\n"
      "\tDim x As Double, y As Double\r\n"
      "\tDim speed1 As Double, acceleration1 As Double, speed2 As Double, acceleration2 As "
      "Double\r\n"
      "\txLength =100\r\n"
      "\txDelta =50\r\n"
      "\tyLength =40\r\n"
      "\tyDelta =40\r\n"
      "\tspeed1 =50\r\n"
      "\tacceleration1 =500\r\n"
      "\tspeed2 =25.5\r\n"
      "\tacceleration2 =250\r\n"
      "\ttavlo.Calibrate\r\n"
      "\tFor y = 0 To yLength Step yDelta\r\n"
      "\t\tFor x = 0 To xLength Step xDelta\r\n"
      "\t\t\ttavlo.DoPositionMove 1, x, speed1, acceleration1\r\n"
      "\t\t\ttavlo.DoPositionMove 2, y, speed2, acceleration2\r\n"
      "\t\t\ttavlo.WaitForStop\r\n"
      "\t\t\tDropItem\r\n"
      "\t\tNext x\r\n"
      "\tNext y\r\n";
  // DropItem is called from Main before its text appears, so procedures must be found whatever
  // their order. Wait has no entry in the expected calls, and its tiny delay keeps six drops
  // quick.
  const std::string append =
      "\r\n"
      "Sub DropItem()\r\n"
      "\ttavlo.SetSwitch 1, \"Gripper\", 0\r\n"
      "\tWait 0.001\r\n"
      "End Sub\r\n";
  std::vector<std::string> expected = {"Calibrate(0, -1, False, -1, -1)"};
  // The y loop is the outer one, as in the program, so the x positions of a row come first. The
  // numbers are texts because the log holds texts: a whole Double shows without a decimal point.
  for (const char* y : {"0", "40"}) {
    for (const char* x : {"0", "50", "100"}) {
      expected.push_back(std::string("DoPositionMove(1, ") + x + ", 50, 500)");
      expected.push_back(std::string("DoPositionMove(2, ") + y + ", 25.5, 250)");
      // The program passes no arguments here, so all six values are those of omitted arguments;
      // the third one is recorded as blank.
      expected.push_back("WaitForStop(0, -1, , 1, True, -1)");
      expected.push_back("SetSwitch(1, Gripper, 0)");
    }
  }
  EXPECT_EQ(callsOf(generated(body, append), lib), expected);
}

TEST(WizardPrograms, PickAndPlaceWithPlaceData) {
  FakeLibrary lib;
  const std::string body =
      "\tDim placeNumber As Integer, totalPlaces As Integer\r\n"
      "\ttotalPlaces =3\r\n"
      "\tFor placeNumber = 1 To totalPlaces\r\n"
      "\t\tPickPart\r\n"
      "\t\tPlacePart placeNumber\r\n"
      "\tNext placeNumber\r\n"
      "\ttavlo.DoLine Home, 100, 1000\r\n";
  // PickPart keeps its speeds in local variables while PlacePart passes literals, and both must
  // reach the log as the same text. PlacePart's parameter has the name of a variable in Main, yet
  // it is its own variable, passed by value.
  const std::string append =
      "\r\n"
      "Sub PickPart()\r\n"
      "\tDim speed1 As Double, acceleration1 As Double\r\n"
      "\tspeed1 =100\r\n"
      "\tacceleration1 =1000\r\n"
      "\ttavlo.DoPositionMove 1, 12.5, speed1, acceleration1\r\n"
      "\ttavlo.DoPositionMove 2, 40, speed1, acceleration1\r\n"
      "\ttavlo.WaitForStop\r\n"
      "\ttavlo.SetSwitch 1, \"Gripper\", 1\r\n"
      "End Sub\r\n"
      "\r\n"
      "Sub PlacePart(ByVal placeNumber As Integer)\r\n"
      "\tDim xPlace As Double, yPlace As Double\r\n"
      "\tSelect Case placeNumber\r\n"
      "\t\tCase 1\r\n"
      "\t\t\txPlace = 100\r\n"
      "\t\t\tyPlace = 20.5\r\n"
      "\t\tCase 2\r\n"
      "\t\t\txPlace = 110.25\r\n"
      "\t\t\tyPlace = 20.5\r\n"
      "\t\tCase 3\r\n"
      "\t\t\txPlace = 120\r\n"
      "\t\t\tyPlace = 30.125\r\n"
      "\tEnd Select\r\n"
      "\ttavlo.DoPositionMove 1, xPlace, 100, 1000\r\n"
      "\ttavlo.DoPositionMove 2, yPlace, 100, 1000\r\n"
      "\ttavlo.WaitForStop\r\n"
      "\ttavlo.SetSwitch 1, \"Gripper\", 0\r\n"
      "End Sub\r\n";
  std::vector<std::string> expected;
  // One row for each Case, in the order placeNumber counts. The fractions .5, .25 and .125 are
  // exact in binary, so their texts do not depend on rounding.
  const char* places[][2] = {{"100", "20.5"}, {"110.25", "20.5"}, {"120", "30.125"}};
  for (const auto& place : places) {
    expected.push_back("DoPositionMove(1, 12.5, 100, 1000)");
    expected.push_back("DoPositionMove(2, 40, 100, 1000)");
    expected.push_back("WaitForStop(0, -1, , 1, True, -1)");
    expected.push_back("SetSwitch(1, Gripper, 1)");
    expected.push_back(std::string("DoPositionMove(1, ") + place[0] + ", 100, 1000)");
    expected.push_back(std::string("DoPositionMove(2, ") + place[1] + ", 100, 1000)");
    expected.push_back("WaitForStop(0, -1, , 1, True, -1)");
    expected.push_back("SetSwitch(1, Gripper, 0)");
  }
  // The line home stands after Next, so it is expected once: three rounds of eight calls, then
  // this one, 25 in all.
  expected.push_back("DoLine(Home, 100, 1000)");
  EXPECT_EQ(callsOf(generated(body, append), lib), expected);
}

TEST(WizardPrograms, BlankProgram) {
  FakeLibrary lib;
  // Main still has to compile and run without output when nothing stands between Sub and End Sub.
  EXPECT_TRUE(callsOf(generated(""), lib).empty());
}

}  // namespace
}  // namespace tavlo::testing
