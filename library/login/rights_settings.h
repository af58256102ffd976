// The settings that grant rights: the privileged accounts and the batch-mode permission. They
// live in one file at a fixed system path chosen when the system is built
// ("/etc/xdg/Marrek/korrinLogins.ini" unless the build names another), never found through the
// environment, and are read only when root owns that file and every folder above it and no one
// else may write them: no user can grant themselves a right with a file of their own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace korrin {

// The path of the file.
std::string rightsSettingsFile();

// Reads one section of the file through `read` while the checked file stays open. Returns why
// the file is not trusted, is no clean settings file (settingsTextProblem) or cannot be read (then
// `read` is not called), or nothing. In a user namespace that maps user ids no file is trusted,
// and the first refusal is logged as a WARNING.
std::optional<std::string> readRightsSettings(
    std::string_view section, const std::function<void(const tavlo::SettingsKey&)>& read);

// The section for writing (the account command, run by root); the file and its folders are made
// when it is written. Throws tavlo::AutomationError, saying why, when a file is there that is no
// clean settings file or cannot be read: it is not rewritten.
tavlo::SettingsKey rightsSettingsForWriting(std::string_view section);

// Writes the changes of a section opened for writing, the file readable by all and writable by its
// owner only. Throws tavlo::AutomationError when the file cannot be written, its description
// saying to run the command as root, or, run as root, why the file cannot be written.
void commitRightsSettings(tavlo::SettingsKey& key);

}  // namespace korrin
