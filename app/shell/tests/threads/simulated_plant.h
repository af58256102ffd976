// A library on two simulated motors and the simulated external module, for programs that call
// the library's Commands from their own threads: the settings file is written in process (no
// child process, so the tests also run under ThreadSanitizer) and the connection opened in quiet
// simulation.
#pragma once

#include <filesystem>
#include <string>

#include "library/context/library.h"
#include "library/motion/linear_slides.h"
#include "library/settings/settings_schema.h"
#include "library/settings/sql_connection.h"
#include "platform/gui_thread_calls.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/temp_library.h"

namespace tavlo::testing {

// Writes the settings file of `lib` (two motors in software, the rows `plantSql` adds: datasets,
// paths, points, external I/O) and opens the simulated chain on it.
inline void openSimulatedPlant(TempLibrary& lib, const std::string& plantSql) {
  std::filesystem::create_directories(lib.file("data"));
  const std::string database = lib.file("data/data.mdb");
  korrin::createSettingsDatabase(database);
  korrin::sql::Connection::open(database)->execute(
      MotorChainFixture::typingSql({1, 1}) + plantSql +
      "UPDATE Config SET keyValue = '2' WHERE keyName = 'softwareMotors';");
  korrin::LinearSlides& slides = *lib.library().linearSlides();
  slides.databaseRelatedInit("data.mdb");
  slides.setIsSimulation(true);
  slides.setIsSimulationMute(true);
  slides.openConnection(9600, "COM1");
  openGuiThreadCalls();
}

}  // namespace tavlo::testing
