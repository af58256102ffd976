// End to end: tavlo-smpc compiles a program file, the compiled file is downloaded into a motor of
// the chain emulator through IDRIComm and uploads back unchanged apart from CR LF line ends.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/engine_factory.h"
#include "engine/idri_comm.h"
#include "engine/tests/dvx_structure.h"
#include "testsupport/motor_chain_emulator.h"
#include "testsupport/source_paths.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

using tavlo::testing::MotorChainEmulator;

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A program as an editor saves it: CR LF line ends, comments, blocks, a loop, a subroutine.
constexpr const char* kSample =
    "' moves to three positions, then reports\r\n"
    "a=0\r\n"
    "WHILE a<3\r\n"
    "  a=a+1\r\n"
    "  SWITCH a CASE 1\r\n"
    "    P=1000\r\n"
    "  CASE 2\r\n"
    "    P=2000\r\n"
    "  DEFAULT\r\n"
    "    P=0 'home\r\n"
    "  ENDS\r\n"
    "  GOSUB1\r\n"
    "LOOP\r\n"
    "IF a==3\r\n"
    "  PRINT(\"done\",#13)\r\n"
    "ELSE\r\n"
    "  OFF\r\n"
    "ENDIF\r\n"
    "END\r\n"
    "C1\r\n"
    "  G TWAIT\r\n"
    "RETURN\r\n";

TEST(CompilerEndToEndTest, ACompiledProgramDownloadsIntoAMotorAndUploadsBack) {
  tavlo::testing::ScopedSettingsFolders settings;
  tavlo::testing::TempFolder temp;
  const std::string source = temp.write("sample_1.smp", kSample);

  // Compile with the command-line tool.
  const std::string command = std::string(TAVLO_SMPC_PATH) + " '" + source + "' 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[1024];
  std::string output;
  while (const size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
    output.append(buffer, n);
  const int status = pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  const std::string compiled = readFile(temp.file("sample_1.dvx"));
  ASSERT_FALSE(compiled.empty());
  EXPECT_EQ(testing::checkProgramFileStructure(compiled), "");

  // Download into motor 2 of a chain of two through the host's IDRIComm.
  MotorChainEmulator chain({.motors = 2, .addressed = true});
  const auto comm = std::dynamic_pointer_cast<IDRIComm>(createEngineObject("DRIEngine.DRIHost"));
  ASSERT_NE(comm, nullptr);
  comm->setTimeout(200);
  comm->setEchoTimeoutMul(2);
  comm->setEchoTimeoutConst(250);
  comm->setMaxMotors(chain.motorCount());
  comm->openPort(chain.portName());
  comm->download(2, temp.file("sample_1.dvx"));
  EXPECT_EQ(chain.motor(2).program, compiled);

  // Upload it back: the same bytes, each LF now CR LF.
  comm->upload(2, temp.file("uploaded.txt"));
  std::string expected;
  for (const char c : compiled)
    expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(readFile(temp.file("uploaded.txt")), expected);

  // The motor runs it: what it prints comes back.
  EXPECT_EQ(comm->getResponseOf("2RUN"), "done");
  comm->closePort();
}

}  // namespace
}  // namespace dri
