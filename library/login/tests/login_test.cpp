// Tests of the two login checks: the privileged accounts of the machine-wide settings and the
// accounts of table USER in a settings database written with the sqlite3 shell.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "library/context/library.h"
#include "library/foundation/log.h"
#include "library/foundation/user.h"
#include "library/login/password_hash.h"
#include "library/login/privileged_accounts.h"
#include "library/login/rights_settings.h"
#include "library/settings/settings_schema.h"
#include "platform/settings_store.h"
#include "testsupport/rights_file.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

namespace fs = std::filesystem;
using tavlo::testing::sqlite3Cli;
using tavlo::testing::TempLibrary;

// How the trust checks name the test's user.
std::string ownerName() {
  // The test's own user is the accepted owner, so user id 0 gives "root" and user id 1000 gives
  // "user 1000", as the messages under test say it.
  return ::geteuid() == 0 ? "root" : "user " + std::to_string(::geteuid());
}

struct Logged {
  std::string message;
  int16_t level;
};

// Everything a session holds, to see that a failed login changes nothing.
std::string sessionOf(const User& user) {
  // The connect time comes last on purpose: a test that cannot know its value cuts off everything
  // after the last "|".
  return std::to_string(user.userKey()) + "|" + user.userName() + "|" +
         std::to_string(user.userRole()) + "|" + user.userCompany() + "|" + user.userPassword() +
         "|" + user.connectTime();
}

// Gives every test a session with known values, a rights file of its own and a record of what the
// library logs. setPrivileged and loadDatabase fill the two sources of accounts; a test that calls
// neither sees how the logins behave without them.
class LoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(lib.file("data"));
    // The values are not empty, so a failed login that clears a field shows up as well as one that
    // sets it. "earlier" is no real time, so any new connect time differs from it.
    user().setUserName("before");
    user().setUserCompany("Acme");
    user().setUserPassword("kept");
    user().setConnectTime("earlier");
  }

  User& user() { return *lib.library().user(); }

  // Writes the privileged accounts as the account command does, with the fastest hash.
  void setPrivileged(const std::string& developer, const std::string& developerPassword,
                     const std::string& debug, const std::string& debugPassword) {
    // Opening for writing checks a file that is already there, so a second call in one test
    // rewrites the clean file of the first.
    tavlo::SettingsKey key = rightsSettingsForWriting("PrivilegedAccounts");
    key.setText("developerLogin", developer);
    key.setText("developerPasswordHash", hashPassword(developerPassword, HashStrength::Fastest));
    key.setText("debugLogin", debug);
    key.setText("debugPasswordHash", hashPassword(debugPassword, HashStrength::Fastest));
    // A failed ASSERT leaves only this helper, not the test that called it. The file exists once
    // sync has written it, which is why its mode is set after this line.
    ASSERT_TRUE(key.sync());
    ::chmod(rightsSettingsFile().c_str(), 0644);
  }

  // A fresh settings database with the given USER rows (SQL value lists), loaded.
  void loadDatabase(const std::vector<std::string>& rows) {
    const std::string path = lib.file("data/data.mdb");
    createSettingsDatabase(path);
    std::string sql;
    // Each row is raw SQL in the order of the named columns, so a test can choose between 2, '2'
    // and NULL and quotes its texts itself.
    for (const std::string& row : rows)
      sql += "INSERT INTO USER (userKey, name, password, role, company) VALUES (" + row + ");\n";
    sqlite3Cli(path, sql);
    // Loaded last, when all rows are in the table.
    lib.library().bootstrapDatabase("data.mdb");
  }

  // Returns a quoted SQL text for a row. The encoded hash holds no single quote, so nothing in it
  // needs escaping.
  static std::string hashed(const std::string& password) {
    return "'" + hashPassword(password, HashStrength::Fastest) + "'";
  }

  // Leaves out the other levels, so a test can count problems without knowing what else the
  // library logs on the way.
  std::vector<Logged> errorsAndWarnings() const {
    std::vector<Logged> kept;
    for (const Logged& l : logged)
      if (l.level == LogLevel::Error || l.level == LogLevel::WARNING) kept.push_back(l);
    return kept;
  }

  TempLibrary lib;
  tavlo::testing::TestRightsFile rights;
  std::vector<Logged> logged;
  // Declared after logged because the lambda writes into it: members are built in this order and
  // destroyed in reverse, so logged outlives the connection.
  Event<const std::string&, int16_t>::Connection listening =
      lib.library().log()->messagedLogged.connect([this](const std::string& m, int16_t level) {
        logged.push_back({m, level});
      });
};

TEST_F(LoginTest, PrivilegedAccountsLogInWithTheirRole) {
  setPrivileged("dev", "Secret 1", "dbg", "Other 2");
  // Blanks around the typed login name are ignored, and the session then holds the bare name.
  EXPECT_TRUE(user().validatePrivateLogin("  dev  ", "Secret 1"));
  // A privileged account has no row in table USER, so its role also serves as the user key.
  EXPECT_EQ(user().userKey(), UserRoles::DEVELOPER);
  EXPECT_EQ(user().userRole(), UserRoles::DEVELOPER);
  EXPECT_EQ(user().userName(), "dev");
  // The company of the earlier session is cleared, while the session's password field keeps its
  // old value.
  EXPECT_EQ(user().userCompany(), "");
  EXPECT_EQ(user().userPassword(), "kept");
  EXPECT_NE(user().connectTime(), "earlier");

  // This login starts from the developer's session, so it also shows that a second success
  // replaces the first. Blanks around a typed privileged password are dropped, unlike those of a
  // database login.
  EXPECT_TRUE(user().validatePrivateLogin("dbg", "  Other 2  "));
  EXPECT_EQ(user().userKey(), UserRoles::DEBUGONLY);
  EXPECT_EQ(user().userRole(), UserRoles::DEBUGONLY);
  EXPECT_EQ(user().userName(), "dbg");
  EXPECT_TRUE(errorsAndWarnings().empty());
}

TEST_F(LoginTest, FailedPrivilegedLoginsLeaveTheSessionAlone) {
  setPrivileged("dev", "Secret 1", "dbg", "Other 2");
  // Taken after the accounts are written and before the first attempt; as no row may succeed, one
  // snapshot serves them all.
  const std::string before = sessionOf(user());
  struct Case {
    const char* login;
    const char* password;
  };
  const Case cases[] = {
      {"dev", "secret 1"},  // letter case of the password counts
      {"DEV", "Secret 1"},  // and of the login name
      {"dev", "Other 2"},   // the debug account's password does not open the developer one
      {"dev", ""},         {"", ""}, {"nobody", "Secret 1"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(user().validatePrivateLogin(c.login, c.password)) << c.login;
    EXPECT_EQ(sessionOf(user()), before) << c.login;
  }
  // Both accounts under one name: the developer account decides, the other is not tried.
  setPrivileged("same", "first", "same", "second");
  EXPECT_FALSE(user().validatePrivateLogin("same", "second"));
  EXPECT_TRUE(user().validatePrivateLogin("same", "first"));
  // Both accounts have the same name, so the role is what tells which of them opened the session.
  EXPECT_EQ(user().userRole(), UserRoles::DEVELOPER);
}

TEST_F(LoginTest, WithoutConfiguredAccountsThePrivilegedLoginIsOffAndSaysSoOnce) {
  const std::string before = sessionOf(user());
  // Nothing has written the rights file in this test, so it does not exist.
  EXPECT_FALSE(user().validatePrivateLogin("developer", "anything"));
  EXPECT_FALSE(user().validatePrivateLogin("debug", "anything"));
  EXPECT_EQ(sessionOf(user()), before);
  const std::vector<Logged> warnings = errorsAndWarnings();
  // Two refused logins but one entry: the reason is not logged again for the second.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].level, LogLevel::WARNING);
  EXPECT_EQ(warnings[0].message, "The developer and debug logins are off: the file " +
                                     rightsSettingsFile() +
                                     " does not exist. An administrator sets them with the "
                                     "command tavlo-accounts.");
}

TEST_F(LoginTest, ASettingsFileThatOthersMayWriteIsNotTrusted) {
  setPrivileged("dev", "Secret 1", "dbg", "Other 2");
  // The accounts in the file stay valid; only the write bits for group and others are added, so
  // the mode alone must turn the login off.
  ASSERT_EQ(::chmod(rightsSettingsFile().c_str(), 0666), 0);
  EXPECT_FALSE(user().validatePrivateLogin("dev", "Secret 1"));
  ASSERT_EQ(errorsAndWarnings().size(), 1u);
  EXPECT_EQ(errorsAndWarnings()[0].message,
            "The developer and debug logins are off: the file " + rightsSettingsFile() +
                " may be written by users other than " + ownerName() +
                ". An administrator sets them with the command tavlo-accounts.");
}

TEST_F(LoginTest, AccountsWhereTheUsersSettingsFoldersPointAreNotRead) {
  // The old way: a file of the user's own in the folder XDG_CONFIG_DIRS names.
  tavlo::SettingsKey key = tavlo::SettingsStore::create(
      "SOFTWARE\\Marrek\\korrinLogins\\PrivilegedAccounts", tavlo::SettingsScope::Machine);
  key.setText("developerLogin", "me");
  key.setText("developerPasswordHash", hashPassword("mine", HashStrength::Fastest));
  ASSERT_TRUE(key.sync());
  // Guards the test itself: if both paths were the same, the refusal below would say nothing about
  // where the accounts are looked for.
  ASSERT_NE(key.filePath(), rightsSettingsFile());
  EXPECT_FALSE(user().validatePrivateLogin("me", "mine"));
  EXPECT_EQ(user().userRole(), UserRoles::NOTSET);
  ASSERT_EQ(errorsAndWarnings().size(), 1u);
  // The reason must name the fixed file as absent, which shows that the login looked there and not
  // in the file just written.
  EXPECT_NE(errorsAndWarnings()[0].message.find(rightsSettingsFile() + " does not exist"),
            std::string::npos);
}

TEST_F(LoginTest, ARootOwnedFileInFoldersOnlyRootMayWriteOpensTheLogins) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root: the file must belong to root";
  setPrivileged("dev", "Secret 1", "dbg", "Other 2");
  // The success comes first, so that the later refusal can only come from the change of owner.
  EXPECT_TRUE(user().validatePrivateLogin("dev", "Secret 1"));
  // The same file given to another user is not trusted any more.
  ASSERT_EQ(::chown(rightsSettingsFile().c_str(), 65534, 65534), 0);
  EXPECT_FALSE(user().validatePrivateLogin("dev", "Secret 1"));
  // The successful login has logged no problem, so the single entry belongs to the refused one.
  ASSERT_EQ(errorsAndWarnings().size(), 1u);
  EXPECT_NE(errorsAndWarnings()[0].message.find(rightsSettingsFile() +
                                                " belongs to user 65534, not to root"),
            std::string::npos);
}

// Uses no fixture, because a TestRightsFile would put its own path in place of the built-in one.
TEST(RightsSettingsTest, TheFileIsFixedWhenTheSystemIsBuilt) {
  tavlo::testing::ScopedSettingsFolders elsewhere;  // XDG_CONFIG_DIRS names a folder of ours
  // The macro must have the same value here as where rights_settings.cpp is compiled, or the
  // comparison fails.
  EXPECT_EQ(rightsSettingsFile(), TAVLO_RIGHTS_FILE);
}

TEST_F(LoginTest, TheAccountCommandStoresOnlyAHashReadableByAll) {
  // Both arguments carry blanks at their ends; the login further down uses them without.
  writePrivilegedAccount(UserRoles::DEVELOPER, " chief ", " Plain Text 9 ");
  struct stat info {};
  ASSERT_EQ(::stat(rightsSettingsFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  const std::string file = TempLibrary::readAll(rightsSettingsFile());
  // The password must not appear in the file in readable form; the next check makes sure that a
  // hash was stored and not simply nothing.
  EXPECT_EQ(file.find("Plain Text 9"), std::string::npos);
  EXPECT_NE(file.find("$argon2id$"), std::string::npos);
  // Only the developer account is set: the debug login stays off, the developer one works.
  EXPECT_TRUE(user().validatePrivateLogin("chief", "Plain Text 9"));
  removePrivilegedAccount(UserRoles::DEVELOPER);
  // The password is still the right one, so only the missing account can make this fail.
  EXPECT_FALSE(user().validatePrivateLogin("chief", "Plain Text 9"));
}

TEST_F(LoginTest, DatabaseAccountsLogInByTheirFirstRow) {
  // The rows vary how values are stored: roles as a number, as text and as text with blanks,
  // companies with blanks, NULL and empty, and one password in the clear. The names dora and DORA
  // differ only in letter case, so both match one typed name.
  loadDatabase({
      "1, 'Anna', " + hashed("pw One") + ", 1, '  Acme Ltd  '",
      "2, 'bert', 'plain  ', '2', NULL",
      "3, 'dora', " + hashed("first") + ", 1, NULL",
      "4, 'DORA', " + hashed("second") + ", 2, NULL",
      "5, 'gus', " + hashed("g") + ", ' 2 ', ''",
  });
  struct Case {
    const char* login;
    const char* password;
    bool result;
    const char* session;  // the session after a successful login
  };
  // A session text reads key, name, role, company, password. "1|ANNA|1|Acme Ltd||" therefore shows
  // the name as typed, the company without its blanks, and a password field emptied of the
  // fixture's "kept".
  const Case cases[] = {
      {"ANNA", "pw One", true, "1|ANNA|1|Acme Ltd||"},
      {"anna ", "pw One", false, nullptr},  // the name is matched as it was typed
      {"Anna", "PW ONE", false, nullptr},   // letter case of the password counts
      {"Anna", "pw One ", false, nullptr},  // so do typed blanks
      {"bert", "plain  ", false, nullptr},  // a typed trailing blank does not match
      {"bert", "plain", true, "2|bert|2|||"},
      {"dora", "second", false, nullptr},  // the first row of the name decides
      {"dora", "first", true, "3|dora|1|||"},
      {"gus", "g", true, "5|gus|2|||"},
      {"nobody", "x", false, nullptr},
  };
  for (const Case& c : cases) {
    // A success in an earlier row has set a real time, so the marker is put back to make a new
    // change visible.
    user().setConnectTime("earlier");
    const std::string before = sessionOf(user());
    EXPECT_EQ(user().validatePublicLogin(c.login, c.password), c.result) << c.login;
    const std::string after = sessionOf(user());
    if (c.result) {
      // Keeps everything up to and including the last "|", which drops the connect time that the
      // table cannot know.
      EXPECT_EQ(after.substr(0, after.rfind('|') + 1), c.session) << c.login;
      EXPECT_NE(user().connectTime(), "earlier");
    } else {
      // Compared whole, connect time included: a failure must also leave the session of an earlier
      // successful row as it was.
      EXPECT_EQ(after, before) << c.login;
    }
  }
}

TEST_F(LoginTest, APasswordStoredInTheClearLogsInAndIsHashedThen) {
  loadDatabase({"7, 'bert', 'plain  ', 2, NULL"});
  // The stored text has two trailing blanks and the typed one has none; they match because stored
  // trailing blanks are dropped before the comparison.
  EXPECT_TRUE(user().validatePublicLogin("bert", "plain"));
  const std::vector<Logged> warnings = errorsAndWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message,
            "The password of the account bert was stored in the clear; it is stored as a hash "
            "now.");
  // Asked through the sqlite3 shell, so the answer is what the file holds and not what the library
  // may remember.
  const std::string stored =
      sqlite3Cli(lib.file("data/data.mdb"), "SELECT password FROM USER WHERE userKey = 7;");
  EXPECT_TRUE(stored.starts_with("$argon2id$")) << stored;
  // This login is checked against the new hash, which must have been made from the password
  // without its trailing blanks; the typed "plain  " still fails.
  EXPECT_TRUE(user().validatePublicLogin("bert", "plain"));
  EXPECT_FALSE(user().validatePublicLogin("bert", "plain  "));
  // The count stays at one: once the password is stored as a hash there is nothing more to warn
  // about.
  EXPECT_EQ(errorsAndWarnings().size(), 1u);
}

TEST_F(LoginTest, RowsThatCannotDecideAreLoggedFailures) {
  // Each row has one defect in its role or password, and the stored passwords match "x", so the
  // defect decides. 'abc' is no number, and 70000 is above 32767, the greatest value of the 16-bit
  // role.
  loadDatabase({
      "1, 'carl', " + hashed("x") + ", -1, NULL",
      "2, 'deb', " + hashed("x") + ", -2, NULL",
      "3, 'none', " + hashed("x") + ", 0, NULL",
      "4, 'eve', NULL, 1, NULL",
      "5, 'fay', " + hashed("x") + ", 'abc', NULL",
      "6, 'gil', " + hashed("x") + ", NULL, NULL",
      "7, 'hal', " + hashed("x") + ", 70000, NULL",
  });
  const std::string before = sessionOf(user());
  const std::string prefix = "Can't validate login information.-->";
  struct Case {
    const char* login;
    std::string error;
  };
  const Case cases[] = {
      {"carl", prefix + "The account carl in table USER has the role -1, which no account of the "
                        "database may have (only Expert 1 and Operator 2)."},
      {"deb", prefix + "The account deb in table USER has the role -2, which no account of the "
                       "database may have (only Expert 1 and Operator 2)."},
      {"none", prefix + "The account none in table USER has the role 0, which no account of the "
                        "database may have (only Expert 1 and Operator 2)."},
      {"eve", prefix + "The account eve in table USER has an empty-valued (NULL) password"},
      {"fay", prefix + "Type mismatch"},
      {"gil", prefix + "The account gil in table USER has an empty-valued (NULL) role"},
      {"hal", prefix + "Overflow"},
  };
  for (const Case& c : cases) {
    // Without this the entries of earlier rows would add up and the count of one would fail from
    // the second row on.
    logged.clear();
    EXPECT_FALSE(user().validatePublicLogin(c.login, "x")) << c.login;
    EXPECT_EQ(sessionOf(user()), before) << c.login;
    const std::vector<Logged> errors = errorsAndWarnings();
    ASSERT_EQ(errors.size(), 1u) << c.login;
    EXPECT_EQ(errors[0].level, LogLevel::Error);
    EXPECT_EQ(errors[0].message, c.error);
  }
  // A wrong password on such a row is only a failed login.
  logged.clear();
  EXPECT_FALSE(user().validatePublicLogin("carl", "wrong"));
  // The row's role is as unusable as before, yet nothing is logged: a wrong password ends the
  // login before the role becomes an error.
  EXPECT_TRUE(errorsAndWarnings().empty());
}

TEST_F(LoginTest, BeforeAnyDatabaseTheLoginIsALoggedFailure) {
  const std::string before = sessionOf(user());
  // The fixture creates the data folder but loads no database, so the login has no table to ask.
  EXPECT_FALSE(user().validatePublicLogin("op", "x"));
  EXPECT_EQ(sessionOf(user()), before);
  ASSERT_EQ(errorsAndWarnings().size(), 1u);
  EXPECT_EQ(errorsAndWarnings()[0].message,
            "Can't validate login information.-->No settings database has been loaded.");
}

TEST_F(LoginTest, TypedPasswordsNeverReachTheLog) {
  // Every password here, right or wrong, contains the word "Secret", so a single search at the end
  // covers them all.
  setPrivileged("dev", "Dev Secret", "dbg", "Dbg Secret");
  // The three rows lead through different paths: a hashed password, one in the clear that is
  // replaced by a hash with a warning, and one whose role -1 makes the login fail with an error.
  loadDatabase({"1, 'anna', " + hashed("Anna Secret") + ", 1, NULL",
                "2, 'bert', 'Bert Secret', 2, NULL", "3, 'carl', 'Carl Secret', -1, NULL"});
  user().validatePrivateLogin("dev", "Wrong Dev Secret");
  user().validatePrivateLogin("dev", "Dev Secret");
  user().validatePublicLogin("anna", "Wrong Anna Secret");
  user().validatePublicLogin("anna", "Anna Secret");
  user().validatePublicLogin("bert", "Bert Secret");
  user().validatePublicLogin("carl", "Carl Secret");
  // Both outlets are searched, the log's own text and the messages sent to listeners.
  std::string all = lib.logText();
  for (const Logged& l : logged)
    all += l.message;
  EXPECT_EQ(all.find("Secret"), std::string::npos) << all;
}

}  // namespace
}  // namespace korrin
