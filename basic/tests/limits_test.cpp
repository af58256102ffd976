// The engine's limits under hostile program texts and data: deep expression trees, program
// texts compiled away from the caller's stack, the size of texts a program builds, files that
// are no regular files, and the start and end of runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include <sys/stat.h>

#include "basic/file_table.h"
#include "basic/run_control.h"
#include "basic/tests/basic_test_support.h"
#include "basic/value.h"
#include "basic/worker_thread.h"
#include "platform/automation_error.h"
#include "testsupport/temp_folder.h"

namespace tavlo::testing {
namespace {

// x = 1 + 1 + ... + 1 with the given number of terms, on line 3 of the program.
std::string chainProgram(int terms, const char* op) {
  std::string chain = "1";
  for (int i = 1; i < terms; ++i) {
    chain += op;
    chain += "1";
  }
  return "Sub Main()\n  Dim x\n  x = " + chain + "\n  Debug.Print Len(CStr(x))\nEnd Sub\n";
}

TEST(Limits, LongOperatorChainsCompileToAnErrorOrRun) {
  struct Case {
    int terms;
    const char* op;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {12000, "+", "compile error 3:"},
      {12000, " & ", "compile error 3:"},
      {12000, " And ", "compile error 3:"},
      {900, "+", " 3 \n"},
      {900, " & ", " 900 \n"},
  };
  for (const Case& c : cases) {
    const std::string result = transcript(chainProgram(c.terms, c.op));
    EXPECT_EQ(result.substr(0, c.expected.size()), c.expected) << c.terms << c.op;
    if (c.expected.starts_with("compile")) {
      EXPECT_NE(result.find("Expression too complex"), std::string::npos) << result;
    }
  }
}

TEST(Limits, LongMemberAndCallChainsAreRefused) {
  std::string members = "a";
  for (int i = 0; i < 5000; ++i)
    members += ".b";
  std::string calls = "a";
  for (int i = 0; i < 5000; ++i)
    calls += "(1)";
  for (const std::string& chain : {members, calls}) {
    const std::string result =
        transcript("Sub Main()\n  Dim a\n  Debug.Print " + chain + "\nEnd Sub\n");
    EXPECT_EQ(result.substr(0, 16), "compile error 3:") << result.substr(0, 80);
  }
}

// Runs a program with a text limit of 4 MiB.
std::string withStringLimit(const std::string& program) {
  return transcript(program, [](basic::Engine& e) {
    basic::EngineLimits limits;
    limits.maxStringBytes = size_t{4} << 20;
    e.setLimits(limits);
  });
}

TEST(Limits, EveryTextTheProgramBuildsHasOneSizeLimit) {
  struct Case {
    const char* name;
    std::string body;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"doubling in place", "Dim s As String\ns = \"x\"\nDo\n  s = s & s\nLoop",
       "error 14 line 5\n"},
      {"doubling with +", "Dim s As String\ns = \"x\"\nDo\n  s = s + s\nLoop", "error 14 line 5\n"},
      {"doubling a Variant", "Dim v\nv = \"x\"\nDo\n  v = v & v\nLoop", "error 14 line 5\n"},
      // Each "x" becomes 64, so the limit is reached after few replacements even in slow
      // (sanitizer) builds.
      {"Replace",
       "Dim s As String\ns = \"x\"\nDo\n  s = Replace(s, \"x\", String(64, \"x\"))\nLoop",
       "error 14 line 5\n"},
      {"Join",
       "Dim a(100) As String, i As Integer\nFor i = 0 To 100\n  a(i) = Space(100000)\n"
       "Next\nDebug.Print Len(Join(a, \"\"))",
       "error 14 line 6\n"},
      {"Space and String",
       "Debug.Print Len(Space(4000000))\nDebug.Print Len(String(5000000, \"a\"))",
       " 4000000 \nerror 14 line 3\n"},
      {"trapped, the variable keeps its text",
       "Dim s As String\ns = Space(3000000)\nOn Error Resume Next\ns = s & s\n"
       "Debug.Print Err.Number; Len(s)",
       " 14  3000000 \n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withStringLimit(mainWith(c.body)), c.expected) << c.name;
  }
  // A print line kept open with ";" grows no further than the limit either; what it holds is
  // written out when the run ends.
  const std::string printed = withStringLimit(mainWith("Do\n  Debug.Print \"xxxxxxxxxx\";\nLoop"));
  EXPECT_LE(printed.size(), (size_t{4} << 20) + 100);
  EXPECT_TRUE(printed.ends_with("error 14 line 3\n"));
}

TEST(Limits, OnlyRegularFilesOpen) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.file("pipe").c_str(), 0600), 0);
  std::filesystem::create_directories(folder.path() / "sub");
  const auto inFolder = [&](basic::Engine& e) { e.setWorkingFolder(folder.path().string()); };
  struct Case {
    const char* open;
    const char* expected;
  };
  // A pipe without a writer or reader would block the open; a device streams for ever.
  const std::vector<Case> cases = {
      {"Open \"/dev/zero\" For Input As #1", "error 75 line 2\n"},
      {"Open \"/dev/null\" For Output As #1", "error 75 line 2\n"},
      {"Open \"pipe\" For Input As #1", "error 75 line 2\n"},
      {"Open \"pipe\" For Output As #1", "error 75 line 2\n"},
      {"Open \"pipe\" For Append As #1", "error 75 line 2\n"},
      {"Open \"sub\" For Input As #1", "error 75 line 2\n"},
      {"Open \"sub\" For Output As #1", "error 75 line 2\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transcript(mainWith(c.open), inFolder), c.expected) << c.open;
  }
}

TEST(Limits, LinesStreamAcrossBlocksAndStayWithinTheTextLimit) {
  TempFolder folder;
  // A CR LF split over the first two 64 KiB blocks, and a character of two bytes split over
  // the next two: the file is still UTF-8 and still four lines.
  std::string content(65535, 'a');
  content += "\r\n";
  content += std::string(65536 - 2 - 1, 'b');
  content += "\xc3\xa9\nlast";
  folder.write("blocks.txt", content);
  folder.write("long.txt", std::string(5 << 20, 'x') + "\nshort\n");
  const auto inFolder = [&](basic::Engine& e) {
    e.setWorkingFolder(folder.path().string());
    basic::EngineLimits limits;
    limits.maxStringBytes = size_t{4} << 20;
    e.setLimits(limits);
  };
  EXPECT_EQ(transcript(mainWith("Dim s As String\nOpen \"blocks.txt\" For Input As #1\n"
                                "Do While Not EOF(1)\n  Line Input #1, s\n  Debug.Print Len(s); "
                                "Right(s, 1)\nLoop"),
                       inFolder),
            " 65535 a\n 65534 \xc3\xa9\n 4 t\n");
  EXPECT_EQ(transcript(mainWith("Dim s As String\nOpen \"long.txt\" For Input As #1\n"
                                "On Error Resume Next\nLine Input #1, s\nDebug.Print Err.Number"),
                       inFolder),
            " 14 \n");
}

TEST(Limits, FileReadsHonourStopBetweenBlocks) {
  TempFolder folder;
  folder.write("big.txt", std::string(300000, 'x') + "\n");
  basic::RunControl control;
  basic::setCurrentRunControl(&control);
  {
    // Stopped while the file is looked through on opening.
    basic::FileTable files(folder.path().string());
    control.requestStop();
    EXPECT_THROW(files.open(1, "big.txt", basic::FileMode::Input), basic::StopSignal);
  }
  control.reset();
  {
    // Stopped while a line is read.
    basic::FileTable files(folder.path().string());
    files.open(1, "big.txt", basic::FileMode::Input);
    control.requestStop();
    EXPECT_THROW(files.readLine(1), basic::StopSignal);
  }
  basic::setCurrentRunControl(nullptr);
  // Without a stop the line reads whole.
  basic::FileTable files(folder.path().string());
  files.open(1, "big.txt", basic::FileMode::Input);
  EXPECT_EQ(files.readLine(1).size(), 300000u);
  EXPECT_TRUE(files.eof(1));
}

TEST(Limits, ProgramsCompileOffTheCallersStack) {
  // A caller with a small stack (as a GUI thread may have) checks and starts the deepest
  // program the engine accepts: compiling happens on the engine's own threads.
  const std::string deep = chainProgram(990, "+");
  std::optional<basic::RunResult> checked = basic::RunResult();
  bool started = false;
  basic::Engine engine;
  engine.setSource(deep);
  basic::WorkerThread::runAndWait(
      [&] {
        checked = engine.check();
        started = engine.start();
      },
      size_t{128} << 10);
  EXPECT_FALSE(checked.has_value());
  ASSERT_TRUE(started);
  ASSERT_TRUE(engine.wait(std::chrono::seconds(20)));
  EXPECT_EQ(engine.lastResult().outcome, basic::RunResult::Outcome::Completed);
}

TEST(Limits, ProgramTextLength) {
  basic::Engine engine;
  basic::EngineLimits limits;
  limits.maxProgramBytes = 1000;
  engine.setLimits(limits);
  engine.setSource(mainWith(std::string(2000, ' ')));
  const std::optional<basic::RunResult> result = engine.check();
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->description, "Program text too large: more than 1000 bytes");
  EXPECT_FALSE(engine.start());
  EXPECT_EQ(engine.lastResult().outcome, basic::RunResult::Outcome::CompileError);
}

TEST(Limits, AFailedThreadStartLeavesTheEngineStartable) {
  basic::Engine engine;
  auto listener = std::make_shared<RecordingListener>();
  engine.setListener(listener);
  engine.setSource(mainWith("Debug.Print \"ran\""));
  basic::WorkerThread::failNextForTesting(1, EAGAIN);
  EXPECT_FALSE(engine.start());
  EXPECT_FALSE(engine.running());
  EXPECT_EQ(engine.shutdown(), 0);
  EXPECT_EQ(engine.lastResult().number, 7);
  EXPECT_NE(engine.lastResult().description.find("could not be started"), std::string::npos)
      << engine.lastResult().description;
  EXPECT_TRUE(engine.wait(std::chrono::milliseconds(0)));
  // Nothing was left behind: the next start runs.
  ASSERT_TRUE(engine.start());
  ASSERT_TRUE(engine.wait(std::chrono::seconds(20)));
  EXPECT_EQ(engine.lastResult().outcome, basic::RunResult::Outcome::Completed);
  EXPECT_EQ(listener->output(), "ran\n");
}

// Starts the engine again from inside the end event, directly and from another thread the
// handler waits for (a host that handles events on its GUI thread).
class RestartingListener : public basic::EngineListener {
 public:
  explicit RestartingListener(basic::Engine& engine) : engine_(engine) {}
  void end(const basic::RunResult&) override {
    ++ends;
    startedInHandler = engine_.start();
    std::thread gui([this] { startedFromOtherThread = engine_.start(); });
    gui.join();
    runningInHandler = engine_.running();
  }
  std::atomic<int> ends{0};
  std::atomic<bool> startedInHandler{true};
  std::atomic<bool> startedFromOtherThread{true};
  std::atomic<bool> runningInHandler{false};

 private:
  basic::Engine& engine_;
};

TEST(Limits, ARunIsRunningUntilItsEndIsDelivered) {
  basic::Engine engine;
  auto listener = std::make_shared<RestartingListener>(engine);
  engine.setListener(listener);
  engine.setSource(mainWith("Debug.Print 1"));
  ASSERT_TRUE(engine.start());
  ASSERT_TRUE(engine.wait(std::chrono::seconds(20)));
  EXPECT_EQ(listener->ends.load(), 1);
  EXPECT_FALSE(listener->startedInHandler.load());
  EXPECT_FALSE(listener->startedFromOtherThread.load());
  EXPECT_TRUE(listener->runningInHandler.load());
  EXPECT_FALSE(engine.running());
  // After the end, a new run starts at once.
  ASSERT_TRUE(engine.start());
  ASSERT_TRUE(engine.wait(std::chrono::seconds(20)));
  EXPECT_EQ(listener->ends.load(), 2);
}

}  // namespace
}  // namespace tavlo::testing
