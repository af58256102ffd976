// Tests of the batch-mode permission read from a settings file that grants rights of the test's
// own, and of the trust checks it shares with the privileged accounts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "library/login/batch_permission.h"
#include "library/login/rights_settings.h"
#include "testsupport/rights_file.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;

// Checks when a settings file allows batch runs, and which reason is given when it does not. A
// test first creates a TestRightsFile, whose path it then uses for a file of its own, so the real
// system file plays no part. The file is filled either by hand through writeFile or by
// writeBatchPermission, and readBatchPermission is then asked for its verdict. Content, mode and
// owner are varied separately, so that a refusal can be traced to one cause. Since writeFile
// always ends with mode 0644, a test that needs another mode must set it afterwards.
void writeFile(const std::string& path, const std::string& content) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << content;
  ::chmod(path.c_str(), 0644);
}

TEST(BatchPermissionTest, OnlyTrueInATrustedFileAllowsBatchRuns) {
  tavlo::testing::TestRightsFile rights;
  const std::string file = rights.path();
  struct Case {
    const char* content;  // null: no file
    mode_t mode;
    bool enabled;
    std::string problem;
  };
  // The expected messages name the owner the rule accepts, which is whoever runs the test: "root"
  // for user id 0, "user 1000" for user id 1000.
  const std::string owner = ::geteuid() == 0 ? "root" : "user " + std::to_string(::geteuid());
  // The rows with modes 0664 and 0646 hold a valid grant, so only the write bit for the group or
  // for others can cause their refusal. The row with "Enabled= TRUE " shows that letter case and
  // blanks around the value do not matter.
  const Case cases[] = {
      {nullptr, 0644, false, "the file " + file + " does not exist"},
      {"[PrivilegedAccounts]\ndeveloperLogin=dev\n", 0644, false, "the value is not set"},
      {"[BatchMode]\nenabled=false\n", 0644, false, "the value is \"false\", not \"true\""},
      {"[BatchMode]\nenabled=yes\n", 0644, false, "the value is \"yes\", not \"true\""},
      {"[BatchMode]\nenabled=true\n", 0644, true, ""},
      {"[BatchMode]\nEnabled= TRUE \n", 0644, true, ""},
      {"[BatchMode]\nenabled=true\n", 0664, false,
       "the file " + file + " may be written by users other than " + owner},
      {"[BatchMode]\nenabled=true\n", 0646, false,
       "the file " + file + " may be written by users other than " + owner},
      // Text that some other program wrote: what QSettings would read as a grant is refused.
      {"[BatchMode]\r\nenabled=true\r\n", 0644, true, ""},
      {"busy\r[BatchMode]\renabled=true\r", 0644, false,
       "the file " + file +
           " is no clean settings file: line 1 holds a carriage return that ends no line"},
      {"camera busy\n[BatchMode]\nenabled=true\n", 0644, false,
       "the file " + file +
           " is no clean settings file: line 1 is neither a section header, a comment nor a "
           "value \"name=value\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content ? c.content : "(no file)");
    // Every row starts without a file, so the null row really finds none and nothing is carried
    // over from the row before.
    fs::remove(file);
    if (c.content) {
      writeFile(file, c.content);
      ::chmod(file.c_str(), c.mode);
    }
    const BatchPermission permission = readBatchPermission();
    EXPECT_EQ(permission.enabled, c.enabled);
    EXPECT_EQ(permission.problem, c.problem);
  }
}

TEST(BatchPermissionTest, AFileOfAnotherUserDoesNotAllowBatchRuns) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the file must be given to another user";
  tavlo::testing::TestRightsFile rights;
  writeBatchPermission(true);
  // The file must be accepted first; otherwise the refusal after the change of owner would prove
  // nothing.
  ASSERT_TRUE(readBatchPermission().enabled);
  ASSERT_EQ(::chown(rights.path().c_str(), 65534, 65534), 0);
  const BatchPermission permission = readBatchPermission();
  EXPECT_FALSE(permission.enabled);
  EXPECT_EQ(permission.problem,
            "the file " + rights.path() + " belongs to user 65534, not to root");
}

TEST(BatchPermissionTest, WritingKeepsTheFileReadableByAllAndItsOtherSections) {
  tavlo::testing::TestRightsFile rights;
  writeFile(rights.path(), "[PrivilegedAccounts]\ndeveloperLogin=dev\n");
  writeBatchPermission(true);
  struct stat info {};
  ASSERT_EQ(::stat(rights.path().c_str(), &info), 0);
  // The mask drops the file type bits: a regular file's 0100644 becomes 0644.
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  EXPECT_TRUE(readBatchPermission().enabled);
  writeBatchPermission(false);
  EXPECT_FALSE(readBatchPermission().enabled);
  // Read only after both writes, so the foreign section must have survived turning the permission
  // on as well as off.
  std::ifstream in(rights.path());
  // The extra parentheses around the first iterator keep this line from being parsed as the
  // declaration of a function.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("developerLogin=dev"), std::string::npos) << text;
  EXPECT_EQ(batchPermissionSettingName(),
            "the value \"enabled\" of section [BatchMode] in " + rights.path());
}

}  // namespace
}  // namespace korrin
