// A test's numbers under a locale whose decimal point is a comma, as the program runs when Qt
// takes a German user's locale: the C library's numeric category is German for the object's
// lifetime. The locale is compiled with localedef (the system need not have it generated) once,
// into a folder beside the test programs that later test processes share.
#pragma once

#include <memory>
#include <string>

namespace tavlo::testing {

// The name of the comma locale, found in commaLocaleFolder() through LOCPATH.
inline constexpr const char* kCommaLocaleName = "de_DE.UTF-8";

// The folder that holds the compiled comma locale (compiled on first use); a child process started
// with LOCPATH set to it and LC_ALL=kCommaLocaleName runs under that locale. Throws
// std::runtime_error when the locale cannot be compiled (package locales missing).
std::string commaLocaleFolder();

class ScopedCommaLocale {
 public:
  // Throws std::runtime_error when the locale cannot be made or set.
  ScopedCommaLocale();
  ~ScopedCommaLocale();
  ScopedCommaLocale(const ScopedCommaLocale&) = delete;
  ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

 private:
  std::string previous_;
};

// The option of a test program that runs all its tests under the comma locale; ctest runs the
// number-handling tests a second time with it (tavlo_comma_locale_tests in TavloHelpers.cmake).
inline constexpr const char* kCommaLocaleOption = "--comma-locale";

// The comma locale for the whole run when the program's arguments hold kCommaLocaleOption (the
// test framework leaves an option it does not know alone), else nullptr. The test mains call it
// after making the application, which sets the C library's locale from the environment.
std::unique_ptr<ScopedCommaLocale> commaLocaleIfAsked(int argc, char** argv);

}  // namespace tavlo::testing
