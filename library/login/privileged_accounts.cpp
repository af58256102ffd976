// Reading and writing the privileged accounts in the machine-wide settings file.
#include "library/login/privileged_accounts.h"

#include <sys/stat.h>

#include <filesystem>

#include "library/foundation/user.h"
#include "library/login/password_hash.h"
#include "platform/automation_error.h"
#include "platform/settings_store.h"
#include "platform/value_rules.h"

namespace korrin {

namespace {

using tavlo::SettingsScope;
using tavlo::SettingsStore;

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
  if (account.login.empty() || !isPasswordHash(account.passwordHash)) return std::nullopt;
  return account;
}

[[noreturn]] void failToWrite(const std::string& file) {
  throw tavlo::AutomationError(tavlo::ErrorNumber::PermissionDenied,
                               "The settings file " + file +
                                   " cannot be written; run the command as an administrator "
                                   "(root)");
}

void writeKey(tavlo::SettingsKey& key) {
  const std::string file = key.filePath();
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), error);
  if (!key.sync()) failToWrite(file);
  // Readable by everyone (every user logs in), writable by the administrator only.
  if (::chmod(file.c_str(), 0644) != 0) failToWrite(file);
}

}  // namespace

std::string privilegedAccountsFile() {
  return SettingsStore::filePathOf(kPrivilegedAccountsKey, SettingsScope::Machine);
}

PrivilegedAccounts readPrivilegedAccounts() {
  PrivilegedAccounts accounts;
  const std::string file = privilegedAccountsFile();
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    accounts.problem = "the settings file " + file + " does not exist";
    return accounts;
  }
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    accounts.problem = "the settings file " + file +
                       " may be written by other users than its owner and is not trusted";
    return accounts;
  }
  const std::optional<tavlo::SettingsKey> key =
      SettingsStore::open(kPrivilegedAccountsKey, SettingsScope::Machine);
  if (key) {
    accounts.developer = readAccount(*key, UserRoles::DEVELOPER);
    accounts.debug = readAccount(*key, UserRoles::DEBUGONLY);
  }
  if (!accounts.developer && !accounts.debug) {
    accounts.problem = "the settings file " + file + " names no privileged account";
  }
  return accounts;
}

void writePrivilegedAccount(int16_t role, std::string_view login, std::string_view password) {
  const std::string prefix(prefixOf(role));
  const std::string_view name = tavlo::trimBlanks(login);
  const std::string_view secret = tavlo::trimBlanks(password);
  if (name.empty() || secret.empty()) {
    throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidProcedureCall,
                                 "A privileged account needs a login name and a password");
  }
  tavlo::SettingsKey key = SettingsStore::create(kPrivilegedAccountsKey, SettingsScope::Machine);
  key.setText(prefix + "Login", name);
  key.setText(prefix + "PasswordHash", hashPassword(secret));
  writeKey(key);
}

void removePrivilegedAccount(int16_t role) {
  const std::string prefix(prefixOf(role));
  tavlo::SettingsKey key = SettingsStore::create(kPrivilegedAccountsKey, SettingsScope::Machine);
  key.remove(prefix + "Login");
  key.remove(prefix + "PasswordHash");
  writeKey(key);
}

}  // namespace korrin
