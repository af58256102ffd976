// A tiny program that installs recording UI services, starts the motion library where its log
// file cannot be made, and checks that the message box the library raises reaches those
// services: the program and korrin share one platform library, so one set of installed services.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "library/context/library.h"
#include "platform/headless_ui_services.h"

int main() {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "tavlo-message-box-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    return 2;
  }
  const fs::path folder = pattern;
  ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  // A file where the logs folder belongs: the log cannot be made and says so in a message box.
  std::ofstream(folder / "logs") << "not a folder\n";

  auto ui = std::make_shared<tavlo::HeadlessUiServices>();
  tavlo::setUiServices(ui);
  korrin::LibraryOptions options;
  options.programFolder = folder.string();
  korrin::Library::start(options);
  korrin::Library::shutdown();
  tavlo::setUiServices(nullptr);
  fs::remove_all(folder);

  for (const tavlo::HeadlessUiServices::Call& call : ui->calls()) {
    if (call.kind == "messageBox" && call.text.starts_with("Error creating log file")) {
      std::puts("The library's message box reached the installed UI services.");
      return 0;
    }
  }
  std::fprintf(stderr,
               "The library's message box did not reach the installed UI services (%zu calls "
               "recorded there).\n",
               ui->calls().size());
  return 1;
}
