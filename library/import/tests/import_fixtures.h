// Where the tests of the point import and the spreadsheet reader find their committed fixtures
// (written by fixtures/make_import_fixtures.py with third-party writers).
#pragma once

#include <string>

#include "testsupport/source_paths.h"

namespace tavlo::testing {

inline std::string importFixture(const std::string& name) {
  return std::string(TAVLO_SOURCE_DIR) + "/library/import/tests/fixtures/import/" + name;
}

}  // namespace tavlo::testing
