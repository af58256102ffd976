// The library's folders: the program folder and the folders below it, and where the program
// folder is when no option names one.
#pragma once

#include <string>

namespace korrin {

struct LibraryFolders {
  std::string program;
  std::string utils;
  std::string data;
  std::string images;
  std::string programs;
  std::string logs;
  std::string docs;

  static LibraryFolders below(const std::string& programFolder);
};

// The program folder when no option names one: TAVLO_HOME, else the library file's folder.
std::string defaultProgramFolder();

}  // namespace korrin
