// Files that grant rights: what the trust checks refuse (links, other owners, folders or files
// that others may write, no regular file, paths outside the checked folder) and what they take.
#include "platform/trusted_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "testsupport/temp_folder.h"

namespace tavlo {
namespace {

namespace fs = std::filesystem;

// Spells an owner as the expected problem texts do: id 0 gives "root", id 65534 gives "user
// 65534".
std::string ownerName(uid_t uid) {
  return uid == 0 ? "root" : "user " + std::to_string(uid);
}

class TrustedFileTest : public ::testing::Test {
 protected:
  TrustedFileTest() {
    // A folder only the test's user may write, holding "etc/rights.ini" as the system would.
    fs::create_directories(top + "/etc");
    // The modes are set outright because create_directories obeys the umask: with a umask of 002
    // the folders would get 0775, and a folder its group may write is refused.
    for (const std::string& folder : {top, top + "/etc"})
      ::chmod(folder.c_str(), 0755);
    writeFile(file, "[Rights]\nkey=value\n");
  }
  // The temporary stream closes at the end of its statement, so the text is on its way to the file
  // before the mode is set. The chmod makes the mode 0644 under any umask.
  static void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), 0644);
  }

  // Must stay the first member: top, file and rule are initialised from it and from one another in
  // this order, before the constructor's body runs.
  testing::TempFolder temp;
  std::string top = temp.file("top");
  std::string file = top + "/etc/rights.ini";
  TrustRule rule{::geteuid(), top};
};

TEST_F(TrustedFileTest, AFileAndFoldersOfTheOwnerThatNoOneElseMayWriteAreTrusted) {
  const TrustedFile opened = TrustedFile::open(file, rule);
  EXPECT_TRUE(opened.trusted()) << opened.problem();
  EXPECT_EQ(opened.problem(), "");
  EXPECT_TRUE(opened.stillAtItsPath());
  // Replaced after the check: the path leads elsewhere now.
  writeFile(top + "/etc/other.ini", "[Rights]\n");
  // The rename puts another file at the path in one step, so the path still leads to a regular
  // file of the right owner. Only a comparison of the file itself, not of its existence, can
  // notice this.
  fs::rename(top + "/etc/other.ini", file);
  EXPECT_FALSE(opened.stillAtItsPath());
}

TEST_F(TrustedFileTest, WhatAUserCouldPlaceOrChangeIsRefused) {
  const std::string me = ownerName(::geteuid());
  const std::string elsewhere = temp.file("mine.ini");
  // Has the owner, mode and text of the trusted file, so the cases that use it can fail only for
  // the link or the place.
  writeFile(elsewhere, "[Rights]\nkey=value\n");
  struct Case {
    const char* what;
    std::function<void()> change;
    std::string path;
    std::string problem;
    TrustRule rule;
  };
  // The first case changes the rule and not the disk, as an ordinary user cannot give a folder
  // away: with id 1000 the rule asks for 1001, and the problem names the top folder, though the
  // file has the wrong owner too.
  const Case cases[] = {
      {"a folder of another owner", [] {}, file,
       "the folder " + top + " belongs to " + me + ", not to " + ownerName(::geteuid() + 1),
       TrustRule{::geteuid() + 1, top}},
      {"a folder above it that the group may write", [&] { ::chmod((top + "/etc").c_str(), 0775); },
       file, "the folder " + top + "/etc may be written by users other than " + me, rule},
      {"a file that others may write", [&] { ::chmod(file.c_str(), 0646); }, file,
       "the file " + file + " may be written by users other than " + me, rule},
      {"a link to a user's file",
       [&] {
         fs::remove(file);
         fs::create_symlink(elsewhere, file);
       },
       file, "the file " + file + " is a symbolic link", rule},
      {"a linked folder",
       [&] {
         fs::create_directories(temp.file("linked"));
         ::chmod(temp.file("linked").c_str(), 0755);
         fs::copy_file(elsewhere, temp.file("linked/rights.ini"));
         fs::remove_all(top + "/etc");
         fs::create_directory_symlink(temp.file("linked"), top + "/etc");
       },
       file, "the folder " + top + "/etc is a symbolic link or no folder", rule},
      {"a pipe",
       [&] {
         // The name must be free, or mkfifo fails. A blocking open for reading would wait here for
         // a writer and hang the test.
         fs::remove(file);
         ::mkfifo(file.c_str(), 0644);
       },
       file, "the file " + file + " is no regular file", rule},
      {"no file", [&] { fs::remove(file); }, file, "the file " + file + " does not exist", rule},
      {"a path outside the checked folder", [] {}, elsewhere,
       "the file " + elsewhere + " does not lie below " + top, rule},
      {"a path that climbs out", [] {}, top + "/etc/../../mine.ini",
       "the file " + top + "/etc/../../mine.ini does not lie below " + top, rule},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the trusted layout.
    fs::remove_all(top + "/etc");
    // The linked folder case leaves a link here; remove_all takes the link and not its target, so
    // a real folder can be made again.
    fs::create_directories(top + "/etc");
    ::chmod((top + "/etc").c_str(), 0755);
    writeFile(file, "[Rights]\nkey=value\n");
    c.change();
    const TrustedFile opened = TrustedFile::open(c.path, c.rule);
    EXPECT_FALSE(opened.trusted());
    EXPECT_EQ(opened.problem(), c.problem);
    // A refused file does not count as being at its path, even where the path still leads to it,
    // as with the file others may write.
    EXPECT_FALSE(opened.stillAtItsPath());
  }
}

TEST_F(TrustedFileTest, AsRootAFileOfAnotherOwnerIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: only root can give a file away";
  ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
  // The folders belong to root here, so the file's owner is the one thing left to refuse.
  const TrustedFile opened = TrustedFile::open(file, {0, top});
  EXPECT_FALSE(opened.trusted());
  EXPECT_EQ(opened.problem(), "the file " + file + " belongs to user 65534, not to root");
}

}  // namespace
}  // namespace tavlo
