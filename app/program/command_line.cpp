// The options of the command line and the texts they print.
#include "app/program/command_line.h"

#include <algorithm>

#include "app/program/main_program.h"
#include "app/shell/version_info.h"

namespace tavlo::program {

// Turns the command line's arguments into an answer and builds the texts for it, without printing,
// exiting or keeping state. The two questions depend on their order: unknownOption() knows no
// option by name and would report "--help" as unknown, so requestedOption() has to be asked first.
// The text functions return whole strings that already end in a newline.
CommandLineOption requestedOption(const std::vector<std::string>& arguments) {
  // The whole argument has to match, case included, so "--help=x" is not taken as help.
  const auto given = [&](const char* option) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
  };
  // Help is tested first and wins wherever it stands: "--version -h" gives Help.
  if (given("--help") || given("-h")) return CommandLineOption::Help;
  if (given("--version")) return CommandLineOption::Version;
  return CommandLineOption::None;
}

std::optional<std::string> unknownOption(const std::vector<std::string>& arguments) {
  // Looks at the words split at blanks, not at the arguments: the single argument "a.mmp -x"
  // yields "-x". A lone "-" is reported too, while an empty word is not.
  for (const std::string& word : commandLineWords(arguments))
    if (word.starts_with('-')) return word;
  return std::nullopt;
}

std::string usageText() {
  return "Usage: tavlo [PROGRAM.mmp ...]\n"
         "       tavlo --help\n"
         "       tavlo --version\n"
         "\n"
         "Tavlo, the operating software of electric positioning slides. Without a\n"
         "program name it shows its login, then the main window.\n"
         "\n"
         "Given the names of multi-motor program files, it runs them in batch mode, in\n"
         "the order given: unattended, without a login, on the real motor chain, where\n"
         "an administrator allows batch runs (sudo tavlo-accounts batch on). Each name\n"
         "is a file of the folder \"programs\" of the program folder; a subfolder is\n"
         "allowed, an absolute path, \"..\" and wildcards are not. A name that begins\n"
         "with \"-\" is given as ./NAME.\n"
         "\n"
         "Options:\n"
         "  -h, --help   print this text and exit\n"
         "  --version    print the version and exit\n"
         "Qt's own options, such as -platform offscreen, are taken as Qt documents\n"
         "them; any other word that begins with \"-\" is refused (exit status 2).\n"
         "Where neither DISPLAY nor WAYLAND_DISPLAY is set, start it with -platform\n"
         "offscreen; otherwise it says so and exits with status 1.\n"
         "\n"
         "The program folder is the folder that TAVLO_HOME names, when set; run from\n"
         "a build tree, the folder of the executables; installed, $XDG_DATA_HOME/tavlo\n"
         "(by default ~/.local/share/tavlo), made at the first start. It holds the\n"
         "folders data (settings databases), programs and logs (logs/logs.txt).\n"
         "\n"
         "More in the manual page: man tavlo\n";
}

// The numbers are joined without padding, so 2, 0 and 13 give "tavlo 2.0.13".
std::string versionLine() {
  const shell::ProgramVersion& version = shell::programVersion();
  return "tavlo " + std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.revision) + "\n";
}

// The advice works because "./-x.mmp" begins with a dot, which unknownOption() lets pass.
std::string unknownOptionText(const std::string& word) {
  return "tavlo: unknown option " + word + " (a program file of that name is given as ./" + word +
         "); tavlo --help says what the command line means\n";
}

}  // namespace tavlo::program
