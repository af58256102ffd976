// What the settings records and the folders above them read of the running library: the loaded
// settings database and configuration, the motor objects of the chain that a saved motor record
// renames, and the logins' password hashes. The library context (context/) defines these
// functions.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dispatch.h"

namespace korrin {

class Configuration;
class Database;

// The running library's settings database; null before the database bootstrap or when no
// library runs.
std::shared_ptr<Database> loadedSettingsDatabase();
// The running library's configuration; null before the database bootstrap or when no library
// runs.
std::shared_ptr<Configuration> loadedConfiguration();
// The motor object at this position (from 1) of the running library's slides; null when no
// library or slides run or the chain has fewer motors.
std::shared_ptr<tavlo::Dispatch> chainMotor(int32_t position);
// The logins' password hashes (login/), for the migration that replaces passwords stored in the
// clear: the hash a password is stored as, and whether a stored text is such a hash. They need
// no running library.
std::string storedPasswordHash(std::string_view password);
bool isStoredPasswordHash(std::string_view storedText);

}  // namespace korrin
