// tavlo: the main program. Answers its options (app/program/command_line.h), refuses unknown ones
// and ends a start without a window system before Qt needs a display (app/program/window_system.h),
// starts the Qt application with the program's UI services, the motion library in the program
// folder (app/shell/program_folder.h: TAVLO_HOME, the build tree, or the user's data folder of an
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
#include "app/program/window_system.h"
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

// Qt has set the C library's locale from the environment; the C library and the libraries we
// use keep "." in the numbers they write and read all the same. Windows show numbers in the
// user's locale through QLocale, which this does not touch.
void keepNumbersInTheCLocale() {
  std::setlocale(LC_NUMERIC, "C");
}

// Starts the motion library in the program folder; false, with the reason on standard error,
// when it does not start, or when a batch run (unattended) cannot open its log.
bool startLibrary(const std::string& folder, bool unattended) {
  korrin::LibraryOptions libraryOptions;
  libraryOptions.programFolder = folder;
  // A batch run has no one to answer a box: its log failures go to standard error.
  libraryOptions.log.unattended = unattended;
  try {
    korrin::Library::start(libraryOptions);
  } catch (const tavlo::AutomationError& e) {
    std::cerr << "tavlo: the motion library cannot start in " << folder << ": " << e.description()
              << "\n";
    return false;
  } catch (const std::exception& e) {
    std::cerr << "tavlo: the motion library cannot start in " << folder << ": " << e.what() << "\n";
    return false;
  }
  if (const std::string& failure = korrin::Library::current().log()->openFailure();
      unattended && !failure.empty()) {
    std::cerr << "tavlo: " << failure << "; the batch run ends\n";
    korrin::Library::shutdown();
    return false;
  }
  return true;
}

// A start without a window system ends here, before Qt would end it inside its own start: one
// line on standard error says so and how to start without a display. A batch start (command-line
// words) also logs its failure in the program folder, as every failed batch start does, so that
// the script or service that started it finds the reason there; a core application, which needs
// no display, finds the folder beside the executable.
int endWithoutWindowSystem(int& argc, char** argv, bool batch) {
  const std::string reason = tavlo::program::noDisplayReason();
  std::cerr << "tavlo: " << reason << "\n";
  if (!batch) return tavlo::shell::kExitFailure;
  QCoreApplication app(argc, argv);
  keepNumbersInTheCLocale();
  const std::string folder = programFolder();
  if (folder.empty() || !startLibrary(folder, true)) return tavlo::shell::kExitFailure;
  korrin::Library::current().log()->write(korrin::LogLevel::Error,
                                          "Error starting the application -> " + reason);
  korrin::Library::shutdown();
  return tavlo::shell::kExitFailure;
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
  const std::vector<std::string> arguments = argumentsOf(argc, argv);
  switch (tavlo::program::requestedOption(arguments)) {
    case tavlo::program::CommandLineOption::Help:
      std::cout << tavlo::program::usageText();
      return tavlo::shell::kExitSuccess;
    case tavlo::program::CommandLineOption::Version:
      std::cout << tavlo::program::versionLine();
      return tavlo::shell::kExitSuccess;
    case tavlo::program::CommandLineOption::None:
      break;
  }
  // Without Qt's own options, what begins with "-" is no option: it is refused before Qt starts,
  // so also where there is no display, and before the program folder, the library or the log.
  const tavlo::program::QtOptionSplit split = tavlo::program::splitQtOptions(arguments);
  if (const std::optional<std::string> unknown = tavlo::program::unknownOption(split.arguments)) {
    std::cerr << tavlo::program::unknownOptionText(*unknown);
    return tavlo::shell::kExitUnknownOption;
  }
  if (!tavlo::program::windowSystemNamed(tavlo::program::DisplayEnvironment::ofProcess(),
                                         split.platformChosen))
    return endWithoutWindowSystem(argc, argv,
                                  !tavlo::program::commandLineWords(split.arguments).empty());
  // Clients of the operator panel's server and the program's files share the descriptors.
  tavlo::raiseDescriptorLimit();
  // Qt takes its own options out of the command line here.
  QApplication app(argc, argv);
  // Qt's list of its options and the one above may differ (an X11 option on another platform,
  // another Qt): what begins with "-" once Qt has taken its own is refused all the same.
  if (const std::optional<std::string> unknown =
          tavlo::program::unknownOption(argumentsOf(argc, argv))) {
    std::cerr << tavlo::program::unknownOptionText(*unknown);
    return tavlo::shell::kExitUnknownOption;
  }
  keepNumbersInTheCLocale();
  // The main window's unload ends the program, not the last window that closes.
  QApplication::setQuitOnLastWindowClosed(false);
  tavlo::setUiServices(tavlo::shell::makeProgramUiServices());
  vrel::registerEBCComm();
  tavlo::program::registerProgramClasses();

  tavlo::program::ProgramOptions options;
  options.applicationFolder = programFolder();
  if (options.applicationFolder.empty()) return tavlo::shell::kExitFailure;
  options.arguments = argumentsOf(argc, argv);

  if (!startLibrary(options.applicationFolder,
                    !tavlo::program::commandLineWords(options.arguments).empty()))
    return tavlo::shell::kExitFailure;

  const int status = tavlo::program::runProgram(options);
  korrin::Library::shutdown();
  tavlo::setUiServices(nullptr);
  return status;
}
