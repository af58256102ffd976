// Where the library's helper programs lie and how much memory they may take. Readers of outside
// files whose parsing library cannot be trusted with a crafted file run there
// (tavlo::runHelperProgram, platform/helper_process.h), so that a fault stays in the child.
#pragma once

#include <cstdint>
#include <string>

namespace korrin {

// The path of a helper program beside the library's own file (a build tree), else in the
// install's folder of helper programs (<prefix>/libexec/tavlo).
std::string helperProgramPath(const std::string& name);

inline constexpr uint64_t kDefaultHelperProcessMemory = uint64_t{1} << 30;
// The sheet reader takes some 60 MiB of address space before it reads a byte.
inline constexpr uint64_t kLeastHelperProcessMemory = uint64_t{128} << 20;

// The address space that a helper program may take, in bytes: the setting "HelperProcessMiB" of
// the key kFileSettingsKey (file_size_limits.h; per user, else machine-wide), read at every start;
// 1024 MiB unless set to a whole number of at least 1, and never less than 128 MiB.
uint64_t helperProcessMemoryLimit();

}  // namespace korrin
