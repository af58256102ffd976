// Temporary folders and scoped settings folders for tests.
#include "testsupport/temp_folder.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <stdexcept>

namespace tavlo::testing {

// Gives tests a private folder on disk and, built on it, private settings folders selected through
// environment variables. Both undo their work in the destructor: the folder is deleted, the
// variables get their former state back.
TempFolder::TempFolder() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto candidate = base / ("tavlo-test-" + std::to_string(device()));
    // Returns false when the name already exists, so a folder that was there before is not adopted
    // and later deleted.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  // Takes the error instead of an exception, which must not leave a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write(const std::string& name, const std::string& content) const {
  const auto target = path_ / name;
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary);
  out << content;
  return target.string();
}

ScopedSettingsFolders::ScopedSettingsFolders() {
  if (const char* v = std::getenv("XDG_CONFIG_HOME")) {
    // The flag tells a variable set to empty text from one that was not set, which must be unset
    // again.
    hadHome_ = true;
    oldHome_ = v;
  }
  if (const char* v = std::getenv("XDG_CONFIG_DIRS")) {
    hadDirs_ = true;
    oldDirs_ = v;
  }
  std::filesystem::create_directories(userFolder());
  std::filesystem::create_directories(machineFolder());
  setenv("XDG_CONFIG_HOME", userFolder().c_str(), 1);
  setenv("XDG_CONFIG_DIRS", machineFolder().c_str(), 1);
}

ScopedSettingsFolders::~ScopedSettingsFolders() {
  if (hadHome_)
    setenv("XDG_CONFIG_HOME", oldHome_.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  if (hadDirs_)
    setenv("XDG_CONFIG_DIRS", oldDirs_.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace tavlo::testing
