// A fresh motion library in a temporary program folder for the life of a test: its own
// settings folders (the operator panel's slave set to 127.0.0.1 and a port the system chooses),
// headless UI services that record every dialog, and the library started in the folder (and
// shut down again at the end).
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "library/context/library.h"
#include "library/script/hmi_slave.h"
#include "platform/headless_ui_services.h"
#include "platform/settings_store.h"
#include "testsupport/temp_folder.h"

namespace tavlo::testing {

class TempLibrary {
 public:
  // Starts the library at once, unless startNow is false (then call restart()).
  explicit TempLibrary(korrin::LibraryOptions options = {}, bool startNow = true)
      : ui_(std::make_shared<HeadlessUiServices>()), options_(std::move(options)) {
    setUiServices(ui_);
    // The operator panel's slave listens on loopback, on a port the system chooses.
    SettingsKey panel = SettingsStore::create(korrin::kHmiSettingsKey, SettingsScope::User);
    panel.setNumber("Port", 0);
    panel.setText("ListenAddress", "127.0.0.1");
    panel.sync();
    if (startNow) restart();
  }
  ~TempLibrary() {
    korrin::Library::shutdown();
    setUiServices(nullptr);
  }
  TempLibrary(const TempLibrary&) = delete;
  TempLibrary& operator=(const TempLibrary&) = delete;

  // Ends the running library and starts a new one in the same program folder, as a new
  // process would.
  korrin::Library& restart() {
    korrin::LibraryOptions options = options_;
    options.programFolder = folder_.path().string();
    return korrin::Library::start(std::move(options));
  }
  korrin::Library& restart(korrin::LibraryOptions options) {
    options_ = std::move(options);
    return restart();
  }

  korrin::Library& library() const { return korrin::Library::current(); }
  const TempFolder& folder() const { return folder_; }
  // The path of a file below the program folder.
  std::string file(const std::string& name) const { return folder_.file(name); }
  HeadlessUiServices& ui() const { return *ui_; }

  // The log file's content (empty when there is none).
  std::string logText() const { return readAll(folder_.file("logs/logs.txt")); }

  static std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  ScopedSettingsFolders settings_;
  TempFolder folder_;
  std::shared_ptr<HeadlessUiServices> ui_;
  korrin::LibraryOptions options_;
};

}  // namespace tavlo::testing
