// Program files that are a link to /dev/zero, a named pipe or a sparse 3 GiB file, opened as the
// user opens programs: a multi-motor program window, the single-motor editor, a BCD program and
// the keyword colouring file. Each ends at once in an error that names the file (and the limit
// with its setting), the resident memory stays small and the editors stay as they were.
#include <gtest/gtest.h>

#include "app/editors/bcd_file.h"
#include "app/editors/syntax_file.h"
#include "app/editors/tests/single_motor_editor_fixture.h"
#include "platform/automation_error.h"
#include "testsupport/hostile_files.h"
#include "testsupport/resident_memory.h"

namespace tavlo::testing {
namespace {

// Why the file is refused, as the error texts end.
std::string refusal(const std::string& path, HostileFile kind, const char* setting) {
  if (kind != HostileFile::Sparse)
    return "The file " + path + " is no regular file (it is a folder, a device or a pipe)";
  return "The file " + path + " is larger than 64 MiB, the most that is read of such a file (" +
         fileLimitSettingText(setting) + ")";
}

class HostileProgramFilesTest : public ::testing::Test {
 protected:
  // A hostile file of the kind in the programs folder.
  std::string make(const std::string& name, HostileFile kind) {
    const std::string path = fx.file("programs/" + name);
    EXPECT_TRUE(makeHostileFile(path, kind)) << path;
    return path;
  }

  SingleMotorEditorFixture fx;
};

TEST_F(HostileProgramFilesTest, AMultiMotorProgramWindowShowsWhyItHasNoProgram) {
  int n = 0;
  for (const HostileFile kind : kHostileFiles) {
    const std::string path = make("hostile" + std::to_string(++n) + ".mmp", kind);
    const PeakResidentGrowth memory;
    editors::MultiMotorProgramForm* form = fx.program().open(path, false);
    EXPECT_LT(memory.mebibytes(), 32u) << hostileFileName(kind);
    EXPECT_TRUE(fx.logged("Can't open the program " + path + " -> " +
                          refusal(path, kind, "ProgramFileMiB")))
        << hostileFileName(kind) << "\n"
        << fx.program().logText();
    EXPECT_TRUE(form->editor().engine().source().empty());
  }
}

TEST_F(HostileProgramFilesTest, TheSingleMotorEditorRefusesTheFileWithItsReason) {
  int n = 0;
  for (const HostileFile kind : kHostileFiles) {
    const std::string path = make("hostile" + std::to_string(++n) + "_1.smp", kind);
    fx.clearCalls();
    const PeakResidentGrowth memory;
    EXPECT_EQ(fx.open(path), nullptr) << hostileFileName(kind);
    EXPECT_LT(memory.mebibytes(), 32u) << hostileFileName(kind);
    const std::string text =
        "Can't open the program " + path + " -> " + refusal(path, kind, "ProgramFileMiB");
    ASSERT_EQ(fx.boxes().size(), 1u) << hostileFileName(kind);
    EXPECT_EQ(fx.boxes()[0].text, text);
    EXPECT_TRUE(fx.logged(text)) << hostileFileName(kind);
  }
}

TEST_F(HostileProgramFilesTest, ABcdProgramIsNotReadAndTheLogSaysWhy) {
  int n = 0;
  for (const HostileFile kind : kHostileFiles) {
    const std::string path = make("hostile" + std::to_string(++n) + ".bcd", kind);
    const PeakResidentGrowth memory;
    EXPECT_FALSE(editors::readBcdProgram(path).has_value()) << hostileFileName(kind);
    EXPECT_LT(memory.mebibytes(), 32u) << hostileFileName(kind);
    EXPECT_TRUE(fx.logged("Error reading " + path + "-->" + refusal(path, kind, "TextFileMiB")))
        << hostileFileName(kind) << "\n"
        << fx.program().logText();
  }
}

TEST_F(HostileProgramFilesTest, TheKeywordColouringFileFailsTheStartWithItsReason) {
  int n = 0;
  for (const HostileFile kind : kHostileFiles) {
    const std::string path = make("smp_syntax" + std::to_string(++n) + ".txt", kind);
    const PeakResidentGrowth memory;
    try {
      editors::loadSyntaxFile(path);
      ADD_FAILURE() << "no error for " << hostileFileName(kind);
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.description(), refusal(path, kind, "TextFileMiB"));
    }
    EXPECT_LT(memory.mebibytes(), 32u) << hostileFileName(kind);
  }
}

}  // namespace
}  // namespace tavlo::testing
