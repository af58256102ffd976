// The two privileged accounts that do not live in the settings database, the developer account
// and the debug account. Their login names and password hashes are kept in a machine-wide
// settings file that only an administrator can write; without it the privileged login is off.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korrin {

// The settings key: the file "Marrek/korrinLogins.ini" of the machine-wide settings folder
// (/etc/xdg unless XDG_CONFIG_DIRS names another), section "PrivilegedAccounts". A file of its
// own, so that making it readable by all users exposes no other setting.
inline constexpr std::string_view kPrivilegedAccountsKey =
    "SOFTWARE\\Marrek\\korrinLogins\\PrivilegedAccounts";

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

// Reads the accounts from the machine-wide settings file only (never from a per-user file). An
// account counts when both its login name and its password hash are set. A file that users
// other than its owner may write is not trusted: no account is read from it.
PrivilegedAccounts readPrivilegedAccounts();

// Sets an account: the login name (blanks at both ends removed) and the hash of the password
// (blanks at both ends removed, as the login removes them from what is typed). The file is
// written readable by all, writable by its owner only. Throws tavlo::AutomationError, its
// description saying what to do, when the file cannot be written or an argument is empty.
void writePrivilegedAccount(int16_t role, std::string_view login, std::string_view password);

// Removes an account, turning its login off.
void removePrivilegedAccount(int16_t role);

// The path of the machine-wide settings file that holds the accounts.
std::string privilegedAccountsFile();

}  // namespace korrin
