#include "library/context/library.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "library/foundation/error.h"
#include "library/foundation/user.h"
#include "library/foundation/utils.h"
#include "library/motion/linear_slides.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::TempLibrary;

TEST(LibraryTest, StartCreatesTheSingletonsInTheProgramFolder) {
  TempLibrary lib;
  Library& library = lib.library();
  EXPECT_EQ(library.folders().program, lib.folder().path().string());
  EXPECT_EQ(library.folders().logs, lib.file("logs"));
  EXPECT_EQ(library.folders().programs, lib.file("programs"));
  EXPECT_EQ(library.folders().data, lib.file("data"));
  ASSERT_TRUE(library.utils() && library.user() && library.log() && library.error() &&
              library.linearSlides());
  EXPECT_EQ(library.log()->filePath(), lib.file("logs/logs.txt"));
  EXPECT_EQ(library.linearSlides()->motors()->count(), 0);
  EXPECT_FALSE(library.flags().simulation);
  // The first line of a fresh file is the start line; nothing of the database yet.
  const std::string text = lib.logText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find(std::string(46, '=') + "\r\n"), std::string::npos);
}

TEST(LibraryTest, EachStartIsFreshAndLogsGoThroughTheRunningLibrary) {
  TempLibrary first;
  first.library().user()->setUserRole(UserRoles::DEVELOPER);
  logMessage(LogLevel::info, "to the first library");
  EXPECT_TRUE(doLogMessage(LogLevel::DEVELOPER));
  first.restart();
  EXPECT_EQ(first.library().user()->userRole(), UserRoles::NOTSET) << "a new session";
  EXPECT_FALSE(doLogMessage(LogLevel::DEVELOPER));
  // Both starts wrote to the same file, each with its start line.
  const std::string text = first.logText();
  EXPECT_NE(text.find("] to the first library\r\n"), std::string::npos);
  size_t starts = 0;
  for (size_t at = text.find(std::string(46, '=')); at != std::string::npos;
       at = text.find(std::string(46, '='), at + 46))
    ++starts;
  EXPECT_EQ(starts, 2u);
}

TEST(LibraryTest, ShutdownEndsTheSlidesBeforeTheLog) {
  TempLibrary lib;
  lib.library().user()->setUserRole(UserRoles::DEBUGONLY);
  Library::shutdown();
  EXPECT_EQ(Library::running(), nullptr);
  const std::string text = lib.logText();
  const size_t slides = text.find("] Terminating korrin.LinearSlides\r\n");
  const size_t last = text.find("] Last Log Message before log terminates.\r\n");
  ASSERT_NE(slides, std::string::npos) << text;
  ASSERT_NE(last, std::string::npos) << text;
  EXPECT_LT(slides, last);
  // Logging without a running library is dropped, not an error, and starts nothing.
  logMessage(LogLevel::Error, "nobody listens");
  EXPECT_EQ(Library::running(), nullptr);
}

TEST(LibraryTest, OutsideARunningLibraryItIsReachedWithAClearErrorAndNoneStarts) {
  { TempLibrary lib; }
  ASSERT_EQ(Library::running(), nullptr);
  try {
    Library::current();
    ADD_FAILURE() << "no error";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("No motion library is running"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Library::running(), nullptr);
  // A late call that needs the library, such as the slides' database bootstrap, fails alike.
  LinearSlides slides;
  EXPECT_THROW(slides.databaseRelatedInit("data.mdb"), std::logic_error);
  EXPECT_EQ(Library::running(), nullptr);
}

}  // namespace
}  // namespace korrin
