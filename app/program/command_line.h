// The options of tavlo's command line: --help (-h) and --version, answered before Qt starts, and
// the refusal of any other word that begins with "-" once Qt's own options (-platform, -style,
// ...; window_system.h) are out. Every other word names a program file of a batch run
// (main_program.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavlo::program {

enum class CommandLineOption { None, Help, Version };

// The option that the arguments ask for: Help when one of them is "--help" or "-h", else Version
// when one is "--version".
CommandLineOption requestedOption(const std::vector<std::string>& arguments);

// The first command-line word (commandLineWords) that begins with "-": no option of the program's
// own, so it is refused rather than taken as a program's name.
std::optional<std::string> unknownOption(const std::vector<std::string>& arguments);

// What --help prints: what the command line means, where the program folder is, the manual page.
std::string usageText();

// What --version prints: "tavlo 1.9.1".
std::string versionLine();

// The refusal of an unknown option on standard error.
std::string unknownOptionText(const std::string& word);

}  // namespace tavlo::program
