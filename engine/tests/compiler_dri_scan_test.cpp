// DRIScan through its interfaces: creation by identifier, the diagnostics cursor, the limits,
// null arguments and the engine codes of failures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/dri_scan.h"
#include "engine/engine_boundary.h"
#include "engine/engine_factory.h"
#include "testsupport/temp_folder.h"

namespace dri {
namespace {

// The engine code of the automation error a call fails with, or 0 when it succeeds.
int32_t codeOf(const std::function<void()>& call) {
  // Only AutomationError is caught. An exception of another type leaves the helper and fails the
  // test instead of passing for an engine code.
  try {
    call();
  } catch (const tavlo::AutomationError& e) {
    // The automation number is expected to be the same for each failure, so it takes engineCodeOf
    // to tell failures apart.
    EXPECT_EQ(e.number(), kEngineFailure);
    return engineCodeOf(e);
  }
  return 0;
}

// Each test gets a new object, so limits and diagnostics set in one test do not reach the next.
class DRIScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object_ = createEngineObject("DRIEngine.DRIScan");
    // Both interfaces are casts of the same object: what a compile through scan_ finds is read
    // back through errors_.
    scan_ = std::dynamic_pointer_cast<IDRIScan>(object_);
    errors_ = std::dynamic_pointer_cast<IDRIErrors>(object_);
    // A fatal failure in SetUp skips the test body, so the tests use both pointers without
    // checking them.
    ASSERT_NE(scan_, nullptr);
    ASSERT_NE(errors_, nullptr);
  }

  // Reads the entry under the cursor, for example "108@1:6 warning". The readers throw when the
  // cursor is past the last entry, so call it only while there is one.
  std::string current() {
    return std::to_string(errors_->code()) + "@" + std::to_string(errors_->line()) + ":" +
           std::to_string(errors_->column()) + (errors_->isWarning() ? " warning" : " error");
  }

  std::shared_ptr<EngineObject> object_;
  std::shared_ptr<IDRIScan> scan_;
  std::shared_ptr<IDRIErrors> errors_;
};

TEST_F(DRIScanTest, IsCreatedByBothIdentifiers) {
  EXPECT_NE(std::dynamic_pointer_cast<IDRIScan>(createEngineObject("DRIEngine.DRIScan.1")),
            nullptr);
  EXPECT_NE(createEngineObject("driengine.driscan"), object_);
}

TEST_F(DRIScanTest, WalksTwoErrorsAndAWarningInOrder) {
  // Lines and columns count from 0. The unknown word is at 0:0, the 70 at 1:6 is above the 63
  // allowed for AOUTA, and the single "=" at 2:4 is no comparison.
  scan_->scan("xyz\nAOUTA,70\nIF a=1\nENDIF\nEND");
  EXPECT_EQ(errors_->noOfErrors(), 2);
  EXPECT_EQ(errors_->noOfWarnings(), 1);
  errors_->goFirst();
  EXPECT_EQ(current(), "20@0:0 error");
  EXPECT_EQ(errors_->description(), "Syntax error.");
  errors_->goNext();
  EXPECT_EQ(current(), "108@1:6 warning");
  errors_->goNext();
  EXPECT_EQ(current(), "23@2:4 error");
  EXPECT_EQ(errors_->description(), "Lvalue required.");
  // Past the end: 33, and every reader fails the same way.
  EXPECT_EQ(codeOf([&] { errors_->goNext(); }), EngineCode::NoMoreErrors);
  EXPECT_EQ(codeOf([&] { errors_->description(); }), EngineCode::NoMoreErrors);
  EXPECT_EQ(codeOf([&] { errors_->code(); }), EngineCode::NoMoreErrors);
  EXPECT_EQ(codeOf([&] { errors_->isWarning(); }), EngineCode::NoMoreErrors);
  errors_->goFirst();
  EXPECT_EQ(errors_->code(), 20);

  // A null text keeps the diagnostics and the cursor.
  errors_->goNext();
  scan_->scan(std::nullopt);
  EXPECT_EQ(current(), "108@1:6 warning");
  // A new compile starts with the cursor on its first entry.
  scan_->scan("a=1");
  EXPECT_EQ(current(), "24@1:0 error");
}

TEST_F(DRIScanTest, EmptyProgramsAndEmptyLists) {
  scan_->scan("");
  EXPECT_EQ(errors_->noOfErrors(), 1);
  EXPECT_EQ(current(), "24@1:0 error");
  EXPECT_EQ(errors_->description(), "'END' expected.");
  scan_->scan("END");
  EXPECT_EQ(errors_->noOfErrors(), 0);
  // With no entries, reading and moving fail alike, even right after a compile.
  EXPECT_EQ(codeOf([&] { errors_->line(); }), EngineCode::NoMoreErrors);
  EXPECT_EQ(codeOf([&] { errors_->goNext(); }), EngineCode::NoMoreErrors);
}

TEST_F(DRIScanTest, LimitsApplyFromTheNextCompile) {
  EXPECT_EQ(errors_->maxErrors(), 50);
  EXPECT_EQ(errors_->maxWarnings(), 50);
  // A refused limit throws and leaves the old value in place, as the check for 50 below shows.
  EXPECT_EQ(codeOf([&] { errors_->setMaxErrors(0); }), EngineCode::InvalidData);
  EXPECT_EQ(codeOf([&] { errors_->setMaxWarnings(-3); }), EngineCode::InvalidData);
  EXPECT_EQ(errors_->maxErrors(), 50);
  errors_->setMaxErrors(5);
  std::string program;
  for (int i = 0; i < 9; ++i)
    program += "xyz\n";
  scan_->scan(program);
  // The fifth error stops the checks; entry 21 follows it.
  EXPECT_EQ(errors_->noOfErrors(), 6);
  // The compile left the cursor on entry 0, so five steps reach entry 5, the sixth. It has no
  // place in the source, hence -1:-1.
  for (int i = 0; i < 5; ++i)
    errors_->goNext();
  EXPECT_EQ(current(), "21@-1:-1 error");
  EXPECT_EQ(errors_->description(), "Too many Errors.");
}

TEST_F(DRIScanTest, MakeDVXWritesBesideTheSourceAndReportsFailuresWithEngineCodes) {
  tavlo::testing::TempFolder temp;
  const std::string source = temp.write("prog_2.smp", "IF a==1\r\na=2\r\nENDIF\r\nEND\r\n");
  EXPECT_EQ(scan_->makeDVX(source), 1);
  EXPECT_TRUE(std::filesystem::exists(temp.file("prog_2.dvx")));
  EXPECT_EQ(scan_->makeDVX2(source, temp.file("other.dvx")), 1);
  EXPECT_EQ(std::filesystem::file_size(temp.file("other.dvx")), 68u);

  temp.write("bad_1.smp", "xyz\nEND\n");
  // Errors in the program are no exception: the call returns 0, leaves no output file and keeps
  // the diagnostics for reading.
  EXPECT_EQ(scan_->makeDVX(temp.file("bad_1.smp")), 0);
  EXPECT_FALSE(std::filesystem::exists(temp.file("bad_1.dvx")));
  EXPECT_EQ(errors_->noOfErrors(), 1);

  EXPECT_EQ(codeOf([&] { scan_->makeDVX(std::nullopt); }), EngineCode::InvalidData);
  EXPECT_EQ(codeOf([&] { scan_->makeDVX2(source, std::nullopt); }), EngineCode::InvalidData);
  EXPECT_EQ(codeOf([&] { scan_->scanFile(std::nullopt); }), EngineCode::InvalidData);
  // A missing source: 34, the previous diagnostics stay.
  EXPECT_EQ(codeOf([&] { scan_->scanFile(temp.file("missing.smp")); }), EngineCode::CannotOpenFile);
  // The one error still listed is that of bad_1.smp.
  EXPECT_EQ(errors_->noOfErrors(), 1);
  EXPECT_EQ(codeOf([&] { scan_->makeDVX2(source, temp.file("no/such/folder.dvx")); }),
            EngineCode::CannotWriteFile);
  // The source is compiled before the output is written, so its empty list has replaced the error
  // of bad_1.smp although the call failed.
  EXPECT_EQ(errors_->noOfErrors(), 0);
}

}  // namespace
}  // namespace dri
