// The library's folders below the program folder, and the default program folder.
#include "library/foundation/library_folders.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

namespace korrin {

// Composes the library's folder paths from a program folder, and finds a default for that folder
// from the environment, the loaded binary or the working directory. below() only joins strings and
// creates nothing on disk.
LibraryFolders LibraryFolders::below(const std::string& programFolder) {
  LibraryFolders folders;
  folders.program = programFolder;
  folders.utils = programFolder + "/utils";
  folders.data = programFolder + "/data";
  folders.images = programFolder + "/images";
  folders.programs = programFolder + "/programs";
  folders.logs = programFolder + "/logs";
  folders.docs = programFolder + "/docs";
  return folders;
}

std::string defaultProgramFolder() {
  // An empty TAVLO_HOME counts as unset.
  if (const char* home = std::getenv("TAVLO_HOME"); home && *home) return home;
  Dl_info info{};
  // dladdr() names the binary containing this function; that name can be relative, hence
  // absolute() before taking its folder.
  if (::dladdr(reinterpret_cast<void*>(&defaultProgramFolder), &info) && info.dli_fname)
    return std::filesystem::absolute(info.dli_fname).parent_path().string();
  return std::filesystem::current_path().string();
}

}  // namespace korrin
