// Helper programs found beside the library or in the install's folder of helper programs; their
// memory limit from the settings.
#include "library/import/helper_process.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>

#include "library/foundation/file_size_limits.h"
#include "platform/settings_store.h"

namespace korrin {

std::string helperProgramPath(const std::string& name) {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void*>(&helperProgramPath), &info) == 0 || !info.dli_fname) {
    return name;
  }
  std::error_code error;
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
  const std::filesystem::path folder =
      (error ? std::filesystem::path(info.dli_fname) : library).parent_path();
  // In a build tree the helpers sit beside the library; an installed library finds them in the
  // install's folder of helper programs.
  const std::filesystem::path beside = folder / name;
  const std::filesystem::path installed =
      (folder / TAVLO_LIBEXECDIR_FROM_LIBDIR / name).lexically_normal();
  if (!std::filesystem::exists(beside, error) && std::filesystem::exists(installed, error))
    return installed.string();
  return beside.string();
}

uint64_t helperProcessMemoryLimit() {
  if (const auto key = tavlo::SettingsStore::openUserThenMachine(kFileSettingsKey)) {
    // Values below 1 keep the default: no setting switches the limit off.
    if (const auto mebibytes = key->number("HelperProcessMiB"); mebibytes && *mebibytes >= 1)
      return std::max(static_cast<uint64_t>(*mebibytes) << 20, kLeastHelperProcessMemory);
  }
  return kDefaultHelperProcessMemory;
}

}  // namespace korrin
