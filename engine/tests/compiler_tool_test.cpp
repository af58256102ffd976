// The command-line compiler tavlo-smpc: writes the compiled file, prints the diagnostics and
// tells success, program errors and failures apart by its exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "testsupport/source_paths.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

// Runs the compiler as a separate process through the shell and checks what a caller can observe:
// exit status, printed text and the files left on disk. Each test works in its own temporary
// folder, passes one argument string to runTool and compares the result. The expected statuses are
// 0 for a clean run, 1 for a program with errors, and 2 for failures and bad command lines.
// Compiled output is compared byte for byte with golden files.
struct ToolRun {
  int status;
  std::string output;
};

ToolRun runTool(const std::string& arguments) {
  // Standard error is folded into the pipe, so an empty output proves that neither stream was
  // written to. The shell splits the arguments, which is why callers put their paths in single
  // quotes.
  const std::string command = std::string(TAVLO_SMPC_PATH) + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  // The status -1 means that the pipe could not be opened or that the process did not exit
  // normally. No exit status can equal it, as those run from 0 to 255.
  ToolRun run{-1, {}};
  if (!pipe) return run;
  char buffer[4096];
  while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(CompilerToolTest, WritesTheCompiledFileBesideTheProgram) {
  tavlo::testing::TempFolder temp;
  const std::string golden = std::string(TAVLO_ENGINE_SOURCE_DIR) + "/tests/data/dvx/switch_case";
  std::filesystem::copy_file(golden + ".smp", temp.file("prog_1.smp"));
  const ToolRun run = runTool("'" + temp.file("prog_1.smp") + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(readBytes(temp.file("prog_1.dvx")), readBytes(golden + ".dvx"));

  const ToolRun other =
      runTool("-o '" + temp.file("out.dvx") + "' '" + temp.file("prog_1.smp") + "'");
  EXPECT_EQ(other.status, 0) << other.output;
  EXPECT_EQ(readBytes(temp.file("out.dvx")), readBytes(golden + ".dvx"));
}

TEST(CompilerToolTest, PrintsDiagnosticsAndFailsOnErrors) {
  tavlo::testing::TempFolder temp;
  const std::string program = temp.write("bad.smp", "AOUTA,70\nIF a=1\nENDIF\n");
  const ToolRun run = runTool("'" + program + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, program + ":1:7: warning 108: Constant out of range. (0 .. 63).\n" +
                            program + ":2:5: error 23: Lvalue required.\n" + program +
                            ":4:1: error 24: 'END' expected.\n");
  EXPECT_FALSE(std::filesystem::exists(temp.file("bad.dvx")));

  const ToolRun limited = runTool("--max-errors 1 --check '" + program + "'");
  EXPECT_EQ(limited.status, 1);
  EXPECT_NE(limited.output.find(program + ": error 21: Too many Errors.\n"), std::string::npos);

  // A warning alone passes.
  const std::string warned = temp.write("warn.smp", "AOUTA,70\nEND\n");
  EXPECT_EQ(runTool("--check '" + warned + "'").status, 0);
  EXPECT_FALSE(std::filesystem::exists(temp.file("warn.dvx")));
}

TEST(CompilerToolTest, FailuresAndBadCommandLines) {
  tavlo::testing::TempFolder temp;
  const ToolRun missing = runTool("'" + temp.file("missing.smp") + "'");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.output.find("Can not open the file specified!"), std::string::npos);
  const std::string program = temp.write("ok.smp", "END\n");
  EXPECT_EQ(runTool("-o '" + temp.file("no/folder.dvx") + "' '" + program + "'").status, 2);
  EXPECT_EQ(runTool("").status, 2);
  EXPECT_EQ(runTool("--max-errors 0 '" + program + "'").status, 2);
  EXPECT_EQ(runTool("--check -o x.dvx '" + program + "'").status, 2);
  EXPECT_EQ(runTool("--help").status, 0);
}

}  // namespace
}  // namespace dri
