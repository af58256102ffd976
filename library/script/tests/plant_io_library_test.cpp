// The plant I/O in the running library: the database bootstrap creates the camera, the serial
// port and the load cell in their slots with their lines, the operator panel's host starts the
// Modbus slave and initialises Hmi, the Server hands them out, the panel's values survive a
// restart, and a slave that cannot start leaves the rest of the library working.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "library/context/library.h"
#include "library/context/server.h"
#include "library/foundation/error_codes.h"
#include "library/script/external.h"
#include "library/script/hmi.h"
#include "library/script/serial.h"
#include "library/script/tests/log_recorder.h"
#include "library/script/vision.h"
#include "platform/member_table.h"
#include "platform/settings_store.h"
#include "testsupport/error_number.h"
#include "testsupport/modbus_panel.h"
#include "testsupport/motor_chain_fixture.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using tavlo::testing::errorNumber;
using tavlo::testing::ModbusPanel;
using tavlo::testing::sqlite3Cli;
using tavlo::testing::TempLibrary;
using Lines = std::vector<std::string>;

// Looks the slot up again at each call, so after a restart or a second bootstrap it gives the
// panel object current at that moment. The cast gives null when the slot holds nothing or another
// type.
std::shared_ptr<Hmi> libraryHmi() {
  return std::dynamic_pointer_cast<Hmi>(Library::current().object(LibrarySlot::Hmi));
}

// Stores the slave's port in the user's settings. It has to run before the library is loaded,
// because the slave takes its port when the bootstrap starts it.
void setPanelPort(int32_t port) {
  tavlo::SettingsKey key =
      tavlo::SettingsStore::create(kHmiSettingsKey, tavlo::SettingsScope::User);
  key.setNumber("Port", port);
  key.sync();
}

TEST(PlantIOLibraryTest, TheBootstrapCreatesThePlantIOAndStartsThePanel) {
  TempLibrary lib;
  // The recorder has to listen before the settings are loaded, since the load runs the bootstrap
  // that logs the lines compared below.
  testing::LogRecorder log(lib.library());
  tavlo::testing::loadFreshSettings(lib);
  Library& library = lib.library();
  ASSERT_NE(std::dynamic_pointer_cast<Vision>(library.object(LibrarySlot::Vision)), nullptr);
  ASSERT_NE(std::dynamic_pointer_cast<Serial>(library.object(LibrarySlot::Serial)), nullptr);
  ASSERT_NE(std::dynamic_pointer_cast<External>(library.object(LibrarySlot::External)), nullptr);
  ASSERT_NE(libraryHmi(), nullptr);
  EXPECT_EQ(library.server()->vision(), library.object(LibrarySlot::Vision));
  EXPECT_EQ(library.server()->hmi(), library.object(LibrarySlot::Hmi));

  const Lines wanted = {"Initializing Vision subsystem",
                        "Initializing Serial subsystem",
                        "Initializing External subsystem",
                        "Initializing Modbus control",
                        "Loading HMI IO",
                        "Initializing HMI data blocks",
                        "HMI initialization done."};
  // Other lines may come in between, so only the wanted texts are kept, in the order logged and
  // with repeats. Equality then proves both the order and that each came exactly once.
  Lines seen;
  for (const testing::LoggedLine& line : log.lines())
    if (std::find(wanted.begin(), wanted.end(), line.text) != wanted.end())
      seen.push_back(line.text);
  EXPECT_EQ(seen, wanted);
  EXPECT_TRUE(log.has("Initializing Modbus control", LogLevel::DEVELOPER));

  ModbusPanel panel(libraryHmi()->listeningPort());
  ASSERT_TRUE(panel.connected());
  // The panel's addresses run one above the library's numbers: address 4 on the wire is register 3
  // in Hmi.
  ASSERT_TRUE(panel.writeRegister(4, 1234));
  EXPECT_EQ(libraryHmi()->ReadRegister(3), 1234);
}

TEST(PlantIOLibraryTest, APanelsValuesSurviveARestartOfTheLibrary) {
  TempLibrary lib;
  const std::string path = tavlo::testing::loadFreshSettings(lib);
  {
    // The block ends this panel object before the restart, so the later reads go through a new
    // connection.
    ModbusPanel panel(libraryHmi()->listeningPort());
    ASSERT_TRUE(panel.writeRegister(1, 31000));
    ASSERT_TRUE(panel.writeCoil(100, true));
  }
  lib.restart();
  // A row holds the number, the register and the coil. Panel address 1 is stored as number 0 and
  // coil address 100 as number 99, each with 0 for the half that was not written.
  EXPECT_EQ(sqlite3Cli(path, "SELECT * FROM Hmi WHERE ioNumber IN (0, 99);"),
            "0|31000|0\n99|0|1\n");
  // The restarted library needs its own bootstrap on the same file before the slave listens again
  // and serves the stored values.
  lib.library().linearSlides()->databaseRelatedInit("data.mdb");
  ModbusPanel panel(libraryHmi()->listeningPort());
  EXPECT_EQ(panel.readRegisters(1, 1), std::vector<uint16_t>{31000});
  EXPECT_EQ(panel.readCoils(100, 1), std::vector<uint8_t>{1});
}

TEST(PlantIOLibraryTest, ASecondBootstrapStoresThePanelInItsOwnFileAndLeavesTheNewOneOff) {
  TempLibrary lib;
  const std::string first = tavlo::testing::loadFreshSettings(lib);
  const std::string second = lib.file("data/other.mdb");
  createSettingsDatabase(second);
  // The row has the number the panel writes below (address 6 is number 5) but other values, so a
  // store into the wrong file would show.
  sqlite3Cli(second, "INSERT INTO Hmi VALUES (5, 55, 1);");
  {
    ModbusPanel panel(libraryHmi()->listeningPort());
    ASSERT_TRUE(panel.writeRegister(6, 66));
  }
  // The second bootstrap replaces the running panel, and the old one stores its values in the file
  // it was loaded from.
  lib.library().linearSlides()->databaseRelatedInit("other.mdb");
  EXPECT_EQ(sqlite3Cli(first, "SELECT * FROM Hmi WHERE ioNumber = 5;"), "5|66|0\n");
  EXPECT_EQ(sqlite3Cli(second, "SELECT * FROM Hmi;"), "5|55|1\n") << "the new file is untouched";
  // Looked up after the second bootstrap, so this is the replacing object, not the one that served
  // the panel above.
  std::shared_ptr<Hmi> hmi = libraryHmi();
  EXPECT_FALSE(hmi->initialized());
  EXPECT_EQ(errorNumber([&] { hmi->ReadRegister(5); }), ErrorCodes::HMI_ERROR)
      << "the new panel is not initialised";
  lib.restart();
  EXPECT_EQ(sqlite3Cli(second, "SELECT * FROM Hmi;"), "5|55|1\n") << "its end stores nothing";
}

TEST(PlantIOLibraryTest, ASlaveThatCannotStartLeavesTheLibraryAndTheMotorsWorking) {
  // Port 0 lets the system choose a free port. The holder keeps it until the test ends, so the
  // slave's own listen on it must fail.
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  const uint16_t port = holder.serverPort();
  // Both are declared ahead of the fixture because its beforeLoad hook fills them while the
  // fixture is being constructed.
  std::unique_ptr<testing::LogRecorder> log;
  std::string path;
  tavlo::testing::MotorChainFixture fx({.beforeLoad = [&](TempLibrary& lib) {
    setPanelPort(port);
    log = std::make_unique<testing::LogRecorder>(lib.library());
    path = lib.file("data/data.mdb");
  }});
  // Added after the load, so the row exists only in the file. A store at the library's end would
  // change the table, which the two dumps would reveal.
  sqlite3Cli(path, "INSERT INTO Hmi VALUES (1, 11, 1);");
  const std::string before = sqlite3Cli(path, ".dump Hmi");

  const std::string line =
      "Error encountered while initializing controls (HMI Modbus control) -> the Modbus TCP "
      "slave cannot listen on 127.0.0.1 port " +
      std::to_string(port) + ": The bound address is already in use";
  // The failure is reported once with its cause at error level, and the general warning about a
  // missing HMI must not be logged instead.
  EXPECT_TRUE(log->has(line, LogLevel::Error));
  EXPECT_FALSE(
      log->has("Initialization of HMI failed. Ignore if HMI is not present.", LogLevel::WARNING));
  EXPECT_EQ(errorNumber([] { libraryHmi()->WriteBinary(0, 1); }), ErrorCodes::HMI_ERROR);
  // The motors move as ever.
  fx.chain().setTimeScale(1);
  fx.motor(1)->goToPosition(3000, NO_VALUE, NO_VALUE);
  EXPECT_TRUE(fx.motor(1)->WaitForStop(-1, false));
  EXPECT_EQ(fx.motor(1)->position(), 3000);

  // The end of the library stores nothing.
  log.reset();
  // The recorder was dropped first because its connection belongs to the log of the library that
  // ends here.
  fx.lib().restart();
  EXPECT_EQ(sqlite3Cli(path, ".dump Hmi"), before);
}

}  // namespace
}  // namespace korrin
