// Tests of the account command tavlo-accounts, run as a program the way an administrator runs
// it, with the logins of the library as its peer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <functional>

#include "library/context/library.h"
#include "library/foundation/user.h"
#include "library/login/batch_permission.h"
#include "library/login/privileged_accounts.h"
#include "library/login/rights_settings.h"
#include "library/settings/settings_schema.h"
#include "testsupport/rights_file.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::sqlite3Cli;
using tavlo::testing::TempLibrary;

// Runs the account command as a separate process and checks its exit code, its two output streams
// and what the library's logins then accept. runAccounts passes the path of the test's rights file
// to the process, feeds it standard input and collects the result. The fixture supplies an empty
// settings database and a rights file of the test's own. Database logins need bootstrapDatabase
// after the command has written its row, while privileged logins read the rights file directly. An
// exitCode of -1 means that the program did not end normally.
struct CommandResult {
  int exitCode = -1;
  std::string output;
  std::string errors;
};

CommandResult runAccounts(const QStringList& args, const std::string& input = {}) {
  QProcess command;
  // The command writes the test's own file of the settings that grant rights.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // The child process shares no memory with the test, so the path in force here has to travel
  // through the environment. The fixture's TestRightsFile must therefore exist before this call.
  environment.insert("TAVLO_TEST_RIGHTS_FILE", QString::fromStdString(rightsSettingsFile()));
  command.setProcessEnvironment(environment);
  command.start(QCoreApplication::applicationDirPath() + "/tavlo_accounts_for_tests", args);
  command.write(input.data(), static_cast<qint64>(input.size()));
  // Closing the channel gives the command its end of input; without it a command that reads on
  // would wait until the time limit.
  command.closeWriteChannel();
  CommandResult result;
  // False after sixty seconds or when the program could not be started. The result then keeps its
  // exitCode of -1 and empty texts, so a check for 0, 1 or 2 fails.
  if (!command.waitForFinished(60000)) {
    command.kill();
    command.waitForFinished(1000);
    return result;
  }
  // QProcess::exitCode() means nothing after a crash, so a crash is reported as -1 too.
  result.exitCode = command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
  result.output = command.readAllStandardOutput().toStdString();
  result.errors = command.readAllStandardError().toStdString();
  return result;
}

class AccountCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder has to exist before a database file can be created in it.
    std::filesystem::create_directories(lib.file("data"));
    createSettingsDatabase(database);
  }
  User& user() { return *lib.library().user(); }

  // The order of these members matters: database calls lib.file(), and db is converted from
  // database, so each must come after what it uses.
  TempLibrary lib;
  tavlo::testing::TestRightsFile rights;
  std::string database = lib.file("data/data.mdb");
  QString db = QString::fromStdString(database);
};

TEST_F(AccountCommandTest, AddsADatabaseAccountWithARandomPasswordShownOnce) {
  const CommandResult added = runAccounts({"user", db, "anna", "expert", "--random-password"});
  ASSERT_EQ(added.exitCode, 0) << added.errors;
  const std::string head =
      "Added the Expert account anna to " + database + ".\nLogin: anna\n" + "Password: ";
  ASSERT_TRUE(added.output.starts_with(head)) << added.output;
  // The password is the 16 characters right after the fixed head of the output.
  const std::string password = added.output.substr(head.size(), 16);
  // 17 is the password and one line end, so nothing else may follow it.
  EXPECT_EQ(added.output.size(), head.size() + 17);

  // The last column is the result of IS NULL: 1 means that no company was stored when the option
  // was not given. The role 1 is Expert.
  EXPECT_EQ(sqlite3Cli(database, "SELECT name, role, company IS NULL FROM USER;"), "anna|1|1\n");
  EXPECT_EQ(sqlite3Cli(database, "SELECT password LIKE '$argon2id$%' FROM USER;"), "1\n");
  // Loaded only now that the row exists, since a database login fails before any database has been
  // loaded.
  lib.library().bootstrapDatabase("data.mdb");
  EXPECT_TRUE(user().validatePublicLogin("anna", password));
  EXPECT_EQ(user().userRole(), UserRoles::EXPERT);
}

TEST_F(AccountCommandTest, ChangesAnExistingAccountWithAPasswordFromStandardInput) {
  ASSERT_EQ(runAccounts({"user", db, "anna", "expert"}, "first one\n").exitCode, 0);
  // The name differs from the stored one only in letter case, and the input has blanks and a
  // carriage return around the password.
  const CommandResult changed =
      runAccounts({"user", db, "ANNA", "operator", "--company", "Acme"}, " second one \r\n");
  ASSERT_EQ(changed.exitCode, 0) << changed.errors;
  EXPECT_EQ(changed.output, "Changed the Operator account ANNA in " + database + ".\n");
  // A count of 1 with the name still "anna" shows that the existing row was changed, not a second
  // one added, although the message repeats the name as typed.
  EXPECT_EQ(sqlite3Cli(database, "SELECT count(*), name, role, company FROM USER;"),
            "1|anna|2|Acme\n");
  lib.library().bootstrapDatabase("data.mdb");
  EXPECT_FALSE(user().validatePublicLogin("anna", "first one"));
  // Blanks around a password are dropped when it is set, as the login drops stored ones.
  EXPECT_TRUE(user().validatePublicLogin("anna", "second one"));
  EXPECT_EQ(user().userCompany(), "Acme");
}

TEST_F(AccountCommandTest, SetsAndRemovesAPrivilegedAccount) {
  const CommandResult set = runAccounts({"privileged", "debug", "fixer"}, "Deep Look\n");
  ASSERT_EQ(set.exitCode, 0) << set.errors;
  EXPECT_EQ(set.output, "Set the Debug account fixer in " + rightsSettingsFile() + ".\n");
  // No database is loaded here: the privileged login depends only on the file that the other
  // process has just written.
  EXPECT_TRUE(user().validatePrivateLogin("fixer", "Deep Look"));
  EXPECT_EQ(user().userRole(), UserRoles::DEBUGONLY);
  ASSERT_EQ(runAccounts({"privileged", "debug", "--off"}).exitCode, 0);
  // The same login and password worked a moment ago, so the removal must take effect without a new
  // session.
  EXPECT_FALSE(user().validatePrivateLogin("fixer", "Deep Look"));
}

TEST_F(AccountCommandTest, RefusesWhatItCannotDo) {
  struct Case {
    QStringList args;
    std::string input;
    int exitCode;
    std::string error;
  };
  const std::string missing = lib.file("data/none.mdb");
  // The exit code tells two kinds of failure apart: 2 for arguments that make no sense, 1 for a
  // well-formed command that could not be carried out, such as a blank password or a database that
  // does not exist.
  const Case cases[] = {
      {{"user", db, "root", "developer"},
       "x\n",
       2,
       "An account of the database is an 'expert' or an 'operator', not 'developer'."},
      {{"user", db, "anna", "expert"}, "   \n", 1, "The password is empty; nothing was changed."},
      {{"privileged", "admin", "x"},
       "x\n",
       2,
       "The privileged account is 'developer' or 'debug', not 'admin'."},
      {{"user", QString::fromStdString(missing), "anna", "expert"}, "x\n", 1, missing},
      {{"user", db, "anna"}, "", 2, "Give the database file, the name and the role."},
      {{"batch", "yes"}, "", 2, "Batch runs are turned 'on' or 'off', not 'yes'."},
      {{"batch"}, "", 2, "Say batch on or batch off."},
  };
  for (const Case& c : cases) {
    const CommandResult result = runAccounts(c.args, c.input);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.error;
    // Only a part of the error output is compared, so other text may stand around the expected
    // sentence.
    EXPECT_NE(result.errors.find(c.error), std::string::npos) << result.errors;
  }
  // Checked once after all rows: none of the refused commands may have left an account or a
  // permission behind.
  EXPECT_EQ(sqlite3Cli(database, "SELECT count(*) FROM USER;"), "0\n");
  EXPECT_FALSE(readBatchPermission().enabled);
}

TEST_F(AccountCommandTest, AllowsAndForbidsBatchRuns) {
  const CommandResult on = runAccounts({"batch", "on"});
  ASSERT_EQ(on.exitCode, 0) << on.errors;
  EXPECT_EQ(on.output, "Batch runs are allowed on this machine (" + rightsSettingsFile() + ").\n");
  EXPECT_TRUE(readBatchPermission().enabled);
  // The privileged accounts in the same file are left as they are.
  ASSERT_EQ(runAccounts({"privileged", "developer", "chief"}, "Top 1\n").exitCode, 0);
  const CommandResult off = runAccounts({"batch", "OFF"});
  ASSERT_EQ(off.exitCode, 0) << off.errors;
  EXPECT_EQ(off.output,
            "Batch runs are forbidden on this machine (" + rightsSettingsFile() + ").\n");
  const BatchPermission permission = readBatchPermission();
  EXPECT_FALSE(permission.enabled);
  // Turning batch runs off stores "false" and does not remove the value; a removed one would give
  // "the value is not set".
  EXPECT_EQ(permission.problem, "the value is \"false\", not \"true\"");
  EXPECT_TRUE(user().validatePrivateLogin("chief", "Top 1"));
}

// A file that is not what the command writes is left byte for byte, and the command says why; so
// does a file that cannot be written, with the reason where the command runs as root.
TEST_F(AccountCommandTest, RefusesToRewriteAFileItCannotRead) {
  const std::string file = rightsSettingsFile();
  const std::string folder = std::filesystem::path(file).parent_path().string();
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::string error;
  };
  const auto write = [](const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  };
  // What lies at the file's path and at its folder's.
  const auto snapshot = [&] {
    namespace fs = std::filesystem;
    // A folder cannot be read as text, so it is shown by a marker. With a folder at both paths the
    // snapshot is "(folder)|(folder)".
    return (fs::is_directory(file) ? "(folder)" : TempLibrary::readAll(file)) + "|" +
           (fs::is_directory(folder) ? "(folder)" : TempLibrary::readAll(folder));
  };
  // The first two cases are refused while the existing file is examined, before anything is
  // written. In the third, opening the path fails with ENOTDIR, which counts as no file, so the
  // refusal comes only from the commit, whose message depends on whether root runs it.
  const Case cases[] = {
      {"a log line with bare carriage returns",
       [&] { write(file, "busy\r[BatchMode]\renabled=true\r"); },
       "tavlo-accounts: The settings file " + file +
           " is not rewritten: it is no clean settings file (line 1 holds a carriage return that "
           "ends no line). Look at what it holds, then mend or remove it\n"},
      {"a folder where the file should be", [&] { std::filesystem::create_directories(file); },
       "tavlo-accounts: The settings file " + file +
           " cannot be read (Is a directory), so it is "
           "not rewritten\n"},
      {"a file where its folder should be", [&] { write(folder, "not a folder\n"); },
       ::geteuid() == 0 ? "tavlo-accounts: The settings file " + file +
                              " cannot be written: its folder " + folder + " is no folder\n"
                        : "tavlo-accounts: The settings file " + file +
                              " cannot be written; run the command as an administrator (root)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before may have left a folder or a plain file at this path; remove_all clears
    // either.
    std::filesystem::remove_all(folder);
    c.setUp();
    // Taken after the set-up and before the command, so any difference later is the command's
    // doing.
    const std::string before = snapshot();
    const CommandResult result = runAccounts({"batch", "on"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.errors, c.error);
    EXPECT_EQ(snapshot(), before);
    // The first case contains the words "enabled=true", which must not count as a grant in a file
    // that is not clean.
    EXPECT_FALSE(readBatchPermission().enabled);
  }
}

}  // namespace
}  // namespace korrin
