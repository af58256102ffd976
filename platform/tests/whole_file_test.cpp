// Bounded whole-file reads: regular files (also behind a link) are read up to the limit; a link
// to /dev/zero, a named pipe, a folder and a file over the limit are refused at once, with the
// resident memory unchanged, and the refusal names the file and the limit.
#include "platform/whole_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "testsupport/hostile_files.h"
#include "testsupport/resident_memory.h"
#include "testsupport/temp_folder.h"

namespace tavlo {
namespace {

using testing::HostileFile;

constexpr uint64_t kLimit = uint64_t{64} << 20;

TEST(WholeFileTest, ReadsRegularFilesUpToTheLimitAlsoBehindALink) {
  testing::TempFolder temp;
  const std::string file = temp.write("p.smp", "END\r\n");
  ASSERT_EQ(::symlink(file.c_str(), temp.file("link.smp").c_str()), 0);
  for (const std::string& path : {file, temp.file("link.smp")}) {
    const WholeFileRead read = readRegularFile(path, kLimit);
    EXPECT_TRUE(read.ok()) << path;
    EXPECT_EQ(read.bytes, "END\r\n") << path;
  }
  // Exactly the limit is read; one byte more is refused.
  EXPECT_TRUE(readRegularFile(file, 5).ok());
  const WholeFileRead over = readRegularFile(file, 4);
  EXPECT_EQ(over.problem, WholeFileProblem::OverLimit);
  EXPECT_TRUE(over.bytes.empty());
  // A file whose length says nothing of its content is bounded while it is read.
  EXPECT_FALSE(readRegularFile("/proc/self/status", kLimit).bytes.empty());
  EXPECT_EQ(readRegularFile("/proc/self/status", 16).problem, WholeFileProblem::OverLimit);

  const WholeFileRead missing = readRegularFile(temp.file("none.smp"), kLimit);
  EXPECT_EQ(missing.problem, WholeFileProblem::System);
  EXPECT_EQ(missing.error, ENOENT);
  EXPECT_EQ(checkRegularFile(file, kLimit).problem, WholeFileProblem::None);
  EXPECT_TRUE(checkRegularFile(file, kLimit).bytes.empty());
}

TEST(WholeFileTest, DevicesPipesFoldersAndLargeFilesAreRefusedWithoutReading) {
  testing::TempFolder temp;
  struct Case {
    std::string path;
    WholeFileProblem problem;
    std::string text;
  };
  std::vector<Case> cases;
  for (const HostileFile kind : testing::kHostileFiles) {
    const std::string path = temp.file(std::string("p") + std::to_string(cases.size()) + ".mmp");
    ASSERT_TRUE(testing::makeHostileFile(path, kind)) << testing::hostileFileName(kind);
    if (kind == HostileFile::Sparse)
      cases.push_back({path, WholeFileProblem::OverLimit,
                       "The file " + path +
                           " is larger than 64 MiB, the most that is read of such a file (the "
                           "setting X)"});
    else
      cases.push_back(
          {path, WholeFileProblem::NotARegularFile,
           "The file " + path + " is no regular file (it is a folder, a device or a pipe)"});
  }
  cases.push_back({temp.path().string(), WholeFileProblem::NotARegularFile,
                   "The file " + temp.path().string() +
                       " is no regular file (it is a folder, a device or a pipe)"});
  for (const Case& c : cases) {
    const testing::PeakResidentGrowth memory;
    for (const WholeFileRead& read :
         {readRegularFile(c.path, kLimit), checkRegularFile(c.path, kLimit)}) {
      EXPECT_EQ(read.problem, c.problem) << c.path;
      EXPECT_TRUE(read.bytes.empty()) << c.path;
      EXPECT_EQ(refusalText(c.path, read, kLimit, "the setting X"), c.text);
    }
    EXPECT_LT(memory.mebibytes(), 8u) << c.path;
  }
}

TEST(WholeFileTest, SizesAreWrittenInTheLargestWholeUnit) {
  EXPECT_EQ(sizeText(uint64_t{64} << 20), "64 MiB");
  EXPECT_EQ(sizeText(uint64_t{3} << 30), "3 GiB");
  EXPECT_EQ(sizeText(1536 * 1024), "1.5 MiB");
  EXPECT_EQ(sizeText(512 * 1024), "512 KiB");
  EXPECT_EQ(sizeText(100), "100 bytes");
  EXPECT_EQ(sizeText(1), "1 byte");
}

}  // namespace
}  // namespace tavlo
