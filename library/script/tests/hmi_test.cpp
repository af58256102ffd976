// The operator panel with libmodbus as the panel (a client on a thread of its own, unit 1) and
// the slave served by the GUI thread's event loop: script writes and reads at address k + 1 both
// ways, the address table and the argument checks, the start from table Hmi and the storing
// back (also with a failing insert), a slave that cannot start, and the allow-list of panels.
#include "library/script/hmi.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QTcpServer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/context/library.h"
#include "library/foundation/error_codes.h"
#include "library/script/hmi_host.h"
#include "library/script/hmi_slave.h"
#include "library/script/tests/log_recorder.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/member_table.h"
#include "platform/settings_store.h"
#include "testsupport/error_number.h"
#include "testsupport/modbus_panel.h"
#include "testsupport/settings_fixtures.h"
#include "testsupport/sqlite_cli.h"
#include "testsupport/temp_library.h"

namespace korrin {
namespace {

using namespace std::chrono_literals;
using tavlo::testing::ModbusPanel;
using tavlo::testing::sqlite3Cli;
using tavlo::testing::TempLibrary;

// What a refused call reports. The defaulted equality compares number and text together, so a case
// table can state the whole expected failure in one value.
struct Failure {
  int number = 0;
  std::string description;
  friend bool operator==(const Failure&, const Failure&) = default;
};
// GoogleTest prints both sides of a failed comparison through this operator; it has to stand in
// the type's namespace to be found.
std::ostream& operator<<(std::ostream& out, const Failure& f) {
  return out << f.number << " " << f.description;
}

// Both halves come from one run of the action: errorNumber returns the number and fills the
// description through the pointer.
Failure failureOf(const std::function<void()>& action) {
  Failure failure;
  failure.number = tavlo::testing::errorNumber(action, &failure.description);
  return failure;
}

// Takes effect only at the next start of the library's panel, so call it before start() or
// restart(). Port 0 lets the system choose a free port, and an empty list admits every panel. The
// sync writes the values out before the slave's settings are read.
void setPanel(int32_t port, const std::string& allowed = "") {
  tavlo::SettingsKey key =
      tavlo::SettingsStore::create(kHmiSettingsKey, tavlo::SettingsScope::User);
  key.setNumber("Port", port);
  key.setText("AllowedPanels", allowed);
  key.sync();
}

// Null when the slot is empty or holds an object of another type.
std::shared_ptr<Hmi> libraryHmi() {
  return std::dynamic_pointer_cast<Hmi>(Library::current().object(LibrarySlot::Hmi));
}

// Rows 0 to 260 with register 3k + 1 and coil k mod 2.
std::string storedPanel() {
  // One transaction for all 261 inserts; otherwise SQLite would commit each row separately.
  std::string sql = "BEGIN;";
  for (int k = 0; k <= 260; ++k)
    sql += "INSERT INTO Hmi (ioNumber, numberData, binaryData) VALUES (" + std::to_string(k) +
           ", " + std::to_string(3 * k + 1) + ", " + std::to_string(k % 2) + ");";
  return sql + "COMMIT;";
}

// The library's panel: a fresh settings file (with extra SQL) loaded by the bootstrap, whose
// host starts the slave on loopback (on a free port unless the test sets the settings first).
class HmiTest : public ::testing::Test {
 protected:
  HmiTest() : log_(lib_.library()) {}

  // Returns void because ASSERT_NE needs it. A failed assertion leaves only this function, not the
  // test that called it.
  void start(const std::string& sql = {}) {
    path_ = tavlo::testing::loadFreshSettings(lib_, sql);
    hmi_ = libraryHmi();
    ASSERT_NE(hmi_, nullptr);
  }
  // The library ends (the panel stores its values) and starts again on the same file.
  void restart() {
    // The fixture's own reference has to go first, or it would keep the old Hmi alive past the end
    // of its library. It is fetched again once the restarted library has loaded its data.
    hmi_.reset();
    lib_.restart();
    lib_.library().linearSlides()->databaseRelatedInit("data.mdb");
    hmi_ = libraryHmi();
  }
  // Asks the slave for its port, since the system may have chosen it. A failed connection is only
  // an EXPECT, as ASSERT cannot be used in a function that returns a value.
  std::unique_ptr<ModbusPanel> panel() {
    auto p = std::make_unique<ModbusPanel>(hmi_->listeningPort());
    EXPECT_TRUE(p->connected()) << p->lastError();
    return p;
  }
  // Reads the file from outside the library, so it shows what is really stored and not what the
  // images hold. Each row is a line such as 10|4242|1.
  std::string table() const {
    return sqlite3Cli(path_, "SELECT ioNumber, numberData, binaryData FROM Hmi ORDER BY ioNumber;");
  }

  // Must stay the first member: log_ is built from its library, and the reverse order of
  // destruction lets hmi_ and log_ go before the library does.
  TempLibrary lib_;
  testing::LogRecorder log_;
  std::string path_;
  std::shared_ptr<Hmi> hmi_;
};

TEST_F(HmiTest, ScriptValuesReachThePanelAtAddressKPlusOneAndBack) {
  start();
  ASSERT_TRUE(hmi_->initialized());
  auto p = panel();
  hmi_->WriteBinary(0, 1);
  // Reading the neighbours as well shows that entry 0 landed at address 1 and nowhere else.
  EXPECT_EQ(p->readCoils(0, 3), (std::vector<uint8_t>{0, 1, 0}));
  // Panel address 6 is script entry 5.
  ASSERT_TRUE(p->writeCoil(6, true));
  EXPECT_EQ(hmi_->ReadBinary(5), 1);
  EXPECT_EQ(hmi_->coilImage(5), 1);

  struct Case {
    int16_t k;
    int32_t written;
    uint16_t panelSees;
  };
  // Registers are 16 bits wide, so negative values arrive as their two's complement: -1 is seen as
  // 65535 and -32768 as 32768.
  const Case cases[] = {{3, 1234, 1234},    {4, 65535, 65535}, {5, -1, 65535},
                        {6, -32768, 32768}, {7, 0, 0},         {258, 17, 17}};
  for (const Case& c : cases) {
    hmi_->WriteRegister(c.k, c.written);
    // The image keeps the script's signed value while the read below returns the unsigned one:
    // after writing -1 the image holds -1 and ReadRegister gives 65535.
    EXPECT_EQ(hmi_->registerImage(c.k), c.written);
    EXPECT_EQ(p->readRegisters(c.k + 1, 1), std::vector<uint16_t>{c.panelSees}) << c.written;
    EXPECT_EQ(hmi_->ReadRegister(c.k), c.panelSees);
  }
  ASSERT_TRUE(p->writeRegister(9, 777));
  EXPECT_EQ(hmi_->ReadRegister(8), 777);
  // The top value written by the panel must come back as 65535, not as -1.
  ASSERT_TRUE(p->writeRegister(10, 65535));
  EXPECT_EQ(hmi_->ReadRegister(9), 65535);
}

TEST_F(HmiTest, TheAddressTableAndTheArgumentChecks) {
  start();
  auto p = panel();
  // 258 is served at 259, the last address of the blocks.
  hmi_->WriteBinary(258, 1);
  EXPECT_EQ(p->readCoils(259, 1), std::vector<uint8_t>{1});
  EXPECT_EQ(hmi_->ReadBinary(258), 1);

  const int hmi = ErrorCodes::HMI_ERROR;
  const int invalid = ErrorCodes::INVALID_ARGUMENTS;
  const int subscript = tavlo::ErrorNumber::SubscriptOutOfRange;
  // Taken from AutomationError so that the expected text cannot drift from the one the library
  // uses.
  const std::string outOfRange = tavlo::AutomationError(subscript).description();
  struct Case {
    std::string what;
    std::function<void()> call;
    Failure failure;
  };
  // Three kinds of refusal. Entries 259 and 260 exist in the images but lie past the slave's last
  // address, which gives HMI_ERROR; -1 and 261 lie outside the images, which gives a subscript
  // error; a bad value gives INVALID_ARGUMENTS. The value is checked before the index, as the coil
  // value -1 at 261 shows.
  const Case cases[] = {
      {"write coil 259",
       [&] { hmi_->WriteBinary(259, 1); },
       {hmi, "Couldn't write the binary data at address 259"}},
      {"read coil 260",
       [&] { hmi_->ReadBinary(260); },
       {hmi, "Couldn't read the binary data at address 260"}},
      {"write register 260",
       [&] { hmi_->WriteRegister(260, 5); },
       {hmi, "Couldn't write the register data at address 260"}},
      {"read register 259",
       [&] { hmi_->ReadRegister(259); },
       {hmi, "Couldn't read the register data at address 259"}},
      {"write coil 261", [&] { hmi_->WriteBinary(261, 1); }, {subscript, outOfRange}},
      {"read coil -1", [&] { hmi_->ReadBinary(-1); }, {subscript, outOfRange}},
      {"write register 261", [&] { hmi_->WriteRegister(261, 1); }, {subscript, outOfRange}},
      {"read register 261", [&] { hmi_->ReadRegister(261); }, {subscript, outOfRange}},
      {"coil value 2",
       [&] { hmi_->WriteBinary(3, 2); },
       {invalid, "Status value can only be 0 or 1."}},
      {"coil value -1 at 261",
       [&] { hmi_->WriteBinary(261, -1); },
       {invalid, "Status value can only be 0 or 1."}},
      {"register 70000",
       [&] { hmi_->WriteRegister(3, 70000); },
       {invalid, "Register value 70000 is out of range (-32768 to 65535)."}},
      {"register -32769",
       [&] { hmi_->WriteRegister(3, -32769); },
       {invalid, "Register value -32769 is out of range (-32768 to 65535)."}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failureOf(c.call), c.failure) << c.what;
  EXPECT_EQ(hmi_->coilImage(3), 0) << "a refused value leaves the image";
  EXPECT_EQ(hmi_->registerImage(3), 0);
  // WriteBinary(259, 1) sets the image before it turns to the slave, so the entry stays 1 although
  // the call failed.
  EXPECT_EQ(hmi_->coilImage(259), 1) << "the image keeps what the slave refused";
  // Address 0 would belong to entry -1, which the subscript check turns away.
  EXPECT_EQ(p->readCoils(0, 1), std::vector<uint8_t>{0}) << "address 0 is never written";
}

TEST_F(HmiTest, StartsFromTableHmiAndSavesEntriesZeroTo256) {
  start(storedPanel());
  ASSERT_TRUE(log_.has("HMI initialization done.", LogLevel::DEVELOPER));
  EXPECT_TRUE(log_.has("Loading HMI IO", LogLevel::DEVELOPER));
  EXPECT_TRUE(log_.has("Initializing HMI data blocks", LogLevel::DEVELOPER));
  auto p = panel();
  // 260 addresses, 0 to 259, cover entries 0 to 258. Entry 10, for example, is stored as 31 and
  // appears at address 11.
  const auto registers = p->readRegisters(0, 260);
  const auto coils = p->readCoils(0, 260);
  ASSERT_TRUE(registers && coils);
  EXPECT_EQ((*registers)[0], 0) << "address 0 is cleared";
  // Only entries 0 to 256 are handed to the slave at the start. 257 and 258 have addresses too,
  // but read 0 there although their rows hold 772 and 775.
  for (int k = 0; k <= 258; ++k) {
    const uint16_t reg = k <= 256 ? static_cast<uint16_t>(3 * k + 1) : 0;
    const uint8_t coil = k <= 256 ? static_cast<uint8_t>(k % 2) : 0;
    ASSERT_EQ((*registers)[static_cast<size_t>(k + 1)], reg) << k;
    ASSERT_EQ((*coils)[static_cast<size_t>(k + 1)], coil) << k;
  }
  // Entries 257 to 260 are in the images but never written back.
  EXPECT_EQ(hmi_->registerImage(260), 781);

  ASSERT_TRUE(p->writeRegister(11, 4242));
  ASSERT_TRUE(p->writeCoil(11, true));
  // No script read comes between the panel's writes and this call, so the save itself has to fetch
  // the current values from the slave.
  hmi_->SaveIO();
  const std::string saved = table();
  // 261 rows were loaded and 257 remain: a save replaces the whole table, so the old rows 257 to
  // 260 disappear.
  EXPECT_EQ(sqlite3Cli(path_, "SELECT count(*), min(ioNumber), max(ioNumber) FROM Hmi;"),
            "257|0|256\n");
  // The newlines on both sides make the search match a whole row, so 110|4242|1 would not pass.
  // Row 10 has the panel's values; row 9 keeps its stored 3 * 9 + 1 = 28.
  EXPECT_NE(saved.find("\n10|4242|1\n"), std::string::npos);
  EXPECT_NE(saved.find("\n9|28|1\n"), std::string::npos);
}

TEST_F(HmiTest, ASaveWhoseInsertFailsKeepsTheOldRows) {
  start(storedPanel());
  // Created after the start, so that it meets only the save. It fails the insert of row 100, and
  // RAISE(ABORT) undoes just that one statement; the unchanged dump below therefore proves that
  // the save rolls back its earlier steps as well.
  sqlite3Cli(path_,
             "CREATE TRIGGER refuse BEFORE INSERT ON Hmi WHEN NEW.ioNumber = 100 "
             "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
  const std::string before = sqlite3Cli(path_, ".dump Hmi");
  auto p = panel();
  ASSERT_TRUE(p->writeRegister(1, 5));
  // The failure does not reach the caller as an exception; it ends up in the log, with the
  // database's own message after the arrow.
  hmi_->SaveIO();
  EXPECT_EQ(sqlite3Cli(path_, ".dump Hmi"), before);
  const std::vector<std::string> errors = log_.at(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("Can't save the Hmi IOs in the database.-->", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("refused by the test"), std::string::npos);
}

TEST_F(HmiTest, RowsThatCannotBeLoadedAreLoggedAndTheRowsBeforeKept) {
  // 400 is past the last image entry, 260. The row after it is valid, and its absence from the
  // image shows that loading stops instead of skipping.
  start(
      "INSERT INTO Hmi VALUES (1, 10, 1); INSERT INTO Hmi VALUES (400, 11, 0);"
      "INSERT INTO Hmi VALUES (2, 12, 1);");
  EXPECT_EQ(hmi_->registerImage(1), 10);
  EXPECT_EQ(hmi_->registerImage(2), 0) << "the load ends at the row it cannot take";
  const std::vector<std::string> errors = log_.at(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Can't load the Hmi IOs from the database.-->" +
                           tavlo::AutomationError(9).description());
  // A load that breaks off does not keep the panel from starting with the rows it has.
  EXPECT_TRUE(hmi_->initialized());
}

TEST_F(HmiTest, AStoredCoilThatIsNoBitFailsTheStartAndTheEndKeepsTheTable) {
  // A coil value of 7 is neither 0 nor 1. Unlike a row that cannot be loaded, it makes the whole
  // initialization fail.
  start("INSERT INTO Hmi VALUES (4, 1, 7);");
  EXPECT_TRUE(
      log_.has("Initialization of HMI failed. Ignore if HMI is not present.", LogLevel::WARNING));
  EXPECT_FALSE(hmi_->initialized());
  const std::string before = table();
  // Ends the library with a panel that was never initialized. If that end stored the images,
  // entries 0 to 256 would replace the single row.
  restart();
  EXPECT_EQ(table(), before);
}

TEST_F(HmiTest, ASlaveThatCannotStartLeavesThePanelOffAndTheTableAsItWas) {
  // Occupies the port for the whole test, so the slave's own listen on it has to fail.
  QTcpServer holder;
  ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
  const uint16_t port = holder.serverPort();
  setPanel(port);
  start(storedPanel());
  const std::vector<std::string> errors = log_.at(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0],
            "Error encountered while initializing controls (HMI Modbus control) -> the Modbus TCP "
            "slave cannot listen on 127.0.0.1 port " +
                std::to_string(port) + ": The bound address is already in use");
  // A slave that cannot listen is reported as an error of its own; the warning about a failed
  // initialization must not come on top of it.
  EXPECT_FALSE(
      log_.has("Initialization of HMI failed. Ignore if HMI is not present.", LogLevel::WARNING));
  EXPECT_FALSE(hmi_->initialized());
  EXPECT_EQ(failureOf([&] { hmi_->WriteBinary(1, 1); }).number, ErrorCodes::HMI_ERROR);
  EXPECT_EQ(failureOf([&] { hmi_->ReadRegister(1); }).number, ErrorCodes::HMI_ERROR);
  const std::string before = sqlite3Cli(path_, ".dump Hmi");
  hmi_->SaveIO();  // a script's save fails before the table is touched
  EXPECT_EQ(sqlite3Cli(path_, ".dump Hmi"), before);
  // The library is restarted without the fixture's restart(), because only its end matters here
  // and the file need not be loaded again.
  hmi_.reset();
  lib_.restart();
  EXPECT_EQ(sqlite3Cli(path_, ".dump Hmi"), before) << "the end stores nothing";
}

TEST_F(HmiTest, WithoutASlaveEveryCallFailsWithHmiError) {
  tavlo::testing::loadFreshSettings(lib_);
  // Stands apart from the library's panel and is given neither motors nor a slave. Entry 0 is a
  // valid index, so the failures come from the absent slave alone.
  Hmi hmi;
  EXPECT_EQ(failureOf([&] { hmi.WriteBinary(0, 1); }),
            (Failure{ErrorCodes::HMI_ERROR, "Couldn't write the binary data at address 0"}));
  EXPECT_EQ(failureOf([&] { hmi.ReadBinary(0); }).number, ErrorCodes::HMI_ERROR);
  EXPECT_EQ(failureOf([&] { hmi.WriteRegister(0, 1); }).number, ErrorCodes::HMI_ERROR);
  EXPECT_EQ(failureOf([&] { hmi.ReadRegister(0); }).number, ErrorCodes::HMI_ERROR);
  EXPECT_EQ(hmi.listeningPort(), 0);
}

TEST_F(HmiTest, AllowedPanelsDecideWhichClientsAreServed) {
  struct Case {
    std::string allowed;
    bool served;
  };
  const Case cases[] = {
      {"127.0.0.2", false},
      {"10.0.0.1, 127.0.0.1", true},
      {"", true},
  };
  // The first start creates the settings file that every case then restarts on; the list is read
  // when the slave starts, hence a restart for each case.
  start();
  for (const Case& c : cases) {
    setPanel(0, c.allowed);
    restart();
    // The recorder was listening to the library that has just ended.
    log_.listenTo(lib_.library());
    ModbusPanel p(hmi_->listeningPort());
    // The system completes the connection before the slave can look at the address, so a refused
    // client may well count as connected. Only an answered request proves that it is served.
    const auto coils = p.connected() ? p.readCoils(1, 1) : std::nullopt;
    EXPECT_EQ(coils.has_value(), c.served) << c.allowed;
    if (c.served) {
      EXPECT_TRUE(log_.has("HMI panel connected from 127.0.0.1", LogLevel::info)) << c.allowed;
    } else {
      EXPECT_TRUE(log_.has("HMI panel refused: 127.0.0.1 is not one of the AllowedPanels",
                           LogLevel::WARNING));
    }
  }
}

TEST_F(HmiTest, PanelsBeyondTheLimitAreRefusedAndTheRefusalIsLoggedOnce) {
  // A slave of its own, outside the library's panel: port 0, no allow-list and room for two
  // panels.
  HmiSlave slave({0, "127.0.0.1", {}, 2});
  slave.start();
  slave.allocate(HmiSlave::Table::Coils);
  auto first = std::make_unique<ModbusPanel>(slave.listeningPort());
  ModbusPanel second(slave.listeningPort());
  // The answers also make sure that the slave has accepted both clients before they are counted; a
  // connection alone may still be waiting in the queue.
  EXPECT_TRUE(first->readCoils(1, 1));
  EXPECT_TRUE(second.readCoils(1, 1));
  EXPECT_EQ(slave.panelCount(), 2);
  // The system takes the connections; the slave closes them at once.
  ModbusPanel third(slave.listeningPort());
  ModbusPanel fourth(slave.listeningPort());
  EXPECT_FALSE(third.readCoils(1, 1));
  EXPECT_FALSE(fourth.readCoils(1, 1));
  EXPECT_EQ(log_.count("HMI panel refused: 127.0.0.1 would be one more than the 2 panels of "
                       "MaxPanels"),
            1u);
  EXPECT_EQ(slave.panelCount(), 2);
  // A panel that leaves makes room for the next.
  first.reset();
  // The slave learns of the closed connection only through its event loop. Without this wait the
  // fifth client could still find the limit reached.
  ASSERT_TRUE(tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 10s,
                                     [&] { return slave.panelCount() == 1; }));
  ModbusPanel fifth(slave.listeningPort());
  EXPECT_TRUE(fifth.readCoils(1, 1));
}

TEST_F(HmiTest, APanelWithoutRequestsIsDroppedAfterTheIdleTimeAndEachRequestGivesItAnew) {
  constexpr auto idle = 3s;
  // The fifth setting is the idle time; the limit of 8 panels plays no part with two clients.
  HmiSlave slave({0, "127.0.0.1", {}, 8, idle});
  slave.start();
  slave.allocate(HmiSlave::Table::Coils);
  ModbusPanel quiet(slave.listeningPort());
  ModbusPanel active(slave.listeningPort());
  ASSERT_TRUE(quiet.connected() && active.connected());
  // Both clients stay silent for half a second, so that the request below moves the active panel's
  // deadline clearly behind the quiet one's.
  tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 500ms);
  // Taken before the request is sent: the slave can start its idle time only later, so the span
  // measured at the end cannot come out too short.
  const auto request = tavlo::MonotonicClock::now();
  ASSERT_TRUE(active.readCoils(1, 1));
  const std::string dropped = "HMI panel 127.0.0.1 dropped after 3 s without a request";
  ASSERT_TRUE(tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 30s,
                                     [&] { return log_.count(dropped) == 1; }));
  EXPECT_FALSE(quiet.readCoils(1, 1)) << "the slave has closed the connection";
  // The active panel goes only when the idle time has passed after its request.
  ASSERT_TRUE(tavlo::pumpEventsUntil(tavlo::MonotonicClock::now() + 30s,
                                     [&] { return slave.panelCount() == 0; }));
  // Only the lower bound is checked; the generous 30 s waits leave room for a slow machine.
  EXPECT_GE(tavlo::MonotonicClock::now() - request, idle);
}

TEST_F(HmiTest, TheLimitsComeFromTheSettingsAndNoneCanBeSwitchedOff) {
  struct Case {
    int32_t maxPanels;
    int32_t idleSeconds;
    int32_t reserve;
    int32_t loadedPanels;
    std::chrono::milliseconds loadedIdle;
    int32_t loadedReserve;
  };
  // Positive values are taken as they are, with the timeout given in seconds. Zero and negative
  // values fall back to the defaults of 8 panels, 60 s and 128 descriptors, so neither can lift a
  // limit.
  const Case cases[] = {{2, 5, 32, 2, 5s, 32}, {0, 0, 0, 8, 60s, 128}, {-1, -30, -4, 8, 60s, 128}};
  for (const Case& c : cases) {
    tavlo::SettingsKey key =
        tavlo::SettingsStore::create(kHmiSettingsKey, tavlo::SettingsScope::User);
    key.setNumber("MaxPanels", c.maxPanels);
    key.setNumber("PanelIdleTimeout", c.idleSeconds);
    key.setNumber("DescriptorReserve", c.reserve);
    key.sync();
    const HmiSlave::Settings settings = HmiSlave::Settings::load();
    EXPECT_EQ(settings.maxPanels, c.loadedPanels) << c.maxPanels;
    EXPECT_EQ(settings.idleTimeout, c.loadedIdle) << c.idleSeconds;
    EXPECT_EQ(settings.descriptorReserve, c.loadedReserve) << c.reserve;
  }
}

TEST_F(HmiTest, ScriptsReachTheMembersByName) {
  start();
  auto p = panel();
  std::vector<tavlo::Variant> write{tavlo::Variant(int16_t{2}), tavlo::Variant(int16_t{1})};
  // The lower-case name shows that members are found regardless of case. The arguments are entry 2
  // and value 1, so the panel sees the coil at address 3.
  tavlo::invokeMember(*hmi_, "writebinary", tavlo::MemberKind::Method, write);
  EXPECT_EQ(p->readCoils(3, 1), std::vector<uint8_t>{1});
  std::vector<tavlo::Variant> read{tavlo::Variant(int16_t{2})};
  EXPECT_EQ(tavlo::invokeMember(*hmi_, "ReadBinary", tavlo::MemberKind::Method, read).toInteger(),
            1);
}

}  // namespace
}  // namespace korrin
