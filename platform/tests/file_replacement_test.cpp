// Whole-file writes on a file system that is full (a small tmpfs of the test's own, root only)
// keep the old file byte for byte and leave nothing behind; a replacement keeps the permission
// bits of the file it replaces, writes through a symbolic link and leaves devices in place.
#include "platform/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "testsupport/small_file_system.h"
#include "testsupport/temp_folder.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

mode_t modeOf(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

struct Write {
  const char* what;
  std::function<int(const std::string&, std::string_view)> write;
  // The content after a successful write of "new" over "old".
  std::string after;
};

const Write kWrites[] = {
    {"replace", replaceFileContent, "new"},
    {"append", appendFileContent, "oldnew"},
};

TEST(FileReplacementTest, AFullFileSystemKeepsTheOldFileByteForByte) {
  testing::SmallFileSystem disk;
  if (!disk.mounted()) GTEST_SKIP() << disk.failure();
  const std::string old = "old";
  // More than the page that a tmpfs file may still have free: the write must need new room.
  const std::string large(3 * 4096, 'n');
  for (const Write& w : kWrites) {
    SCOPED_TRACE(w.what);
    const std::string target = disk.file("program.mmp");
    std::ofstream(target, std::ios::binary) << old;
    disk.fill();
    EXPECT_EQ(w.write(target, large), ENOSPC);
    EXPECT_EQ(readAll(target), old);
    EXPECT_EQ(namesIn(disk.file("")), (std::set<std::string>{"filler", "program.mmp"}))
        << "no partly written file is left behind";
    // A file that the failed write would have created is not left either.
    EXPECT_EQ(w.write(disk.file("fresh.txt"), large), ENOSPC);
    EXPECT_FALSE(fs::exists(disk.file("fresh.txt")));

    disk.empty();
    EXPECT_EQ(w.write(target, "new"), 0);
    EXPECT_EQ(readAll(target), w.after);
    fs::remove(target);
  }
}

TEST(FileReplacementTest, AReplacedFileKeepsItsModeAndItsLinkAndADeviceStaysADevice) {
  testing::TempFolder folder;
  for (const mode_t mode : {0600, 0640, 0755}) {
    const std::string file = folder.write("kept.txt", "old");
    ::chmod(file.c_str(), mode);
    ASSERT_EQ(replaceFileContent(file, "new"), 0);
    EXPECT_EQ(readAll(file), "new");
    EXPECT_EQ(modeOf(file), mode);
  }

  const std::string real = folder.write("programs/real.mmp", "old");
  fs::create_directory_symlink("programs", folder.file("linked"));
  fs::create_symlink("real.mmp", folder.file("programs/link.mmp"));
  ASSERT_EQ(replaceFileContent(folder.file("linked/link.mmp"), "new"), 0);
  EXPECT_TRUE(fs::is_symlink(folder.file("programs/link.mmp")));
  EXPECT_EQ(readAll(real), "new");
  EXPECT_EQ(namesIn(folder.file("programs")), (std::set<std::string>{"link.mmp", "real.mmp"}));

  EXPECT_EQ(replaceFileContent("/dev/null", "written in place"), 0);
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace
}  // namespace tavlo
