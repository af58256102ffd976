// The German locale, compiled with localedef on first use into a folder beside the test programs.
#include "testsupport/comma_locale.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "testsupport/temp_folder.h"

namespace tavlo::testing {
namespace {

namespace fs = std::filesystem;

bool compiled(const fs::path& folder) {
  std::error_code ignored;
  return fs::exists(folder / kCommaLocaleName / "LC_NUMERIC", ignored);
}

void compileInto(const fs::path& folder) {
  const std::string command =
      "localedef -i de_DE -f UTF-8 '" + (folder / kCommaLocaleName).string() + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !compiled(folder))
    throw std::runtime_error("localedef could not compile de_DE (package locales missing?)");
}

// Compiling takes seconds, so the first test process compiles into a folder of its own and moves
// it into place beside the test programs; a process that loses that race uses the winner's folder.
// Where the programs' folder cannot be written, each process compiles into a temporary folder.
std::string sharedLocaleFolder() {
  std::error_code error;
  const fs::path programs = fs::read_symlink("/proc/self/exe", error).parent_path();
  const fs::path shared = programs / "test-locales";
  if (!error && compiled(shared)) return shared.string();
  std::string pattern = (programs / "test-locales-XXXXXX").string();
  if (!error && ::mkdtemp(pattern.data())) {
    try {
      compileInto(pattern);
    } catch (...) {
      fs::remove_all(pattern, error);
      throw;
    }
    fs::permissions(pattern,
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec,
                    error);
    fs::rename(pattern, shared, error);
    if (error) fs::remove_all(pattern, error);
    if (compiled(shared)) return shared.string();
  }
  static TempFolder own;
  if (!compiled(own.path())) compileInto(own.path());
  return own.path().string();
}

}  // namespace

std::string commaLocaleFolder() {
  static const std::string folder = sharedLocaleFolder();
  return folder;
}

ScopedCommaLocale::ScopedCommaLocale() {
  const std::string folder = commaLocaleFolder();
  previous_ = std::setlocale(LC_NUMERIC, nullptr);
  ::setenv("LOCPATH", folder.c_str(), 1);
  const char* set = std::setlocale(LC_NUMERIC, kCommaLocaleName);
  ::unsetenv("LOCPATH");
  if (!set) throw std::runtime_error("the comma locale could not be set");
}

ScopedCommaLocale::~ScopedCommaLocale() {
  std::setlocale(LC_NUMERIC, previous_.c_str());
}

std::unique_ptr<ScopedCommaLocale> commaLocaleIfAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], kCommaLocaleOption) == 0) return std::make_unique<ScopedCommaLocale>();
  return nullptr;
}

}  // namespace tavlo::testing
