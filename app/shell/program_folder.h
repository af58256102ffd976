// Where the main program keeps its data. TAVLO_HOME names the program folder when set; a program
// run from its build tree keeps its data beside the executable; an installed program keeps it in
// the user's data folder ($XDG_DATA_HOME/tavlo, by default ~/.local/share/tavlo), which its first
// start makes from the installed runtime data.
#pragma once

#include <filesystem>
#include <string>

namespace tavlo::shell {

// The environment variables that choose the program folder.
struct FolderEnvironment {
  std::string tavloHome;
  std::string xdgDataHome;
  std::string home;

  static FolderEnvironment ofProcess();
};

struct ProgramFolderChoice {
  std::filesystem::path folder;
  // The installed runtime data that the first start copies into the folder; empty when the
  // folder is not the user's data folder of an installed program.
  std::filesystem::path installedData;
};

// The installed runtime data beside an installed executable's folder (<prefix>/share/tavlo,
// holding the fresh settings database); empty in a build tree.
std::filesystem::path installedDataFolder(const std::filesystem::path& executableFolder);

// The helper programs of an installed program (<prefix>/libexec/tavlo), found from the
// executable's folder.
std::filesystem::path installedHelperFolder(const std::filesystem::path& executableFolder);

// The program folder for an executable in the given folder. Throws std::runtime_error when an
// installed program has no home folder to keep its data in.
ProgramFolderChoice chooseProgramFolder(const std::filesystem::path& executableFolder,
                                        const FolderEnvironment& environment);

// Makes the program folder and its subfolders ("data", "programs", "logs", "utils", "images",
// "docs") where they are missing and copies each installed data file that the data folder lacks
// into it. A file that is there is never replaced. The installed help pages are copied into "docs"
// where they are missing or older than the installed ones. Throws std::runtime_error naming the
// folder or file that could not be made.
void prepareProgramFolder(const ProgramFolderChoice& choice);

}  // namespace tavlo::shell
