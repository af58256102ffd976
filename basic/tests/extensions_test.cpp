// Registered objects and types: registration rules, name resolution, calls with omitted and
// named arguments, errors coming back as Err, object identity, registration while running.
#include <gtest/gtest.h>

#include <thread>

#include "basic/tests/basic_test_support.h"
#include "basic/tests/fake_library.h"

namespace tavlo::testing {
namespace {

using basic::Engine;

// The rows run in order against one engine, so some depend on earlier ones. The dataset under
// "-tavlo." is refused because a Commands object already holds that name, and the one under
// "-Point." because the "~" row just above it has registered the Point type. Moving a row can
// change its expected result.
TEST(Extensions, RegistrationRules) {
  Engine engine;
  auto log = std::make_shared<CallLog>();
  auto commands = std::make_shared<RecordingCommands>(log);
  struct Case {
    const char* prefix;
    std::shared_ptr<Dispatch> object;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"-tavlo.", commands, true},
      {"-tavlo.", std::make_shared<RecordingCommands>(log), true},  // same class replaces
      {"tavlo", commands, false},                                   // no prefix form
      {"-tavlo", commands, false},
      {"-.", commands, false},
      {"-1st.", commands, false},
      {"-Next.", std::make_shared<FakeDataSet>("Next"), true},  // reserved words are names
      {"-Pallet.If.", std::make_shared<FakePath>("If"), true},
      {"-two words.", commands, false},
      {"-a..b.", commands, false},
      {"-Pallet.", std::make_shared<FakeDataSet>("Pallet"), true},
      {".Pallet.P1.", std::make_shared<FakePoint>("P1"), true},
      {"-Pallet.Line1.", std::make_shared<FakePath>("Line1"), true},
      {"-tavlo.", std::make_shared<FakeDataSet>("tavlo"), false},  // data over a script object
      {"~", std::make_shared<FakePoint>(), true},
      {"-Point.", std::make_shared<FakeDataSet>("Point"), false},  // data over a type
      {"-x.", nullptr, false},
  };
  // The prefix is printed on failure to point at the row. "-tavlo." occurs in three rows, so for
  // that prefix the expected value helps tell them apart.
  for (const Case& c : cases) {
    EXPECT_EQ(engine.addExtension(c.prefix, c.object), c.accepted) << c.prefix;
  }
}

// Datasets named like keywords, registered as the program window does: the dataset, its points
// (the global one's also under their short names) and its paths.
TEST(Extensions, DatasetsNamedLikeKeywords) {
  FakeLibrary lib;
  // The captures are by reference, so lib and its log outlive the engine that the setup fills and
  // can be read once the transcript is back.
  const auto setup = [&](Engine& e) {
    lib.registerWith(e);
    for (const char* dataset : {"Global", "Next", "Type"}) {
      const std::string name(dataset);
      EXPECT_TRUE(e.addExtension("-" + name + ".", std::make_shared<FakeDataSet>(name)));
      EXPECT_TRUE(e.addExtension("." + name + ".P1.", std::make_shared<FakePoint>("P1", 1, 2)));
      EXPECT_TRUE(e.addExtension("-" + name + ".L.", std::make_shared<FakePath>("L")));
    }
    // Q1 is registered under its short name alone. The program mentions it in an Else branch that
    // is not taken, so it has to resolve there without ever being called.
    EXPECT_TRUE(e.addExtension(".Q1.", std::make_shared<FakePoint>("Q1", 5, 6)));
  };
  // After "For i = 1 To 2" the counter is left at 3, so "If i > 2" takes the Then branch and the
  // log ends with DoLine(P1, 3, 4). "Type" appears both as the keyword opening Pair and as a
  // dataset name, and "Next" both closes the loop and names a dataset.
  const std::string program =
      "Type Pair\n  a As Integer\nEnd Type\n"
      "Sub Main()\n"
      "  Dim i As Integer, p As Pair\n"
      "  tavlo.DoPath Global.L, 10, 20\n"
      "  tavlo.DoLine Next.P1, 1, 2\n"
      "  For i = 1 To 2\n"
      "    tavlo.DoPath Next.L, i, i\n"
      "  Next\n"
      "  If i > 2 Then tavlo.DoLine Global.P1, 3, 4 Else tavlo.DoLine Q1, 0, 0\n"
      "  Global.P1.x = 7\n"
      "  Debug.Print Global.Name; Next.Name; Type.Name; Global.P1.x; Type.P1.y\n"
      "  Do\n"
      "    Type.L.Name = \"renamed\"\n"
      "  Loop Until True\n"
      "  p.a = 1\n"
      "  Debug.Print p.a\n"
      "End Sub\n";
  EXPECT_EQ(transcript(program, setup), "GlobalNextType 7  2 \n 1 \n");
  // The log holds the objects' own names, not the dotted names of the script, so Global.L and
  // Next.L both appear as L. The trailing 0 is the default cornerRadius, which the script leaves
  // out.
  EXPECT_EQ(lib.log->calls(), (std::vector<std::string>{"DoPath(L, 10, 20, 0)", "DoLine(P1, 1, 2)",
                                                        "DoPath(L, 1, 1, 0)", "DoPath(L, 2, 2, 0)",
                                                        "DoLine(P1, 3, 4)"}));
  // Without the registration the words keep their meaning as keywords.
  EXPECT_EQ(transcript("Sub Main()\n  Debug.Print Global.x\nEnd Sub\n"),
            "compile error 2:15: Expected: expression\n");
}

// Glue is an object and Glue.P1 another, so Glue.P1.x has to resolve to the point and then read x;
// the fake dataset has no member P1. The program also uses Home as the registered point first and
// declares a local Home later, which hides the point from there on.
TEST(Extensions, LongestDottedNameResolvesFirst) {
  FakeLibrary lib;
  const std::string program =
      "Sub Main()\n"
      "  tavlo.DoPath Glue.A, 10, 20\n"
      "  tavlo.DoLine Home, 1, 2\n"
      "  tavlo.DoLine GLUE.p1, 3, 4\n"
      "  tavlo.DoLine World.Home, 5, 6\n"
      "  Debug.Print Glue.Name; \" \"; Glue.P1.x; Glue.P1.y\n"
      "  Glue.P1.x = 11\n"
      "  Debug.Print Glue.P1.x\n"
      "  Dim Home As Integer\n"
      "  Home = 3\n"
      "  Debug.Print Home\n"
      "End Sub\n";
  EXPECT_EQ(transcript(program, [&](Engine& e) { lib.registerWith(e); }),
            "Glue  10  20 \n 11 \n 3 \n");
  // Home and World.Home are two registrations of one point, so both calls log the same name.
  // GLUE.p1 logs as P1 because names match without regard to case.
  EXPECT_EQ(lib.log->calls(),
            (std::vector<std::string>{"DoPath(A, 10, 20, 0)", "DoLine(Home, 1, 2)",
                                      "DoLine(P1, 3, 4)", "DoLine(Home, 5, 6)"}));
}

// Empty positions and arguments left off the end take the defaults from the member table:
// "WaitForStop 1, , , , , 5" fills the four in between with -1, an empty text, 1 and True. Named
// arguments are placed by name, so Calibrate gets motorIndex 3 and force True although the script
// writes them the other way round.
TEST(Extensions, OmittedAndNamedArgumentsReachTheObject) {
  FakeLibrary lib;
  const std::string program =
      "Sub Main()\n"
      "  tavlo.WaitForStop 1, , , , , 5\n"
      "  tavlo.WaitForStop timeOutSeconds:=7\n"
      "  tavlo.WaitForStop\n"
      "  Call tavlo.StopMotion(2)\n"
      "  tavlo.Calibrate force:=True, motorIndex:=3\n"
      "  tavlo.LogMessage \"hello\"\n"
      "  Dim ok As Boolean\n"
      "  ok = tavlo.WaitForSwitch(0, \"Start\", 0, 3)\n"
      "  Debug.Print ok; tavlo.CheckSwitch(1, \"Start\")\n"
      "  tavlo.SaveValue \"Count\", 5\n"
      "  Debug.Print tavlo.GetValue(\"Count\") + 1\n"
      "End Sub\n";
  // The input has to be set before the run, because WaitForSwitch returns only when the stored
  // status equals the one asked for. The same entry makes the later CheckSwitch print 0.
  lib.commands->setInput("Start", 0);
  EXPECT_EQ(transcript(program, [&](Engine& e) { lib.registerWith(e); }), "True 0 \n 6 \n");
  EXPECT_EQ(
      lib.log->calls(),
      (std::vector<std::string>{
          "WaitForStop(1, -1, , 1, True, 5)", "WaitForStop(0, -1, , 1, True, 7)",
          "WaitForStop(0, -1, , 1, True, -1)", "StopMotion(2, True)",
          "Calibrate(3, -1, True, -1, -1)", "LogMessage(hello, 1)", "WaitForSwitch(0, Start, 0, 3)",
          "CheckSwitch(1, Start, True)", "SaveValue(Count, 5, False)", "GetValue(Count)"}));
}

// Each failure is thrown by a fake object or raised by the engine, and the script sees it in Err.
// There is no Err.Clear between the 438 and the DoPath call, so the 11 printed next shows that a
// new error replaces the old one.
TEST(Extensions, ObjectErrorsBecomeErr) {
  FakeLibrary lib;
  const std::string program =
      "Sub Main()\n"
      "  On Error Resume Next\n"
      "  tavlo.DoRelativeMove 0, 1, 1, 1\n"
      "  Debug.Print Err.Number; Err.Description\n"
      "  Err.Clear\n"
      "  tavlo.AppendPaths Glue.A, Glue.A\n"
      "  Debug.Print Err.Number; Err.Source; \" \"; Err.Description\n"
      "  Err.Clear\n"
      "  tavlo.NoSuchMember\n"
      "  Debug.Print Err.Number\n"
      "  tavlo.DoPath Nothing, 1, 1\n"
      "  Debug.Print Err.Number\n"
      "  On Error GoTo 0\n"
      "  tavlo.MotorStatus 9\n"
      "End Sub\n";
  EXPECT_EQ(transcript(program, [&](Engine& e) { lib.registerWith(e); }),
            " 11 Motor Index 0 is invalid.\n"
            " 2 TAVLO Duplicate path error for -> A\n"
            " 438 \n"
            " 11 \n"
            "error 11 line 14\n");
}

// AppendPaths returns its first argument, so "o Is Glue.B" is true only if the object goes through
// the engine and back without being wrapped or copied. The final Set puts a Point into a
// MotorStatus variable and must stop with error 13.
TEST(Extensions, TypesAndObjectIdentity) {
  FakeLibrary lib;
  const std::string program =
      "Sub Main()\n"
      "  Dim p As Point, q As New Point, s As MotorStatus, o As Object\n"
      "  Set p = New Point\n"
      "  p.x = 5: p.name = \"made\"\n"
      "  q.y = 2\n"
      "  Debug.Print TypeName(p); p.x; TypeName(q); q.y\n"
      "  tavlo.DoLine p, 1, 1\n"
      "  Set o = tavlo.AppendPaths(Glue.B)\n"
      "  Debug.Print o Is Glue.B; o Is Glue.C; TypeOf o Is Path\n"
      "  Set s = tavlo.MotorStatus(2)\n"
      "  Debug.Print s.motor; TypeName(s)\n"
      "  Set p = tavlo.CurrentPoint\n"
      "  Debug.Print p.name; p.x\n"
      "  Set p = Nothing\n"
      "  Debug.Print p Is Nothing\n"
      "  Set s = New Point\n"
      "End Sub\n";
  EXPECT_EQ(transcript(program, [&](Engine& e) { lib.registerWith(e); }),
            "Point 5 Point 2 \n"
            "TrueFalseTrue\n"
            " 2 MotorStatus\n"
            "CURRENT_POINT 1 \n"
            "True\n"
            "error 13 line 16\n");
  // The object handed back to the library is the one it registered.
  EXPECT_EQ(lib.commands->lastObject->classInfo().name(), "Point");
  // registerWith creates new paths and refills lib.objects on each call, so the comparison below
  // needs an object passed during this second run.
  EXPECT_EQ(transcript("Sub Main()\n  tavlo.DoPath Glue.C, 1, 2\nEnd Sub\n",
                       [&](Engine& e) { lib.registerWith(e); }),
            "");
  EXPECT_EQ(lib.commands->lastObject.get(), lib.objects["Glue.C"].get());
  EXPECT_EQ(transcript("Sub Main()\n  Dim x As Widget\nEnd Sub\n",
                       [&](Engine& e) { lib.registerWith(e); }),
            "compile error 2:12: User-defined type not defined: Widget\n");
}

// Until Later is registered, reading Later.name fails, Resume Next skips the assignment and n
// stays empty, so the loop goes on. The registration made from the test thread is what ends it.
TEST(Extensions, RegistrationWhileRunningReachesTheProgram) {
  FakeLibrary lib;
  Engine engine;
  auto listener = std::make_shared<RecordingListener>();
  engine.setListener(listener);
  lib.registerWith(engine);
  engine.setSource(
      "Sub Main()\n"
      "  Dim n As String\n"
      "  On Error Resume Next\n"
      "  Do\n"
      "    n = Later.name\n"
      "    DoEvents\n"
      "  Loop Until n <> \"\"\n"
      "  Debug.Print n\n"
      "  tavlo.LogMessage \"after\"\n"
      "End Sub\n");
  ASSERT_TRUE(engine.start());
  // The pause gives the program time to enter its loop, so that the registrations arrive while it
  // runs.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto laterLog = std::make_shared<CallLog>();
  auto replacement = std::make_shared<RecordingCommands>(laterLog);
  // The replacement must go in before Later: once Later resolves, the loop ends and the program
  // goes straight on to tavlo.LogMessage, which could still reach the old object.
  EXPECT_TRUE(engine.addExtension("-tavlo.", replacement));
  EXPECT_TRUE(engine.addExtension("-Later.", std::make_shared<FakePath>("arrived")));
  // The limit turns a registration that never reaches the program into a failed test instead of an
  // endless loop.
  ASSERT_TRUE(engine.wait(std::chrono::seconds(10)));
  EXPECT_EQ(engine.lastResult().outcome, basic::RunResult::Outcome::Completed);
  EXPECT_EQ(listener->output(), "arrived\n");
  EXPECT_TRUE(lib.log->calls().empty());
  EXPECT_EQ(laterLog->calls(), std::vector<std::string>{"LogMessage(after, 1)"});
}

// An unknown dotted name compiles, unlike an unknown type, since it may be registered while the
// program runs. It fails when its line executes, and the description carries the full dotted name.
TEST(Extensions, UnknownDottedNamesFailAtRunTime) {
  const ProgramRun run = runProgram("Sub Main()\n  Missing.Thing.Go 1\nEnd Sub\n");
  EXPECT_EQ(run.result.outcome, basic::RunResult::Outcome::RuntimeError);
  EXPECT_EQ(run.result.number, 424);
  EXPECT_EQ(run.result.description, "Object required: Missing.Thing.Go");
  EXPECT_EQ(run.result.line, 2);
}

}  // namespace
}  // namespace tavlo::testing
