// Where the library's helper programs lie. Readers of outside files whose parsing library cannot
// be trusted with a crafted file run there (tavlo::runHelperProgram, platform/helper_process.h),
// so that a fault stays in the child.
#pragma once

#include <string>

namespace korrin {

// The path of a helper program beside the library's own file (a build tree), else in the
// install's folder of helper programs (<prefix>/libexec/tavlo).
std::string helperProgramPath(const std::string& name);

}  // namespace korrin
