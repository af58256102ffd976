// The German numeric locale, compiled with localedef into a temporary folder on first use.
#include "testsupport/comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "testsupport/temp_folder.h"

namespace tavlo::testing {
namespace {

constexpr const char* kLocaleName = "de_DE.UTF-8";

// The folder of compiled locales, made once and kept until the process ends.
const std::string& localeFolder() {
  static TempFolder folder;
  static std::once_flag compiled;
  std::call_once(compiled, [] {
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + folder.file(kLocaleName) + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
      throw std::runtime_error("localedef could not compile de_DE (package locales missing?)");
  });
  static const std::string path = folder.path().string();
  return path;
}

}  // namespace

ScopedCommaLocale::ScopedCommaLocale() {
  const std::string& folder = localeFolder();
  previous_ = std::setlocale(LC_NUMERIC, nullptr);
  ::setenv("LOCPATH", folder.c_str(), 1);
  const char* set = std::setlocale(LC_NUMERIC, kLocaleName);
  ::unsetenv("LOCPATH");
  if (!set) throw std::runtime_error("the comma locale could not be set");
}

ScopedCommaLocale::~ScopedCommaLocale() {
  std::setlocale(LC_NUMERIC, previous_.c_str());
}

}  // namespace tavlo::testing
