// The two login checks of the user session: the privileged accounts of the machine-wide
// settings and the accounts of table USER. Passwords are checked against salted hashes and are
// never logged or kept in the session.
#include <QTime>

#include <stdexcept>

#include "library/foundation/date_time.h"
#include "library/foundation/library_links.h"
#include "library/foundation/user.h"
#include "library/login/password_hash.h"
#include "library/login/privileged_accounts.h"
#include "library/settings/database.h"
#include "library/settings/settings_links.h"
#include "library/settings/sql_connection.h"
#include "platform/automation_error.h"
#include "platform/value_rules.h"
#include "platform/variant.h"

namespace korrin {

namespace {

// The row of table USER that decides a login.
struct AccountRow {
  int16_t key = 0;
  std::string password;
  int16_t role = 0;
  std::string company;
};

[[noreturn]] void failRow(const std::string& login, const std::string& what) {
  throw std::runtime_error("The account " + login + " in table USER " + what);
}

// The first row (lowest key) whose name equals the login, letter case aside; none when no row
// has that name.
std::optional<AccountRow> firstAccountRow(sql::Connection& connection, const std::string& login) {
  sql::Statement statement = connection.prepare(
      "SELECT userKey, password, role, company FROM USER WHERE name = ? ORDER BY userKey");
  statement.bind(1, login);
  if (!statement.step()) return std::nullopt;
  AccountRow row;
  const std::optional<int64_t> key = statement.integer(0);
  if (!key) failRow(login, "has no key");
  row.key = tavlo::toInt16(static_cast<double>(*key));
  const std::optional<std::string> password = statement.text(1);
  if (!password) failRow(login, "has an empty-valued (NULL) password");
  row.password = std::string(tavlo::trimBlanks(*password));
  const std::optional<std::string> role = statement.text(2);
  if (!role) failRow(login, "has an empty-valued (NULL) role");
  row.role = tavlo::Variant(std::string(tavlo::trimBlanks(*role))).toInteger();
  row.company = std::string(tavlo::trimBlanks(statement.text(3).value_or("")));
  return row;
}

// Replaces a password stored in the clear by its hash; a failure leaves the row as it was.
void replaceClearPassword(sql::Connection& connection, const AccountRow& row,
                          const std::string& login, const std::string& password) {
  try {
    sql::Statement update = connection.prepare("UPDATE USER SET password = ? WHERE userKey = ?");
    update.bind(1, hashPassword(password)).bind(2, static_cast<int64_t>(row.key));
    if (update.run() != 1) throw std::runtime_error("no row was changed");
    logMessage(LogLevel::WARNING, "The password of the account " + login +
                                      " was stored in the clear; it is stored as a hash now.");
  } catch (const std::exception& e) {
    logMessage(LogLevel::WARNING,
               "The password of the account " + login +
                   " is stored in the clear and could not be replaced by a hash (" + e.what() +
                   "); set it again with the command tavlo-accounts.");
  }
}

}  // namespace

bool User::validatePrivateLogin(const std::string& login, const std::string& password) {
  const std::string_view name = tavlo::trimBlanks(login);
  const std::string_view secret = tavlo::trimBlanks(password);
  const PrivilegedAccounts accounts = readPrivilegedAccounts();
  if (accounts.problem) {
    if (!privilegedLoginOffReported_) {
      privilegedLoginOffReported_ = true;
      logMessage(LogLevel::WARNING,
                 "The developer and debug logins are off: " + *accounts.problem +
                     ". An administrator sets them with the command tavlo-accounts.");
    }
    return false;
  }
  // The first account whose name matches decides; the other one is not tried.
  const PrivilegedAccount* account = nullptr;
  for (const auto& candidate : {&accounts.developer, &accounts.debug}) {
    if (*candidate && (*candidate)->login == name) {
      account = &**candidate;
      break;
    }
  }
  if (!account || !verifyPassword(account->passwordHash, secret)) return false;
  userKey_ = account->role;
  userName_ = account->login;
  userRole_ = account->role;
  userCompany_.clear();
  connectTime_ = timeText(QTime::currentTime());
  return true;
}

bool User::validatePublicLogin(const std::string& login, const std::string& password) {
  try {
    const std::shared_ptr<Database> database = loadedSettingsDatabase();
    if (!database) throw std::runtime_error("No settings database has been loaded.");
    const std::shared_ptr<sql::Connection> connection = database->Connection();
    if (!connection) throw std::runtime_error("The settings database cannot be reached.");

    // The first row of the name decides: a wrong password there is a failed login even when a
    // later row of the same name holds the typed password.
    const std::optional<AccountRow> row = firstAccountRow(*connection, login);
    if (!row) return false;
    const bool clearText = !isPasswordHash(row->password);
    const bool matches = clearText ? equalInConstantTime(password, row->password)
                                   : verifyPassword(row->password, password);
    if (!matches) return false;

    const std::string name(tavlo::trimBlanks(login));
    if (row->role != UserRoles::EXPERT && row->role != UserRoles::OPERATOR) {
      throw std::runtime_error("The account " + name + " in table USER has the role " +
                               std::to_string(row->role) +
                               ", which no account of the database may have (only Expert 1 "
                               "and Operator 2).");
    }
    if (clearText) replaceClearPassword(*connection, *row, name, password);

    userKey_ = row->key;
    userName_ = name;
    userRole_ = row->role;
    userCompany_ = row->company;
    userPassword_.clear();
    connectTime_ = timeText(QTime::currentTime());
    return true;
  } catch (const tavlo::AutomationError& e) {
    logMessage("Can't validate login information.-->" + e.description(), LogSource::DATABASE_SOURCE,
               kUnknownCode, LogLevel::Error);
  } catch (const std::exception& e) {
    logMessage(std::string("Can't validate login information.-->") + e.what(),
               LogSource::DATABASE_SOURCE, kUnknownCode, LogLevel::Error);
  }
  return false;
}

bool User::databaseHasAccounts() const {
  try {
    const std::shared_ptr<Database> database = loadedSettingsDatabase();
    const std::shared_ptr<sql::Connection> connection = database ? database->Connection() : nullptr;
    if (!connection) return true;
    return connection->prepare("SELECT 1 FROM USER LIMIT 1").step();
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace korrin
