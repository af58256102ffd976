// The main program's version information: product name and version, fixed in one place of the
// build (app/CMakeLists.txt) and read by the splash window, the login caption, the main window
// and the Application's start line.
#pragma once

#include <string>
#include <string_view>

namespace tavlo::shell {

struct ProgramVersion {
  std::string_view productName;
  int major = 0;
  int minor = 0;
  int revision = 0;
};

const ProgramVersion& programVersion();

// The product name, " v" and the three numbers: "Tavlo Operating Software v1.9.1".
std::string productNameAndVersion();

}  // namespace tavlo::shell
