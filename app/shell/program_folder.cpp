// The program folder: its choice and the first start of an installed program's folder.
#include "app/shell/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace tavlo::shell {
namespace {

namespace fs = std::filesystem;

// The settings database whose presence marks an installed program's data folder.
constexpr const char* kFreshDatabase = "data.mdb";
constexpr const char* kSubfolders[] = {"data", "programs", "logs", "utils", "images", "docs"};

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(error));
}

// Makes a folder that only its owner may enter (as a user's data folders are made), leaving a
// folder that is there as it is.
void makeFolder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
    std::error_code error;
    if (fs::is_directory(folder, error)) return;
    fail("Cannot make the folder", folder, ENOTDIR);
  }
  fail("Cannot make the folder", folder, errno);
}

void makeFolders(const fs::path& folder) {
  fs::path made;
  for (const fs::path& part : folder) {
    made /= part;
    if (made == made.root_path()) continue;
    makeFolder(made);
  }
}

// Copies a file under a name of its own first and then links it into place, so that a program
// started at the same time never sees half a file and a file that is there is never replaced.
void copyUnlessPresent(const fs::path& source, const fs::path& target) {
  std::error_code error;
  if (fs::exists(fs::symlink_status(target, error))) return;
  const fs::path partial =
      target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()));
  if (!fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error))
    fail("Cannot copy " + source.string() + " to", partial, error.value());
  const int linked = ::link(partial.c_str(), target.c_str());
  const int linkError = errno;
  fs::remove(partial, error);
  if (linked != 0 && linkError != EEXIST) fail("Cannot make the file", target, linkError);
}

// Brings a help page of the install into the user's folder when it is missing there or older than
// the installed one (an upgrade brings new pages). The copy is renamed into place, so a reader
// never sees half a page.
void refreshCopy(const fs::path& source, const fs::path& target) {
  std::error_code error;
  const auto installed = fs::last_write_time(source, error);
  if (error) fail("Cannot read", source, error.value());
  const auto copied = fs::last_write_time(target, error);
  if (!error && copied >= installed) return;
  const fs::path partial =
      target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()));
  if (!fs::copy_file(source, partial, fs::copy_options::overwrite_existing, error))
    fail("Cannot copy " + source.string() + " to", partial, error.value());
  fs::last_write_time(partial, installed, error);
  if (::rename(partial.c_str(), target.c_str()) != 0) {
    const int renameError = errno;
    fs::remove(partial, error);
    fail("Cannot make the file", target, renameError);
  }
}

// The help pages of the install (docs/<profile>/...) into the user's "docs" folder.
void copyHelpPages(const fs::path& installedDocs, const fs::path& docs) {
  std::error_code error;
  if (!fs::is_directory(installedDocs, error)) return;
  fs::recursive_directory_iterator files(installedDocs, error);
  if (error) fail("Cannot read the folder", installedDocs, error.value());
  for (const fs::directory_entry& file : files) {
    const fs::path target = docs / file.path().lexically_relative(installedDocs);
    if (file.is_directory(error))
      makeFolder(target);
    else if (file.is_regular_file(error))
      refreshCopy(file.path(), target);
  }
}

}  // namespace

FolderEnvironment FolderEnvironment::ofProcess() {
  return {environmentValue("TAVLO_HOME"), environmentValue("XDG_DATA_HOME"),
          environmentValue("HOME")};
}

fs::path installedDataFolder(const fs::path& executableFolder) {
  const fs::path data = (executableFolder / TAVLO_DATADIR_FROM_BINDIR).lexically_normal();
  std::error_code error;
  return fs::is_regular_file(data / kFreshDatabase, error) ? data : fs::path();
}

fs::path installedHelperFolder(const fs::path& executableFolder) {
  return (executableFolder / TAVLO_LIBEXECDIR_FROM_BINDIR).lexically_normal();
}

ProgramFolderChoice chooseProgramFolder(const fs::path& executableFolder,
                                        const FolderEnvironment& environment) {
  if (!environment.tavloHome.empty())
    return {fs::absolute(environment.tavloHome).lexically_normal(), {}};
  const fs::path data = installedDataFolder(executableFolder);
  if (data.empty()) return {executableFolder, {}};
  // A relative XDG_DATA_HOME is not valid and counts as unset.
  fs::path dataHome;
  if (fs::path(environment.xdgDataHome).is_absolute()) {
    dataHome = environment.xdgDataHome;
  } else if (fs::path(environment.home).is_absolute()) {
    dataHome = fs::path(environment.home) / ".local/share";
  } else {
    throw std::runtime_error(
        "Neither HOME nor XDG_DATA_HOME names a folder to keep the program's data in; set one "
        "of them, or TAVLO_HOME");
  }
  return {(dataHome / "tavlo").lexically_normal(), data};
}

void prepareProgramFolder(const ProgramFolderChoice& choice) {
  if (choice.installedData.empty()) return;
  makeFolders(choice.folder);
  for (const char* subfolder : kSubfolders)
    makeFolder(choice.folder / subfolder);
  std::error_code error;
  fs::directory_iterator files(choice.installedData, error);
  if (error) fail("Cannot read the folder", choice.installedData, error.value());
  for (const fs::directory_entry& file : files) {
    if (!file.is_regular_file(error)) continue;
    copyUnlessPresent(file.path(), choice.folder / "data" / file.path().filename());
  }
  copyHelpPages(choice.installedData / "docs", choice.folder / "docs");
  // The New Program wizard's templates, in a folder of their own below data.
  const fs::path wizards = choice.installedData / "wizards";
  if (!fs::is_directory(wizards, error)) return;
  makeFolder(choice.folder / "data" / "wizards");
  fs::directory_iterator templates(wizards, error);
  if (error) fail("Cannot read the folder", wizards, error.value());
  for (const fs::directory_entry& file : templates) {
    if (!file.is_regular_file(error)) continue;
    copyUnlessPresent(file.path(), choice.folder / "data" / "wizards" / file.path().filename());
  }
}

}  // namespace tavlo::shell
