// A test's numbers under a locale whose decimal point is a comma, as the program runs when Qt
// takes a German user's locale: the C library's numeric category is German for the object's
// lifetime. The locale is compiled once per test process into a folder of its own (the system
// need not have it generated).
#pragma once

#include <string>

namespace tavlo::testing {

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

}  // namespace tavlo::testing
