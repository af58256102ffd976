// A temporary folder that is removed with everything in it when the object goes away.
#pragma once

#include <filesystem>
#include <string>

namespace tavlo::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of a file or folder inside, as text.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes a file inside (creating its folders) and returns its path.
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

// Points XDG_CONFIG_HOME and XDG_CONFIG_DIRS at folders of its own for its lifetime, so settings
// tests never touch the real per-user or machine-wide settings.
class ScopedSettingsFolders {
 public:
  ScopedSettingsFolders();
  ~ScopedSettingsFolders();
  std::string userFolder() const { return temp_.file("user"); }
  std::string machineFolder() const { return temp_.file("machine"); }

 private:
  TempFolder temp_;
  std::string oldHome_;
  std::string oldDirs_;
  bool hadHome_ = false;
  bool hadDirs_ = false;
};

}  // namespace tavlo::testing
