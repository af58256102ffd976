// A program that starts the motion library with a settings database loaded and returns from main
// without shutting it down, as an owner that forgets to would. Nothing of the library may log or
// reach Qt after main has returned (Qt's own data may be gone by then): its test expects the status
// 0 and the log to end with the line written before the return. With the word "application" the
// library runs inside a QCoreApplication, as in the programs; without, as in the benchmarks.
#include <QCoreApplication>
#include <cstring>
#include <optional>

#include "library/context/library.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/motion/linear_slides.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::optional<QCoreApplication> application;
  if (argc > 2 && std::strcmp(argv[2], "application") == 0) application.emplace(argc, argv);
  korrin::LibraryOptions options;
  options.programFolder = argv[1];
  korrin::Library& library = korrin::Library::start(options);
  library.linearSlides()->databaseRelatedInit("data.mdb");
  korrin::logMessage(korrin::LogLevel::info, "The program returns from main.");
  return 0;
}
