// Hmi: the panel's images, their start and storage in table Hmi, the script members and the
// wait for a motor or a panel coil.
#include "library/script/hmi.h"

#include <chrono>
#include <exception>
#include <optional>

#include "library/foundation/error.h"
#include "library/foundation/error_codes.h"
#include "library/foundation/library_links.h"
#include "library/foundation/log.h"
#include "library/motorlink/imotor.h"
#include "library/motorlink/motor_wait.h"
#include "library/script/failure_text.h"
#include "library/script/hmi_slave.h"
#include "library/script/script_binding.h"
#include "library/script/script_links.h"
#include "library/script/script_wait.h"
#include "library/settings/database.h"
#include "library/settings/settings_links.h"
#include "library/settings/sql_connection.h"
#include "platform/automation_error.h"
#include "platform/event_pump.h"
#include "platform/member_table.h"
#include "platform/value_rules.h"

namespace korrin {
namespace {

using Table = HmiSlave::Table;

// Turns a NULL column of table Hmi into the script error "invalid use of null" instead of a zero.
// loadIO relies on the throw: it ends the load there rather than storing a made-up value in an
// image.
double requireValue(const std::optional<double>& value) {
  if (!value) throw tavlo::AutomationError(tavlo::ErrorNumber::InvalidUseOfNull);
  return *value;
}

}  // namespace

// Hmi.WaitForStop as steps: the start logs and checks, each poll reads the motor's moving state
// and then the coil, the finish stops the motor. The motor and the coil are asked at most every
// 10 ms: polls come after every event the thread runs, and each motor query holds the GUI thread
// (and so the panel's requests) until the motor answers; 10 ms is well below what a panel's
// button or a motor's stop needs.
class Hmi::WaitForStopWait final : public tavlo::SteppedWait {
 public:
  WaitForStopWait(Hmi& hmi, int16_t motorIndex, int16_t monitorIONumber, int16_t monitorIOStatus,
                  bool decelerate)
      : hmi_(hmi),
        motorIndex_(motorIndex),
        ioNumber_(monitorIONumber),
        status_(monitorIOStatus),
        decelerate_(decelerate) {}

  // The order matters: axis and status are validated before a motor is looked up, so bad arguments
  // fail without touching any motor. The throw on a missing motor lets poll and finish use motor_
  // without a test of their own.
  void start() override {
    logMessage(LogLevel::DISPLAYONLY, "Executing WaitForStop command.");
    const Error checks;
    checks.validateAxis(motorIndex_, true);
    checks.validateBinary(status_);
    motor_ = hmi_.motorOf_(motorIndex_);
    if (!motor_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    // Number -1 means that no coil is monitored. The motor's own wait step then decides the end,
    // and its presence is what poll and finish test to tell the two modes apart.
    if (ioNumber_ == -1) motorWait_ = motor_->waitForStopStep(-1, false);
  }

  bool poll() override {
    const auto now = tavlo::MonotonicClock::now();
    if (now < nextQuery_) return false;
    // The next query is timed from the start of this one, not from its end. With queries at 0 ms,
    // a poll at 4 ms returns false at once and a poll at 11 ms asks again.
    nextQuery_ = now + kQueryInterval;
    // The motor's step yields an empty optional while the wait goes on; a result of either kind
    // ends it.
    if (motorWait_) return motorWait_->poll().has_value();
    const bool moving = motor_->isMoving();
    // ReadBinary goes to the slave and refreshes the coil image. A refusal raises HMI_ERROR out of
    // the poll, so the wait ends with an error instead of running on with a stale coil.
    const int16_t coil = hmi_.ReadBinary(ioNumber_);
    return coil == status_ || !moving;
  }

  void finish() override {
    // With a coil, the wait may have ended while the motor still runs, so the stop is sent here;
    // it is sent as well when the motor had already come to rest. Without a coil nothing is
    // commanded.
    if (!motorWait_) motor_->StopMotion(decelerate_);
    logMessage(LogLevel::DISPLAYONLY, "WaitForStop command done.");
  }

 private:
  Hmi& hmi_;
  int16_t motorIndex_;
  int16_t ioNumber_;
  int16_t status_;
  bool decelerate_;
  std::shared_ptr<IMotor> motor_;
  std::unique_ptr<MotorWaitStep> motorWait_;
  static constexpr std::chrono::milliseconds kQueryInterval{10};
  tavlo::MonotonicClock::time_point nextQuery_{};
};

// The database is held as a shared pointer taken at construction. It may be null, which loadIO and
// SaveIO report as a database that is not open.
Hmi::Hmi(MotorOf motorOf) : motorOf_(std::move(motorOf)), database_(loadedSettingsDatabase()) {
  if (!motorOf_) motorOf_ = slidesMotor;
}

Hmi::~Hmi() {
  // An exception leaving a destructor would terminate the process, so a failure while the panel
  // ends is dropped here.
  try {
    end();
  } catch (...) {
  }
}

// Checks the range before the cast, because a negative number would turn into a huge index. Entry
// 260 is the last valid one; -1 and 261 raise the error.
size_t Hmi::entry(int16_t ioNumber) {
  if (ioNumber < 0 || ioNumber > kLastEntry)
    throw tavlo::AutomationError(tavlo::ErrorNumber::SubscriptOutOfRange);
  return static_cast<size_t>(ioNumber);
}

int16_t Hmi::coilImage(int16_t ioNumber) const {
  return coils_[entry(ioNumber)];
}

int32_t Hmi::registerImage(int16_t ioNumber) const {
  return registers_[entry(ioNumber)];
}

uint16_t Hmi::listeningPort() const {
  return slave_ ? slave_->listeningPort() : 0;
}

void Hmi::WriteBinary(int16_t ioNumber, int16_t value) {
  Error().validateBinary(value);
  const size_t k = entry(ioNumber);
  // The image changes before the slave is asked, so it keeps the new value even when the write
  // then fails.
  coils_[k] = value;
  // Slave addresses lie one above script numbers: script entry 0 is slave address 1, and entry 260
  // is address 261. The reads and the register calls use the same shift.
  if (!slave_ || !slave_->writeCoil(ioNumber + 1, value != 0))
    raiseError(ErrorCodes::HMI_ERROR,
               "Couldn't write the binary data at address " + std::to_string(ioNumber));
}

int16_t Hmi::ReadBinary(int16_t ioNumber) {
  const size_t k = entry(ioNumber);
  bool value = false;
  if (!slave_ || !slave_->readCoil(ioNumber + 1, value))
    raiseError(ErrorCodes::HMI_ERROR,
               "Couldn't read the binary data at address " + std::to_string(ioNumber));
  coils_[k] = value ? 1 : 0;
  return coils_[k];
}

void Hmi::WriteRegister(int16_t ioNumber, int32_t value) {
  // A register holds 16 bits: a value outside both readings of them would reach the panel
  // changed.
  if (value < -32768 || value > 65535)
    raiseError(ErrorCodes::INVALID_ARGUMENTS,
               "Register value " + std::to_string(value) + " is out of range (-32768 to 65535).");
  const size_t k = entry(ioNumber);
  registers_[k] = value;
  // The mask keeps the low 16 bits: -1 is sent as 65535 and -32768 as 32768, while 40000 goes out
  // unchanged.
  if (!slave_ || !slave_->writeRegister(ioNumber + 1, static_cast<uint16_t>(value & 0xFFFF)))
    raiseError(ErrorCodes::HMI_ERROR,
               "Couldn't write the register data at address " + std::to_string(ioNumber));
}

int32_t Hmi::ReadRegister(int16_t ioNumber) {
  const size_t k = entry(ioNumber);
  uint16_t value = 0;
  if (!slave_ || !slave_->readRegister(ioNumber + 1, value))
    raiseError(ErrorCodes::HMI_ERROR,
               "Couldn't read the register data at address " + std::to_string(ioNumber));
  // The sign is not recovered. After a write of -1 the slave returns 65535, and the image changes
  // from -1 to 65535 as well.
  registers_[k] = value;
  return registers_[k];
}

void Hmi::WaitForStop(int16_t motorIndex, int16_t monitorIONumber, int16_t monitorIOStatus,
                      bool decelerate) {
  WaitForStopWait wait(*this, motorIndex, monitorIONumber, monitorIOStatus, decelerate);
  runScriptWait(wait);
}

// Each read also refreshes the matching image. The first refusal throws, which leaves the later
// elements of both arrays unfilled, so a caller must not use them after a failure.
void Hmi::readAllFromSlave(std::array<int32_t, kLastStoredEntry + 1>& registers,
                           std::array<int16_t, kLastStoredEntry + 1>& coils) {
  for (int16_t k = 0; k <= kLastStoredEntry; ++k) {
    registers[static_cast<size_t>(k)] = ReadRegister(k);
    coils[static_cast<size_t>(k)] = ReadBinary(k);
  }
}

void Hmi::SaveIO() {
  try {
    // Every value is read before the table is touched, and the rows are replaced in one
    // transaction: a failure keeps the panel's stored values.
    std::array<int32_t, kLastStoredEntry + 1> registers{};
    std::array<int16_t, kLastStoredEntry + 1> coils{};
    readAllFromSlave(registers, coils);
    std::shared_ptr<sql::Connection> connection = database_ ? database_->Connection() : nullptr;
    if (!connection) throw sql::SqlError(0, "The database is not open.");
    sql::Transaction transaction(*connection);
    connection->execute("DELETE FROM Hmi");
    auto insert = connection->prepare(
        "INSERT INTO Hmi (ioNumber, numberData, binaryData) VALUES (?1, ?2, ?3)");
    for (int16_t k = 0; k <= kLastStoredEntry; ++k) {
      // One prepared statement serves all 257 rows; it has to be reset before new values are bound
      // and it runs again.
      insert.reset();
      insert.bindAll(int64_t{k}, int64_t{registers[static_cast<size_t>(k)]},
                     int64_t{coils[static_cast<size_t>(k)]});
      // A row count other than 1 raises an error before the commit, so the deletion is not
      // committed either.
      if (insert.run() != 1)
        raiseError(ErrorCodes::DATABASE_ERROR, "Hmi IO not inserted correctly");
    }
    transaction.commit();
  } catch (const std::exception& failure) {
    logDatabaseFailure("Can't save the Hmi IOs in the database.", failure);
  }
}

void Hmi::loadIO() {
  try {
    std::shared_ptr<sql::Connection> connection = database_ ? database_->Connection() : nullptr;
    if (!connection) throw sql::SqlError(0, "The database is not open.");
    auto select = connection->prepare(" SELECT ioNumber, numberData, binaryData  FROM Hmi ");
    while (select.step()) {
      // A row whose number lies outside 0 to 260 ends the load with a logged failure. The select
      // names no order, so which rows were taken before it is not fixed.
      const size_t k = entry(tavlo::toInt16(requireValue(select.number(0))));
      registers_[k] = tavlo::toInt32(requireValue(select.number(1)));
      coils_[k] = tavlo::toInt16(requireValue(select.number(2)));
    }
  } catch (const std::exception& failure) {
    logDatabaseFailure("Can't load the Hmi IOs from the database.", failure);
  }
}

// The slave is stored before anything can fail, so end can still release and stop it after an
// unsuccessful initialization.
void Hmi::initialize(std::shared_ptr<HmiSlave> slave) {
  slave_ = std::move(slave);
  try {
    logMessage(LogLevel::DEVELOPER, "Loading HMI IO");
    // loadIO handles its own failures, so the start goes on with whatever the images hold, which
    // is zero for entries that were never filled.
    loadIO();
    logMessage(LogLevel::DEVELOPER, "Initializing HMI data blocks");
    if (!slave_) throw tavlo::AutomationError(tavlo::ErrorNumber::ObjectVariableNotSet);
    slave_->allocate(Table::Coils);
    bool cleared = false;
    for (int32_t address = 0; address < HmiSlave::kBlockSize; ++address)
      cleared = slave_->writeCoil(address, false);
    // Goes through the script member, so a stored coil value other than 0 or 1 throws, and the
    // panel stays uninitialized.
    for (int16_t k = 0; k <= kLastStoredEntry; ++k)
      WriteBinary(k, coils_[static_cast<size_t>(k)]);
    if (cleared) {
      // Allocating the registers rebuilds the server's map; allocate carries the coils just
      // written across.
      slave_->allocate(Table::HoldingRegisters);
      for (int32_t address = 0; address < HmiSlave::kBlockSize; ++address)
        cleared = slave_->writeRegister(address, 0);
      for (int16_t k = 0; k <= kLastStoredEntry; ++k)
        WriteRegister(k, registers_[static_cast<size_t>(k)]);
      if (cleared) {
        // Set last, since end stores the images on this flag alone: a slave that was filled
        // halfway must not replace the stored rows.
        initialized_ = true;
        logMessage(LogLevel::DEVELOPER, "HMI initialization done.");
        return;
      }
    }
  } catch (const std::exception& failure) {
    logMessage(LogLevel::DEVELOPER, "HMI: " + tavlo::descriptionOf(failure));
  }
  logMessage(LogLevel::WARNING, "Initialization of HMI failed. Ignore if HMI is not present.");
}

void Hmi::end() {
  if (ended_) return;
  // Set before the work, so a second call, such as the destructor's after an explicit end, does
  // nothing even if the first one threw.
  ended_ = true;
  // Storing must come before the blocks are released, because SaveIO reads its values from the
  // slave and those reads fail once a block is gone.
  if (initialized_) SaveIO();
  if (slave_) {
    slave_->release(Table::HoldingRegisters);
    slave_->release(Table::Coils);
    slave_->stop();
  }
}

const tavlo::ClassInfo& Hmi::classInfo() const {
  // Built on the first call and shared by all Hmi objects. The strings are the names that scripts
  // call, so renaming one breaks the scripts that use it.
  static const tavlo::ClassInfo info = ScriptClassBinder<Hmi>("Hmi")
                                           .method("SaveIO", &Hmi::SaveIO)
                                           .method("WriteBinary", &Hmi::WriteBinary)
                                           .method("ReadBinary", &Hmi::ReadBinary)
                                           .method("WriteRegister", &Hmi::WriteRegister)
                                           .method("ReadRegister", &Hmi::ReadRegister)
                                           .method("WaitForStop", &Hmi::WaitForStop)
                                           .build();
  return info;
}

}  // namespace korrin
