// Compiled program files: golden files byte for byte, the layout rules, the structure of every
// compiled test program and of the fuzz corpus, output names and write failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/compiler/program_scanner.h"
#include "engine/dri_exception.h"
#include "engine/tests/compiler_test_support.h"
#include "engine/tests/dvx_structure.h"
#include "testsupport/source_paths.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenFolder = fs::path(TAVLO_ENGINE_SOURCE_DIR) / "tests/data/dvx";
const fs::path kCorpusFolder = fs::path(TAVLO_ENGINE_SOURCE_DIR) / "fuzz/corpus/compiler";

std::string readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The compiled file of a program text, checked for structure.
std::string compiledFile(const std::string& program, const std::string& diagnostics = "") {
  CProgramScanner scanner;
  scanner.compileText(program);
  EXPECT_EQ(testing::diagnosticsText(scanner), diagnostics) << program;
  std::string file = scanner.programFileBytes();
  EXPECT_EQ(testing::checkProgramFileStructure(file), "") << program;
  return file;
}

std::string bodyOf(const std::string& file) {
  const size_t slots = std::stoul(file.substr(23, 4), nullptr, 16);
  return file.substr(27 + 4 * slots);
}

TEST(DvxFileTest, GoldenFilesByteForByte) {
  size_t checked = 0;
  for (const auto& entry : fs::directory_iterator(kGoldenFolder)) {
    if (entry.path().extension() != ".smp") continue;
    tavlo::testing::TempFolder temp;
    const std::string output = temp.file("out.dvx");
    CProgramScanner scanner;
    ASSERT_TRUE(scanner.writeProgramFile(entry.path().string(), output)) << entry.path();
    const std::string expected = readBytes(fs::path(entry.path()).replace_extension(".dvx"));
    const std::string written = readBytes(output);
    EXPECT_EQ(written, expected) << entry.path();
    EXPECT_EQ(testing::checkProgramFileStructure(written), "") << entry.path();
    ++checked;
  }
  EXPECT_EQ(checked, 6u);
  // The first example: 68 bytes, a 25-byte body counted as 22.
  EXPECT_EQ(readBytes(kGoldenFolder / "if_endif.dvx").size(), 68u);
}

TEST(DvxFileTest, LayoutRules) {
  // The label table has a slot for every number up to the highest, in multiples of four.
  struct Slots {
    std::string label;
    std::string slotCount;
  };
  for (const Slots& s : {Slots{"C3", "0004"}, Slots{"C4", "0008"}, Slots{"C8", "000C"},
                         Slots{"C0", "0004"}, Slots{"C999", "03E8"}})
    EXPECT_EQ(compiledFile(s.label + "\nEND\n").substr(23, 4), s.slotCount) << s.label;
  // A label defined twice: both count in the checksum, the table holds the first definition.
  const std::string twice = compiledFile("C1\nEND\nC1\n");
  EXPECT_EQ(twice.substr(17, 6), "000007");    // 0 + 7
  EXPECT_EQ(twice.substr(27, 8), "00000000");  // slot 1 holds address 0
  // Two statements on a line: one blank, counted; on two lines an LF between them.
  const std::string oneLine = compiledFile("a=1 b=2\nEND\n");
  const std::string twoLines = compiledFile("a=1\nb=2\nEND\n");
  EXPECT_EQ(bodyOf(oneLine), "a=1 b=2\nEND\n");
  EXPECT_EQ(bodyOf(twoLines), "a=1\nb=2\nEND\n");
  EXPECT_EQ(oneLine.substr(11, 6), "00000C");
  EXPECT_EQ(twoLines.substr(11, 6), "00000C");
  EXPECT_EQ(std::stoul(oneLine.substr(5, 6), nullptr, 16),
            std::stoul(twoLines.substr(5, 6), nullptr, 16) + ' ' - '\n');
  // A comment line adds nothing; a comment behind a statement is dropped, its line keeps its LF.
  EXPECT_EQ(compiledFile("' head\nEND 'stop\n' tail"), compiledFile("END"));
  // Blanks are written only before statements; the source's own spacing is not kept.
  EXPECT_EQ(bodyOf(compiledFile("  IF  a == 1   b = 2\nENDIF\nEND")),
            "$I0012a==1 b=2\nENDIF\nEND\n");
  // Bytes from 0x80 up count from -128: enough of them make the checksum negative, printed as
  // eight digits of its two's complement.
  const std::string high = compiledFile("PRINT(\"" + std::string(40, '\x80') + "\")\nEND\n");
  EXPECT_EQ(high.substr(5, 8), "FFFFEF0D");
  EXPECT_EQ(high.size(), 29u + 16 + 7 + 40 + 2 + 1 + 4);
}

TEST(DvxFileTest, JumpsWithoutTargetTokenLeadToTheEndOfTheBody) {
  // ENDIF as the last token: the IF jumps to the end of the body (0x13).
  EXPECT_EQ(bodyOf(compiledFile("END\nIF a\nb=1\nENDIF")), "END\n$I0013a\nb=1\nENDIF\n");
  // LOOP as the last token: WHILE and BREAK jump to the end of the body.
  EXPECT_EQ(bodyOf(compiledFile("END\nWHILE a\nBREAK\nLOOP")),
            "END\n$W0017LE a\n$X0017AK\n$L0004P\n");
}

TEST(DvxFileTest, EveryCompiledTestProgramAndTheFuzzCorpusHaveASoundStructure) {
  size_t files = 0;
  for (const fs::path& folder : {kGoldenFolder, kCorpusFolder}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().extension() == ".dvx" || !entry.is_regular_file()) continue;
      std::string text = readBytes(entry.path());
      // Corpus inputs carry the limits selector in their first byte.
      if (folder == kCorpusFolder && !text.empty()) text.erase(0, 1);
      if (const size_t nul = text.find('\0'); nul != std::string::npos) text.resize(nul);
      stripRtf(text);
      CProgramScanner scanner;
      scanner.compileText(text);
      if (scanner.diagnostics().errors() > 0) continue;
      EXPECT_EQ(testing::checkProgramFileStructure(scanner.programFileBytes()), "") << entry.path();
      ++files;
    }
  }
  EXPECT_GE(files, 10u);
}

TEST(DvxFileTest, TheStructureCheckerFindsBrokenFiles) {
  const std::string good = readBytes(kGoldenFolder / "if_elseif_else.dvx");
  ASSERT_EQ(testing::checkProgramFileStructure(good), "");
  auto broken = [&](size_t at, std::string_view with) {
    std::string file = good;
    file.replace(at, with.size(), with);
    return testing::checkProgramFileStructure(file);
  };
  EXPECT_NE(broken(5, "000AC8"), "");   // body checksum
  EXPECT_NE(broken(11, "000030"), "");  // body length
  EXPECT_NE(broken(23, "0008"), "");    // slot count
  const size_t body = 27 + 16;
  EXPECT_NE(broken(body + 2, "0011"), "");  // IF into the middle of a token
  EXPECT_NE(broken(body + 2, "002C"), "");  // IF into the middle of END
  EXPECT_NE(testing::checkProgramFileStructure(good.substr(0, good.size() - 1)), "");
}

TEST(DvxFileTest, OutputNames) {
  struct Case {
    std::string source;
    std::string output;
  };
  const Case cases[] = {
      {"C:\\progs\\test.prg", "C:\\progs\\test.dvx"},
      {"/home/op/programs/prog_2.smp", "/home/op/programs/prog_2.dvx"},
      // Only the file name's extension is replaced; a dot in a folder name does not count.
      {"C:\\ver1.2\\prog", "C:\\ver1.2\\prog.dvx"},
      {"ver1.2/prog", "ver1.2/prog.dvx"},
      {"prog", "prog.dvx"},
      {"prog.tar.smp", "prog.tar.dvx"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(programFileNameFor(c.source), c.output) << c.source;
}

TEST(DvxFileTest, WritesOnlyProgramsWithoutErrors) {
  tavlo::testing::TempFolder temp;
  const std::string source = temp.write("ver1.2/prog", "AOUTA,70\nEND\n");
  CProgramScanner scanner;
  // A warning alone does not keep the file from being written.
  EXPECT_TRUE(scanner.makeProgramFile(source));
  EXPECT_EQ(scanner.diagnostics().warnings(), 1);
  const std::string output = temp.file("ver1.2/prog.dvx");
  EXPECT_EQ(readBytes(output), compiledFile("AOUTA,70\nEND\n", "108@0:6"));

  // A compile with errors writes nothing and leaves the earlier file as it was.
  temp.write("ver1.2/prog", "AOUTA,70\nxyz\nEND\n");
  EXPECT_FALSE(scanner.makeProgramFile(source));
  EXPECT_EQ(readBytes(output), compiledFile("AOUTA,70\nEND\n", "108@0:6"));
  EXPECT_FALSE(scanner.writeProgramFile(source, temp.file("new.dvx")));
  EXPECT_FALSE(fs::exists(temp.file("new.dvx")));

  // An output that cannot be created: 35 after the compile, whose diagnostics stay.
  temp.write("ok.smp", "AOUTA,70\nEND\n");
  try {
    scanner.writeProgramFile(temp.file("ok.smp"), temp.file("missing/out.dvx"));
    FAIL() << "expected 35";
  } catch (const CDRIException& e) {
    EXPECT_EQ(e.code(), EngineCode::CannotWriteFile);
  }
  EXPECT_EQ(scanner.diagnostics().warnings(), 1);
  // The compiled file never replaces its own source.
  temp.write("self.dvx", "END\n");
  EXPECT_THROW(scanner.writeProgramFile(temp.file("self.dvx"), temp.file("self.dvx")),
               CDRIException);
  EXPECT_EQ(readBytes(temp.file("self.dvx")), "END\n");
  // No temporary files are left behind.
  for (const auto& entry : fs::recursive_directory_iterator(temp.path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST(DvxFileTest, RefusesBodiesLongerThanTheAddressesReach) {
  // Lines of "a=100000" count 9 bytes each: the number on line 7281 ends at 65537.
  std::string program;
  for (int i = 0; i < 8191; ++i)
    program += "a=100000\n";
  CProgramScanner scanner;
  scanner.compileText(program + "END\n");
  ASSERT_EQ(scanner.diagnostics().entries().size(), 1u);
  const CError& e = scanner.diagnostics().entries()[0];
  EXPECT_EQ(e.code, 20);
  EXPECT_EQ(e.text, "Program too large. (The compiled program exceeds 65535 bytes.)");
  EXPECT_EQ(e.line, 7281);
  EXPECT_EQ(e.column, 2);
  EXPECT_EQ(scanner.layout().bodyLength, 0);

  // Just below the limit the file is written.
  std::string fits;
  for (int i = 0; i < 7281; ++i)
    fits += "a=100000\n";
  scanner.compileText(fits + "END");
  EXPECT_EQ(scanner.diagnostics().errors(), 0);
  EXPECT_EQ(scanner.layout().bodyLength, 7281 * 9 + 4);
  EXPECT_EQ(testing::checkProgramFileStructure(scanner.programFileBytes()), "");
}

}  // namespace
}  // namespace dri
