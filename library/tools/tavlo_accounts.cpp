// tavlo-accounts: sets the login accounts and the batch-mode permission. The two privileged
// accounts (developer, debug) and the permission live in the settings file that grants rights,
// which only root may write; the accounts of a plant live in table USER of its settings database.
// Passwords are stored only as salted hashes; they are typed at a prompt, read from standard input,
// or made up and shown once (--random-password), never taken from the command line, where other
// users could see them.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "library/foundation/user.h"
#include "library/login/batch_permission.h"
#include "library/login/password_hash.h"
#include "library/login/privileged_accounts.h"
#include "library/login/rights_settings.h"
#ifdef TAVLO_TEST_SEAMS
#include "library/login/rights_settings_seam.h"
#endif
#include "library/settings/sql_connection.h"
#include "platform/automation_error.h"
#include "platform/text_case.h"
#include "platform/value_rules.h"

namespace {

// Printed to standard output for --help, and to standard error after the message of a UsageError.
constexpr const char* kUsage =
    "Usage:\n"
    "  tavlo-accounts user DATABASE NAME expert|operator [--company TEXT] [--random-password]\n"
    "      adds the account NAME to table USER of the settings database file DATABASE, or\n"
    "      changes its password and role (and company, when given) when it exists.\n"
    "  tavlo-accounts privileged developer|debug LOGIN [--random-password]\n"
    "      sets the login name and password of a privileged account in the settings file\n"
    "      that grants rights, which only root may write (run as root).\n"
    "  tavlo-accounts privileged developer|debug --off\n"
    "      removes a privileged account; its login is off from then on.\n"
    "  tavlo-accounts batch on|off\n"
    "      allows or forbids batch runs on this machine (tavlo started with program names\n"
    "      runs them as an expert without a login), in the same settings file (run as root).\n"
    "Without --random-password the password is asked for (twice) on a terminal, or read as\n"
    "the first line of standard input.\n";

// A wrong command line. It is not derived from std::exception, so main has a handler of its own
// for it, which adds the usage text and exits with 2 instead of 1.
struct UsageError {
  std::string message;
};

// Reads a line from the terminal without showing it.
std::string readHidden(const std::string& prompt) {
  // Prompts go to standard error, so standard output carries only results and can be redirected.
  std::cerr << prompt << std::flush;
  termios old{};
  // tcgetattr fails when standard input is no terminal; then no setting is changed and none has to
  // be restored.
  const bool terminal = ::tcgetattr(STDIN_FILENO, &old) == 0;
  if (terminal) {
    // Only the copy loses the ECHO flag, and old stays as it was to be put back after the line is
    // read. TCSAFLUSH also throws away input typed before the prompt.
    termios hidden = old;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
  }
  std::string line;
  // At the end of input the line stays empty, which newPassword turns down.
  std::getline(std::cin, line);
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The Enter key was not echoed either, so the cursor still stands behind the prompt.
    std::cerr << "\n";
  }
  return line;
}

// The new password and whether it was made up here (then it is shown once).
std::pair<std::string, bool> newPassword(bool random, const std::string& account) {
  // Returns before standard input is touched, so --random-password works without a terminal or
  // piped text.
  if (random) return {korrin::randomPassword(), true};
  std::string password;
  if (::isatty(STDIN_FILENO)) {
    password = readHidden("New password for " + account + ": ");
    if (readHidden("The same password again: ") != password)
      throw std::runtime_error("The two passwords differ; nothing was changed.");
  } else {
    std::getline(std::cin, password);
    // getline removes only the '\n'. In a file with Windows line ends the '\r' would otherwise
    // become part of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
  }
  // A password of blanks alone counts as empty. The text is returned as typed; run trims it before
  // hashing for table USER.
  if (tavlo::trimBlanks(password).empty())
    throw std::runtime_error("The password is empty; nothing was changed.");
  return {password, false};
}

// Turns the word into a role without regard to letter case. An unknown word throws, so callers get
// a valid role or none at all.
int16_t privilegedRole(const std::string& which) {
  if (tavlo::equalsNoCase(which, "developer")) return korrin::UserRoles::DEVELOPER;
  if (tavlo::equalsNoCase(which, "debug")) return korrin::UserRoles::DEBUGONLY;
  throw UsageError{"The privileged account is 'developer' or 'debug', not '" + which + "'."};
}

// Accepts the numbers 1 and 2 besides the words. The privileged roles cannot be given here, so
// table USER gets only experts and operators from this command.
int16_t databaseRole(const std::string& role) {
  if (tavlo::equalsNoCase(role, "expert") || role == "1") return korrin::UserRoles::EXPERT;
  if (tavlo::equalsNoCase(role, "operator") || role == "2") return korrin::UserRoles::OPERATOR;
  throw UsageError{"An account of the database is an 'expert' or an 'operator', not '" + role +
                   "'."};
}

// Adds or changes an account of table USER; true when it was added.
bool storeDatabaseAccount(const std::string& database, const std::string& name, int16_t role,
                          const std::optional<std::string>& company, const std::string& hash) {
  const auto connection = korrin::sql::Connection::open(database);
  // Declared after the connection and therefore destroyed before it. If anything below throws, the
  // transaction ends without a commit and the table stays as it was.
  korrin::sql::Transaction transaction(*connection);
  std::string update = "UPDATE USER SET password = ?, role = ?";
  // The company is part of the statement only when it was given, so changing a password leaves the
  // stored company alone.
  if (company) update += ", company = ?";
  update += " WHERE name = ?";
  korrin::sql::Statement change = connection->prepare(update);
  change.bind(1, hash).bind(2, static_cast<int64_t>(role));
  if (company) change.bind(3, *company);
  // The name fills the last placeholder, whose number depends on the text built above: 3 without a
  // company, 4 with one.
  change.bind(company ? 4 : 3, name);
  // SQLite counts the rows that match, even when their values stay the same, so 0 means that no
  // account has this name and it has to be inserted.
  const bool added = change.run() == 0;
  if (added) {
    korrin::sql::Statement insert =
        connection->prepare("INSERT INTO USER (name, password, role, company) VALUES (?, ?, ?, ?)");
    insert.bind(1, name).bind(2, hash).bind(3, static_cast<int64_t>(role));
    if (company) {
      insert.bind(4, *company);
    } else {
      // A new account without --company gets NULL, not an empty text.
      insert.bindNull(4);
    }
    insert.run();
  }
  transaction.commit();
  return added;
}

// Works in two passes. The first sorts the arguments into options and plain words, so options may
// stand anywhere; the second picks the command by the first word and checks that the number of
// words and the options fit it. It returns 0 on success and throws on every failure, which main
// turns into an exit code.
int run(std::vector<std::string> args) {
  bool random = false;
  bool off = false;
  std::optional<std::string> company;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--random-password") {
      random = true;
    } else if (args[i] == "--off") {
      off = true;
    } else if (args[i] == "--company") {
      if (i + 1 >= args.size()) throw UsageError{"--company needs a text."};
      // Steps over the text as well, so a company that begins with "--" is taken as it stands and
      // not read as an option.
      company = args[++i];
    } else if (args[i] == "--help" || args[i] == "-h") {
      // Ends at once: arguments after --help are not looked at, and nothing is changed.
      std::cout << kUsage;
      return 0;
    } else if (args[i].starts_with("--")) {
      throw UsageError{"Unknown option " + args[i] + "."};
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.empty()) throw UsageError{"Say which account to set."};

  const korrin::User names;
  if (words[0] == "privileged") {
    if (company) throw UsageError{"A privileged account has no company."};
    if (off) {
      // The two words are "privileged" and the account. A login name or --random-password would
      // have no meaning when an account is removed.
      if (words.size() != 2 || random) throw UsageError{"--off takes only the account."};
      const int16_t role = privilegedRole(words[1]);
      korrin::removePrivilegedAccount(role);
      std::cout << "The " << words[1] << " login is off (" << korrin::rightsSettingsFile()
                << ").\n";
      return 0;
    }
    if (words.size() != 3) throw UsageError{"Give the account and its login name."};
    // The role is checked before the password is asked for, so a mistyped account name is reported
    // before anyone has to type.
    const int16_t role = privilegedRole(words[1]);
    const std::string login(tavlo::trimBlanks(words[2]));
    const auto [password, madeUp] = newPassword(random, login);
    korrin::writePrivilegedAccount(role, login, password);
    std::cout << "Set the " << names.getRoleName(role) << " account " << login << " in "
              << korrin::rightsSettingsFile() << ".\n";
    // Printed after the write, so a password is shown only once it has been stored.
    if (madeUp) std::cout << "Login: " << login << "\nPassword: " << password << "\n";
    return 0;
  }
  if (words[0] == "batch") {
    if (company || random || off) throw UsageError{"batch takes only on or off."};
    if (words.size() != 2) throw UsageError{"Say batch on or batch off."};
    bool enabled = false;
    if (tavlo::equalsNoCase(words[1], "on"))
      enabled = true;
    else if (!tavlo::equalsNoCase(words[1], "off"))
      throw UsageError{"Batch runs are turned 'on' or 'off', not '" + words[1] + "'."};
    korrin::writeBatchPermission(enabled);
    std::cout << "Batch runs are " << (enabled ? "allowed" : "forbidden") << " on this machine ("
              << korrin::rightsSettingsFile() << ").\n";
    return 0;
  }
  if (words[0] == "user") {
    if (off) throw UsageError{"--off is only for privileged accounts."};
    if (words.size() != 4) throw UsageError{"Give the database file, the name and the role."};
    // The trimmed name is used for the lookup and for the new row, so blanks around it do not make
    // a second account. Blanks alone are refused in the next line.
    const std::string name(tavlo::trimBlanks(words[2]));
    if (name.empty()) throw UsageError{"The account needs a name."};
    const int16_t role = databaseRole(words[3]);
    const auto [password, madeUp] = newPassword(random, name);
    // Trimmed, because the login drops the blanks around a stored password and the hash has to
    // match that. Hashing comes before the database is opened, so the transaction does not last
    // through it.
    const std::string hash = korrin::hashPassword(tavlo::trimBlanks(password));
    const bool added = storeDatabaseAccount(words[1], name, role, company, hash);
    std::cout << (added ? "Added the " : "Changed the ") << names.getRoleName(role) << " account "
              << name << (added ? " to " : " in ") << words[1] << ".\n";
    // The password is shown after the commit, when the account already accepts it.
    if (madeUp) std::cout << "Login: " << name << "\nPassword: " << password << "\n";
    return 0;
  }
  throw UsageError{"Unknown account kind '" + words[0] + "'."};
}

}  // namespace

// Exit codes: 0 for success and for --help, 2 for a wrong command line, 1 for any other failure
// that is caught, such as differing passwords or a database error.
int main(int argc, char** argv) {
#ifdef TAVLO_TEST_SEAMS
  // The copy built for the tests (tavlo_accounts_for_tests; the command users run has no such
  // hook): the tests write to a file of their own.
  std::optional<korrin::testing::ScopedRightsSettings> testFile;
  // testFile is declared outside the try block, so it lasts until main returns and covers all of
  // run. When the variable is not set, it stays empty.
  if (const char* file = std::getenv("TAVLO_TEST_RIGHTS_FILE"))
    testFile.emplace(file, tavlo::TrustRule{});
#endif
  try {
    // Leaves out argv[0], the name of the command itself, so the first element is the account kind
    // or an option.
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const UsageError& e) {
    std::cerr << "tavlo-accounts: " << e.message << "\n\n" << kUsage;
    return 2;
  } catch (const tavlo::AutomationError& e) {
    std::cerr << "tavlo-accounts: " << e.description() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "tavlo-accounts: " << e.what() << "\n";
  }
  return 1;
}
