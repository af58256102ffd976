// The two privileged accounts that do not live in the settings database, the developer account
// and the debug account. Their login names and password hashes are kept in the section
// "PrivilegedAccounts" of the settings that grant rights (rights_settings.h), which only root can
// write; without a trusted file the privileged login is off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korrin {

struct PrivilegedAccount {
  // UserRoles::DEVELOPER or UserRoles::DEBUGONLY.
  int16_t role = 0;
  std::string login;
  std::string passwordHash;
};

struct PrivilegedAccounts {
  // The developer account first: the login tries them in this order.
  std::optional<PrivilegedAccount> developer;
  std::optional<PrivilegedAccount> debug;
  // Why no account could be read (no settings file, a file that others may write...).
  std::optional<std::string> problem;
};

// Reads the accounts from the settings that grant rights, only when that file is trusted. An
// account counts when both its login name and its password hash are set.
PrivilegedAccounts readPrivilegedAccounts();

// Sets an account: the login name (blanks at both ends removed) and the hash of the password
// (blanks at both ends removed, as the login removes them from what is typed). The file is
// written readable by all, writable by its owner only. Throws tavlo::AutomationError, its
// description saying what to do, when the file cannot be written or an argument is empty.
void writePrivilegedAccount(int16_t role, std::string_view login, std::string_view password);

// Removes an account, turning its login off.
void removePrivilegedAccount(int16_t role);

}  // namespace korrin
