// Reading and writing the privileged accounts in the settings that grant rights.
#include "library/login/privileged_accounts.h"

#include "library/foundation/user.h"
#include "library/login/password_hash.h"
#include "library/login/rights_settings.h"
#include "platform/automation_error.h"
#include "platform/settings_store.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

// The section of the accounts in the settings that grant rights.
constexpr std::string_view kSection = "PrivilegedAccounts";

// Stores and loads up to two accounts, developer and debug, in one settings section. prefixOf
// turns a role into the start of its value names, such as developerLogin and
// developerPasswordHash, and throws for any other role. The functions that write or remove call it
// before they open the settings, so a wrong role changes nothing, and they end with
// commitRightsSettings.
std::string_view prefixOf(int16_t role) {
  if (role == UserRoles::DEVELOPER) return "developer";
  if (role == UserRoles::DEBUGONLY) return "debug";
  throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall,
                               "Only the developer and the debug account are privileged");
}

std::optional<PrivilegedAccount> readAccount(const tavlo::SettingsKey& key, int16_t role) {
  const std::string prefix(prefixOf(role));
  PrivilegedAccount account;
  account.role = role;
  account.login = std::string(tavlo::trimBlanks(key.text(prefix + "Login").value_or("")));
  account.passwordHash =
      std::string(tavlo::trimBlanks(key.text(prefix + "PasswordHash").value_or("")));
  // A login without a hash, or a hash without a login, makes no account. A password stored as
  // plain text counts as no hash, since it lacks the prefix that isPasswordHash looks for.
  if (account.login.empty() || !isPasswordHash(account.passwordHash)) return std::nullopt;
  return account;
}

}  // namespace

PrivilegedAccounts readPrivilegedAccounts() {
  PrivilegedAccounts accounts;
  const std::optional<std::string> problem =
      readRightsSettings(kSection, [&](const tavlo::SettingsKey& key) {
        accounts.developer = readAccount(key, UserRoles::DEVELOPER);
        accounts.debug = readAccount(key, UserRoles::DEBUGONLY);
      });
  if (problem) {
    // What was read before the problem showed counts for nothing.
    accounts = PrivilegedAccounts();
    accounts.problem = problem;
    return accounts;
  }
  // One account is enough; the other may be absent without a problem being reported.
  if (!accounts.developer && !accounts.debug) {
    accounts.problem = "the file " + rightsSettingsFile() + " names no privileged account";
  }
  return accounts;
}

void writePrivilegedAccount(int16_t role, std::string_view login, std::string_view password) {
  const std::string prefix(prefixOf(role));
  const std::string_view name = tavlo::trimBlanks(login);
  // Blanks at both ends are dropped before hashing, so " abc " is stored as the hash of "abc" and
  // only the trimmed form matches it later.
  const std::string_view secret = tavlo::trimBlanks(password);
  if (name.empty() || secret.empty()) {
    throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall,
                                 "A privileged account needs a login name and a password");
  }
  tavlo::SettingsKey key = rightsSettingsForWriting(kSection);
  key.setText(prefix + "Login", name);
  // hashPassword throws when memory runs out, which leaves the function before the commit.
  key.setText(prefix + "PasswordHash", hashPassword(secret));
  commitRightsSettings(key);
}

// Takes out both values of the role and leaves those of the other account alone.
void removePrivilegedAccount(int16_t role) {
  const std::string prefix(prefixOf(role));
  tavlo::SettingsKey key = rightsSettingsForWriting(kSection);
  key.remove(prefix + "Login");
  key.remove(prefix + "PasswordHash");
  commitRightsSettings(key);
}

}  // namespace korrin
