// The structure check of compound files: sound files of the tests' writer pass, with 512- and
// 4096-byte sectors and a sector table beyond the header's list; crafted and damaged files are
// refused with what is wrong.
#include "platform/compound_file_check.h"

#include <gtest/gtest.h>

#include "testsupport/compound_file_faults.h"
#include "testsupport/crafted_compound_file.h"

namespace tavlo {
namespace {

TEST(CompoundFileCheckTest, SoundFilesPass) {
  const struct {
    const char* what;
    std::string bytes;
  } files[] = {
      {"512-byte sectors", testing::craftedHistoryFile(9, 20000)},
      {"4096-byte sectors", testing::craftedHistoryFile(12, 20000)},
      {"512-byte sectors, 9 MB", testing::craftedHistoryFile(9, 9 << 20)},
  };
  for (const auto& file : files) {
    EXPECT_TRUE(startsAsCompoundFile(file.bytes)) << file.what;
    EXPECT_EQ(compoundFileFault(file.bytes), std::nullopt) << file.what;
  }
}

TEST(CompoundFileCheckTest, CraftedAndDamagedFilesAreRefusedWithWhatIsWrong) {
  const std::vector<testing::CompoundFileFaultCase> cases = testing::compoundFileFaultCases();
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(compoundFileFault(cases[i].bytes), cases[i].fault) << cases[i].what;
    // Only the first two are no compound file at all.
    EXPECT_EQ(startsAsCompoundFile(cases[i].bytes), i >= 2) << cases[i].what;
  }
  // The root's child beyond the directory.
  testing::CraftedCompoundFile far;
  far.entry(0).child = 9999;
  EXPECT_EQ(compoundFileFault(far.bytes()),
            "its directory refers to entry 9999, which it does not hold");
}

}  // namespace
}  // namespace tavlo
