// The command-line runner (exit codes, output and error texts) and sequential files.
#include <gtest/gtest.h>

#include <QProcess>
#include <fstream>
#include <sstream>

#include "basic/runner.h"
#include "basic/tests/basic_test_support.h"
#include "basic/tests/fake_library.h"
#include "testsupport/source_paths.h"
#include "testsupport/temp_folder.h"

namespace tavlo::testing {
namespace {

// The runner starts its error lines with the path it was given, so the expected texts below are
// built from this same string.
std::string sample(const std::string& name) {
  return std::string(TAVLO_BASIC_SAMPLES) + "/" + name;
}

// What one run of the runner leaves behind. The two streams are kept apart, so a text sent to the
// wrong one fails the test.
struct Outcome {
  int exitCode;
  std::string out;
  std::string err;
};

// Runs the command-line program as a child process. The arguments go as a list without a shell, so
// a path with spaces stays one argument.
Outcome runRunner(const QStringList& args) {
  QProcess p;
  p.start(TAVLO_BASIC_RUNNER, args);
  // False on a time-out and also when the runner cannot be started. EXPECT is used because ASSERT
  // needs a function that returns void; the outcome is then built from whatever arrived.
  EXPECT_TRUE(p.waitForFinished(20000));
  return Outcome{p.exitCode(), p.readAllStandardOutput().toStdString(),
                 p.readAllStandardError().toStdString()};
}

TEST(Runner, ExitCodesAndTexts) {
  const std::string plain = sample("plain.bas");
  const std::string failing = sample("runtime_error.bas");
  const std::string broken = sample("syntax_error.bas");
  const std::string stopping = sample("stop_statement.bas");
  struct Case {
    QStringList args;
    int exitCode;
    std::string out;
    std::string err;
  };
  // Output printed before a failure stays on the standard output ("start", "before"), while the
  // error goes to the other stream. A compile error names line and column (":4:1:"), a run-time
  // error or a Stop only the line. With --check a good program prints nothing, which shows that it
  // was compiled but not run.
  const std::vector<Case> cases = {
      {{QString::fromStdString(plain)}, 0, "plain\n", ""},
      {{QString::fromStdString(failing)},
       1,
       "start\n",
       failing + ":4: run-time error 11: Division by zero\n"},
      {{QString::fromStdString(broken)}, 2, "", broken + ":4:1: error: Expected: End If\n"},
      {{"--check", QString::fromStdString(plain)}, 0, "", ""},
      {{"--check", QString::fromStdString(broken)},
       2,
       "",
       broken + ":4:1: error: Expected: End If\n"},
      {{"/nonexistent/x.bas"},
       3,
       "",
       "Cannot open '/nonexistent/x.bas': No such file or directory\n"},
      {{}, 64, "", "usage: tavlo-basic [--check] FILE\n"},
      {{QString::fromStdString(stopping)},
       4,
       "before\n",
       stopping + ":3: Stop statement: program stopped\n"},
  };
  for (const Case& c : cases) {
    const Outcome o = runRunner(c.args);
    EXPECT_EQ(o.exitCode, c.exitCode) << c.args.join(' ').toStdString();
    EXPECT_EQ(o.out, c.out) << c.args.join(' ').toStdString();
    EXPECT_EQ(o.err, c.err) << c.args.join(' ').toStdString();
  }
}

// A program mixing the everyday language as a new user writes it: Enum, a record with a
// fixed-length string, Currency, a Collection of Variant arrays, ParamArray, a ByRef array
// element, dates, the Mid statement, GoSub and On Error.
TEST(Runner, EverydayProgram) {
  const Outcome o = runRunner({QString::fromStdString(sample("everyday.bas"))});
  EXPECT_EQ(o.exitCode, 0) << o.err;
  // The fixed-length string shows in the brackets: "BOX" is padded to six characters, while
  // "BRKT-1" and "PLATE7" fill them exactly.
  EXPECT_EQ(o.out,
            "[BOX   ] 10 0.20 1 \n"
            "[BRKT-1] 1 12.10 2 \n"
            "[PLATE7] 2 0.35 3.5 \n"
            "total 37.95 Currency 1  1 \n"
            "first BOX, by key  2 , count 3 \n"
            "ends 2024-02-29 06:00:00 weekday Wednesday week 9  days to March 2 \n"
            "LOT-0003  2 \n"
            "error 5 \n");
  EXPECT_EQ(o.err, "");
}

// Calls the runner's function in this process instead of starting the program, because only code
// can hand over the setup function that registers the library's objects. The function refers to
// lib, which must therefore outlive the run.
TEST(Runner, RunsWithObjectsRegisteredFromCode) {
  FakeLibrary lib;
  std::ostringstream out, err;
  basic::RunnerOptions options;
  options.setup = [&](basic::Engine& e) { lib.registerWith(e); };
  EXPECT_EQ(basic::runProgramFile(sample("hello_tavlo.bas"), out, err, options),
            basic::RunnerExit::Completed);
  EXPECT_EQ(out.str(), "hello 2 \n");
  EXPECT_EQ(err.str(), "");
  EXPECT_EQ(lib.log->calls(), std::vector<std::string>{"LogMessage(from program, 1)"});
}

// The file is written as "out\data.txt" and reopened as "out/data.txt", so both separators must
// lead to the same file. Input splits at commas outside quotes only: "quoted, text" stays one
// field, and 42 arrives in b, printed as 43.
TEST(Files, WriteAndReadBack) {
  TempFolder folder;
  const std::string program =
      "Sub Main()\n"
      "  Dim f As Integer, line As String, a, b, c\n"
      "  f = FreeFile\n"
      "  Open \"out\\data.txt\" For Output As #f\n"
      "  Print #f, \"first\"; 1; 2.5\n"
      "  Write #f, \"quoted, text\", 42, True\n"
      "  Print #f, \"x\", \"y\"\n"
      "  Close #f\n"
      "  Open \"out/data.txt\" For Append As #1\n"
      "  Print #1, \"appended\"\n"
      "  Close\n"
      "  Open \"out/data.txt\" For Input As #2\n"
      "  Line Input #2, line\n"
      "  Debug.Print \"[\" & line & \"]\"\n"
      "  Input #2, a, b, c\n"
      "  Debug.Print a; \"|\"; b + 1; \"|\"; c\n"
      "  Line Input #2, line\n"
      "  Debug.Print \"[\" & line & \"]\"\n"
      "  Line Input #2, line\n"
      "  Debug.Print line; EOF(2)\n"
      "  Close #2\n"
      "  Debug.Print Dir(\"out/*.txt\"); \"|\"; Dir(); \"|\"\n"
      "  Kill \"out/data.txt\"\n"
      "  Debug.Print Dir(\"out/*.txt\") = \"\"\n"
      "End Sub\n";
  // Opening for output does not create folders; without this one the first Open would fail with
  // error 76, as in the Errors test below.
  std::filesystem::create_directories(folder.path() / "out");
  const auto setup = [&](basic::Engine& e) { e.setWorkingFolder(folder.path().string()); };
  // EOF is already True once the last line is read, not only after a read that fails. The second
  // Dir() goes on with the same pattern and gives an empty text, as there was one match.
  EXPECT_EQ(transcript(program, setup),
            "[first 1  2.5 ]\n"
            "quoted, text| 43 |True\n"
            "[x             y]\n"
            "appendedTrue\n"
            "data.txt||\n"
            "True\n");
}

TEST(Files, ReadsWindows1252AndAllLineEnds) {
  TempFolder folder;
  // The byte E9 followed by a CR is not valid UTF-8, so the file is read as Windows-1252 and the
  // letter comes out as the two bytes C3 A9, still counted as one character. CR LF, a lone CR and
  // a lone LF each end one line, and the last line needs no end.
  folder.write("legacy.txt", std::string("caf\xe9\r\nline two\rthird\nlast"));
  const std::string program =
      "Sub Main()\n"
      "  Dim s As String\n"
      "  Open \"legacy.txt\" For Input As #1\n"
      "  Do While Not EOF(1)\n"
      "    Line Input #1, s\n"
      "    Debug.Print Len(s); s\n"
      "  Loop\n"
      "End Sub\n";
  EXPECT_EQ(
      transcript(program, [&](basic::Engine& e) { e.setWorkingFolder(folder.path().string()); }),
      " 4 caf\xc3\xa9\n 8 line two\n 5 third\n 4 last\n");
}

TEST(Files, Errors) {
  TempFolder folder;
  folder.write("in.txt", "one\n");
  const auto setup = [&](basic::Engine& e) { e.setWorkingFolder(folder.path().string()); };
  struct Case {
    const char* body;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"Open \"missing.txt\" For Input As #1", "error 53 line 2\n"},
      {"Open \"no/such/dir/x.txt\" For Output As #1", "error 76 line 2\n"},
      {"Open \"in.txt\" For Input As #1\nOpen \"in.txt\" For Input As #1", "error 55 line 3\n"},
      {"Open \"in.txt\" For Input As #1\nPrint #1, \"x\"", "error 54 line 3\n"},
      {"Dim s As String\nOpen \"in.txt\" For Input As #1\nLine Input #1, s\nLine Input #1, s",
       "error 62 line 5\n"},
      {"Print #7, \"x\"", "error 52 line 2\n"},
      {"Open \"in.txt\" For Input As #600", "error 52 line 2\n"},
      {"Kill \"nothing*.txt\"", "error 53 line 2\n"},
      {"Debug.Print Dir()", "error 5 line 2\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(transcript(mainWith(c.body), setup), c.expected) << c.body;
  }
}

}  // namespace
}  // namespace tavlo::testing
