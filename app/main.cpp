// tavlo: the main program. Answers its options (app/program/command_line.h), starts the Qt
// application with the program's UI services, the motion library in the program folder
// (app/shell/program_folder.h: TAVLO_HOME, the build tree, or the user's data folder of an
// installed program, made at its first start) and the EBC I/O control's registration, runs the
// program and ends the library after its last window.
#include <QApplication>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/program/command_line.h"
#include "app/program/main_program.h"
#include "app/program/program_classes.h"
#include "app/shell/program_folder.h"
#include "app/shell/program_ui_services.h"
#include "ebcio/ebc_comm.h"
#include "library/context/library.h"
#include "platform/automation_error.h"
#include "platform/descriptor_limit.h"
#ifdef TAVLO_TEST_SEAMS
#include "library/login/rights_settings_seam.h"
#endif

namespace {

// The program folder, made with the installed runtime data at an installed program's first start.
// It is also handed on as TAVLO_HOME, so that the libraries loaded by name (the simulated HEI
// library) and the tools the program starts find the same folder. Empty when it cannot be made.
std::string programFolder() {
  try {
    const tavlo::shell::ProgramFolderChoice choice =
        tavlo::shell::chooseProgramFolder(QCoreApplication::applicationDirPath().toStdString(),
                                          tavlo::shell::FolderEnvironment::ofProcess());
    tavlo::shell::prepareProgramFolder(choice);
    const std::string folder = choice.folder.string();
    ::setenv("TAVLO_HOME", folder.c_str(), 1);
    return folder;
  } catch (const std::exception& e) {
    std::cerr << "tavlo: " << e.what() << "\n";
    return {};
  }
}

// The arguments after the program's name.
std::vector<std::string> argumentsOf(int argc, char** argv) {
  return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef TAVLO_TEST_SEAMS
  // The copy built for the tests (tavlo_for_tests; the program users run has no such hook): the
  // tests of batch starts name a settings file that grants rights of their own. It must pass the
  // system's checks all the same (root owns it and every folder above it, no one else may write
  // them), so no user can grant themselves a right with it.
  std::optional<korrin::testing::ScopedRightsSettings> testRights;
  if (const char* file = std::getenv("TAVLO_TEST_RIGHTS_FILE"); file && *file)
    testRights.emplace(file, tavlo::TrustRule{});
#endif
  // --help and --version need no window system: they are answered before Qt starts.
  switch (tavlo::program::requestedOption(argumentsOf(argc, argv))) {
    case tavlo::program::CommandLineOption::Help:
      std::cout << tavlo::program::usageText();
      return tavlo::shell::kExitSuccess;
    case tavlo::program::CommandLineOption::Version:
      std::cout << tavlo::program::versionLine();
      return tavlo::shell::kExitSuccess;
    case tavlo::program::CommandLineOption::None:
      break;
  }
  // Clients of the operator panel's server and the program's files share the descriptors.
  tavlo::raiseDescriptorLimit();
  // Qt takes its own options out of the command line here.
  QApplication app(argc, argv);
  // What begins with "-" now is no option; before the program folder, the library or the log.
  if (const std::optional<std::string> unknown =
          tavlo::program::unknownOption(argumentsOf(argc, argv))) {
    std::cerr << tavlo::program::unknownOptionText(*unknown);
    return tavlo::shell::kExitUnknownOption;
  }
  // Qt has set the C library's locale from the environment; the C library and the libraries we
  // use keep "." in the numbers they write and read all the same. Windows show numbers in the
  // user's locale through QLocale, which this does not touch.
  std::setlocale(LC_NUMERIC, "C");
  // The main window's unload ends the program, not the last window that closes.
  QApplication::setQuitOnLastWindowClosed(false);
  tavlo::setUiServices(tavlo::shell::makeProgramUiServices());
  vrel::registerEBCComm();
  tavlo::program::registerProgramClasses();

  tavlo::program::ProgramOptions options;
  options.applicationFolder = programFolder();
  if (options.applicationFolder.empty()) return tavlo::shell::kExitFailure;
  options.arguments = argumentsOf(argc, argv);

  korrin::LibraryOptions libraryOptions;
  libraryOptions.programFolder = options.applicationFolder;
  // A batch run has no one to answer a box: its log failures go to standard error.
  libraryOptions.log.unattended = !tavlo::program::commandLineWords(options.arguments).empty();
  try {
    korrin::Library::start(libraryOptions);
  } catch (const tavlo::AutomationError& e) {
    std::cerr << "tavlo: the motion library cannot start in " << options.applicationFolder << ": "
              << e.description() << "\n";
    return tavlo::shell::kExitFailure;
  } catch (const std::exception& e) {
    std::cerr << "tavlo: the motion library cannot start in " << options.applicationFolder << ": "
              << e.what() << "\n";
    return tavlo::shell::kExitFailure;
  }

  if (const std::string& failure = korrin::Library::current().log()->openFailure();
      libraryOptions.log.unattended && !failure.empty()) {
    std::cerr << "tavlo: " << failure << "; the batch run ends\n";
    korrin::Library::shutdown();
    return tavlo::shell::kExitFailure;
  }

  const int status = tavlo::program::runProgram(options);
  korrin::Library::shutdown();
  tavlo::setUiServices(nullptr);
  return status;
}
