// The choice of the HEI library and its one log line.
#include "ebcio/hei_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include "ebcio/simulated/simulated_hei.h"
#include "library/foundation/library_links.h"
#include "platform/automation_error.h"
#include "platform/settings_store.h"

namespace vrel {
namespace {

// Picks one HEI library and hands it back loaded. The machine-wide setting is read first, and a
// name found there is the sole candidate. With no key, no value or an empty value, the library
// beside this one is loaded instead, and the log tells which devices it will serve. Failures leave
// as AutomationError after an Error line in the log.
std::string configuredLibrary() {
  auto key = tavlo::SettingsStore::open(kHeiSettingsKey, tavlo::SettingsScope::Machine);
  if (!key) return {};
  return key->text("Library").value_or("");
}

// The setting an administrator gives the library file in, as the log names it.
std::string configuredLibraryName() {
  return tavlo::SettingsStore::describeForPeople(kHeiSettingsKey, "Library",
                                                 tavlo::SettingsScope::Machine);
}

// What the simulated library says about its network ("device file X: 1 device").
std::string networkDescription(const HeiLibrary& library) {
  auto describe =
      reinterpret_cast<decltype(&SimHEI_DescribeNetwork)>(library.symbol("SimHEI_DescribeNetwork"));
  if (!describe) return "an unknown device file";
  // The first call, without a buffer, only measures: it returns the length without the closing
  // null, so 20 characters need 21 bytes.
  std::vector<char> text(static_cast<size_t>(describe(nullptr, 0)) + 1);
  describe(text.data(), static_cast<int32_t>(text.size()));
  return text.data();
}

}  // namespace

std::string simulatedHeiLibraryFile() {
  // Looks up the file that contains this very function. If that fails, the folder stays empty and
  // the bare file name is returned.
  Dl_info info{};
  std::filesystem::path folder;
  if (::dladdr(reinterpret_cast<void*>(&simulatedHeiLibraryFile), &info) && info.dli_fname)
    folder = std::filesystem::absolute(info.dli_fname).parent_path();
  return (folder / "libSimulatedHEI.so").string();
}

std::unique_ptr<HeiLibrary> loadHeiLibrary() {
  const std::string configured = configuredLibrary();
  if (!configured.empty()) {
    try {
      return HeiLibrary::load(configured);
    } catch (const tavlo::AutomationError& e) {
      korrin::logMessage(korrin::LogLevel::Error, e.description());
      throw;
    }
  }

  const std::string simulated = simulatedHeiLibraryFile();
  std::unique_ptr<HeiLibrary> library;
  try {
    library = HeiLibrary::load(simulated);
  } catch (const tavlo::AutomationError& e) {
    const std::string message =
        "No HEI library is configured (" + configuredLibraryName() + "), and " + e.description();
    // Number and source are kept, so a caller can still tell 48 from 453.
    korrin::logMessage(korrin::LogLevel::Error, message);
    throw tavlo::AutomationError(e.number(), message, e.source());
  }
  korrin::logMessage(korrin::LogLevel::WARNING,
                     "No HEI library is configured (" + configuredLibraryName() +
                         "): the EBC control uses the simulated HEI library " + simulated +
                         " with the " + networkDescription(*library) + ".");
  return library;
}

}  // namespace vrel
