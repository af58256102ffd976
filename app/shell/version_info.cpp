// The version information, from the definitions the build passes to this file alone.
#include "app/shell/version_info.h"

namespace tavlo::shell {

const ProgramVersion& programVersion() {
  static const ProgramVersion version{TAVLO_PRODUCT_NAME, TAVLO_PROGRAM_VERSION_MAJOR,
                                      TAVLO_PROGRAM_VERSION_MINOR, TAVLO_PROGRAM_VERSION_REVISION};
  return version;
}

std::string productNameAndVersion() {
  const ProgramVersion& v = programVersion();
  return std::string(v.productName) + " v" + std::to_string(v.major) + "." +
         std::to_string(v.minor) + "." + std::to_string(v.revision);
}

}  // namespace tavlo::shell
