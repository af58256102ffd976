// Builds the fresh settings database that ships beside the executables: the ten tables of
// schema version 12 with the slide catalogue, the motor rows and the global dataset.
#include <cstdio>
#include <exception>

#include "library/settings/settings_schema.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <new settings database file>\n", argv[0]);
    return 2;
  }
  try {
    korrin::createSettingsDatabase(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
