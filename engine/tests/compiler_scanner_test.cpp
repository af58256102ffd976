// Whole compiles: reading program files (plain, RTF, too large, missing), line ends, the label
// list's bound and the reset between compiles.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/compiler/program_scanner.h"
#include "engine/dri_exception.h"
#include "engine/tests/compiler_test_support.h"
#include "testsupport/hostile_files.h"
#include "testsupport/resident_memory.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

// Returns the code of the CDRIException a call throws, or 0 when it returns normally. Errors in
// the compiled program are diagnostics, not exceptions, so they also give 0.
int32_t engineCodeOfCall(const std::function<void()>& call) {
  try {
    call();
  } catch (const CDRIException& e) {
    return e.code();
  }
  return 0;
}

// Joins position and text of each token, such as "0:0:IF 0:3:a ", so that one comparison covers
// both.
std::string tokenTexts(const CProgramScanner& scanner) {
  std::string out;
  for (const ProgramToken& t : scanner.tokens())
    out +=
        std::to_string(t.line) + ":" + std::to_string(t.column) + ":" + std::string(t.text) + " ";
  return out;
}

TEST(CompilerScannerTest, LineEndsDoNotChangeLinesOrTokens) {
  CProgramScanner lf;
  lf.compileText("IF a==1\na=2 'x\nENDIF\nEND\n");
  CProgramScanner crlf;
  crlf.compileText("IF a==1\r\na=2 'x\r\nENDIF\r\nEND\r\n");
  // A CR kept in the text would show in the comment token "x", which runs to the end of its line.
  EXPECT_EQ(tokenTexts(lf), tokenTexts(crlf));
  EXPECT_EQ(testing::diagnosticsText(lf), "");
  // The empty rest behind the last line end does not count as a line.
  EXPECT_EQ(crlf.endLine(), 4);
  // A bare CR ends the line's text: only the first line is compiled.
  CProgramScanner cr;
  cr.compileText("a=1\rEND\n");
  EXPECT_EQ(testing::diagnosticsText(cr), "24@1:0");
}

TEST(CompilerScannerTest, CompilesFilesAsRawBytesStrippingRtf) {
  tavlo::testing::TempFolder temp;
  CProgramScanner scanner;
  scanner.compileFile(
      temp.write("rtf.smp",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0 Courier;}}\\f0 IF a==1\\par a=2\\par ENDIF\\par "
                 "END\\par}"));
  EXPECT_EQ(testing::diagnosticsText(scanner), "");
  // Each of the four \par ends a line, and the empty text behind the last one makes the fifth.
  EXPECT_EQ(scanner.lines().size(), 5u);
  EXPECT_EQ(scanner.lines()[1].text, "a=2");

  // A NUL byte ends the text.
  scanner.compileFile(temp.write("nul.smp", std::string("END\n\0xyz\n", 9)));
  // Had the text behind the NUL been compiled, xyz would have given error 20.
  EXPECT_EQ(testing::diagnosticsText(scanner), "");

  // A missing file and a folder: 34, and the previous compile's results stay.
  scanner.compileText("xyz\nEND");
  EXPECT_EQ(engineCodeOfCall([&] { scanner.compileFile(temp.file("missing.smp")); }), 34);
  EXPECT_EQ(engineCodeOfCall([&] { scanner.compileFile(temp.path().string()); }), 34);
  EXPECT_EQ(testing::diagnosticsText(scanner), "20@0:0");
}

TEST(CompilerScannerTest, RefusesProgramsAboveSixteenMebibytes) {
  tavlo::testing::TempFolder temp;
  const std::string big = temp.file("big.smp");
  {
    // The inner block closes the stream, so its bytes are in the file before it is resized.
    std::ofstream out(big, std::ios::binary);
    out << "END\n";
  }
  // Growing the file fills it with zero bytes. A file is refused by its size, although its text
  // would end at the NUL after four bytes.
  std::filesystem::resize_file(big, CProgramScanner::kMaxSourceBytes + 1);
  CProgramScanner scanner;
  try {
    scanner.compileFile(big);
    FAIL() << "expected a failure";
  } catch (const CDRIException& e) {
    EXPECT_EQ(e.code(), EngineCode::OutOfMemory);
    EXPECT_EQ(e.message(), "The program is too large to compile (more than 16 MiB)!");
  }
  std::string text(CProgramScanner::kMaxSourceBytes + 1, ' ');
  EXPECT_EQ(engineCodeOfCall([&] { scanner.compileText(text); }), EngineCode::OutOfMemory);
  // A NUL inside ends the text before the size counts.
  text[10] = '\0';
  // Only the ten blanks before the NUL are left to compile. The absent END is a diagnostic, so no
  // exception comes.
  EXPECT_EQ(engineCodeOfCall([&] { scanner.compileText(text); }), 0);
}

TEST(CompilerScannerTest, ADeviceOrAPipeIsNeverRead) {
  tavlo::testing::TempFolder temp;
  CProgramScanner scanner;
  int n = 0;
  // Reading either could go on for ever: /dev/zero has no end, and opening a pipe for reading
  // normally waits for a writer.
  for (const tavlo::testing::HostileFile kind :
       {tavlo::testing::HostileFile::LinkToDevZero, tavlo::testing::HostileFile::Fifo}) {
    const std::string path = temp.file("hostile" + std::to_string(++n) + ".smp");
    ASSERT_TRUE(tavlo::testing::makeHostileFile(path, kind));
    const tavlo::testing::PeakResidentGrowth memory;
    try {
      scanner.compileFile(path);
      ADD_FAILURE() << "no error for " << tavlo::testing::hostileFileName(kind);
    } catch (const CDRIException& e) {
      EXPECT_EQ(e.code(), EngineCode::CannotOpenFile);
      EXPECT_EQ(e.message(),
                "The file " + path + " is no regular file (it is a folder, a device or a pipe)");
    }
    // The bound is half of the 16 MiB source limit, so reading up to that limit before giving up
    // would fail here too.
    EXPECT_LT(memory.mebibytes(), 8u) << tavlo::testing::hostileFileName(kind);
  }
}

TEST(CompilerScannerTest, KeepsAtMost999LabelDefinitions) {
  std::string program;
  // Defines C0 to C989, then C0 to C10 again: 1001 labels, one on each line.
  for (int i = 0; i < 1001; ++i)
    program += "C" + std::to_string(i % 990) + "\n";
  CProgramScanner scanner;
  scanner.compileText(program + "GOTO989\nEND\n");
  EXPECT_EQ(scanner.labels().definitions().size(), 999u);
  EXPECT_EQ(testing::diagnosticsText(scanner), "20@999:0 20@1000:0");
  EXPECT_EQ(scanner.diagnostics().entries()[0].text, "Too many labels. (At most 999).");
  EXPECT_EQ(scanner.findLabel(989), 989);
  EXPECT_EQ(scanner.findLabel(8), 8);
}

TEST(CompilerScannerTest, ANewCompileStartsAfresh) {
  CProgramScanner scanner;
  scanner.diagnostics().setMaxErrors(1);
  scanner.compileText("xyz\nxyz\n");
  // The first error reaches the limit: entry 21 follows, and neither the second xyz nor the absent
  // END is reported.
  EXPECT_EQ(testing::diagnosticsText(scanner), "20@0:0 21@-1:-1");
  scanner.diagnostics().setMaxErrors(50);
  // The diagnostics and the stop are cleared by the compile itself; the limit is not, so it is
  // raised by hand above.
  scanner.compileText("C1\nEND");
  EXPECT_EQ(testing::diagnosticsText(scanner), "");
  EXPECT_EQ(scanner.labels().definitions().size(), 1u);
  EXPECT_EQ(scanner.diagnostics().errors(), 0);
  scanner.compileText("");
  EXPECT_EQ(testing::diagnosticsText(scanner), "24@1:0");
  // Even an empty program drops the label C1 of the compile before.
  EXPECT_TRUE(scanner.labels().definitions().empty());
}

}  // namespace
}  // namespace dri
