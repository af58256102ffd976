// Hmi: the operator panel of scripts ("-hmi."). It keeps an image of the panel's coils and
// registers (entries 0 to 260), mirrors it into the Modbus TCP slave (script number k at slave
// address k + 1), fills the slave from table Hmi at start and stores it back at its end, and
// waits for a motor or a panel coil. The slave comes from the host that starts it
// (hmi_host.h); without one, or before initialize has allocated its blocks, every call that
// asks the slave fails with HMI_ERROR.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch.h"

namespace korrin {

class Database;
class HmiSlave;
class IMotor;

class Hmi final : public tavlo::Dispatch {
 public:
  static constexpr int16_t kLastEntry = 260;
  // The entries that start fills and SaveIO stores: 0 to 256.
  static constexpr int16_t kLastStoredEntry = 256;

  // The motor of a chain index (0: every motor); the slides' motors by default.
  using MotorOf = std::function<std::shared_ptr<IMotor>(int16_t index)>;

  // Keeps the settings database that is loaded now: the panel is loaded from it and stored back
  // into it, even when a later bootstrap loads another file.
  explicit Hmi(MotorOf motorOf = {});
  // Ends the panel (end()).
  ~Hmi() override;
  Hmi(const Hmi&) = delete;
  Hmi& operator=(const Hmi&) = delete;

  // Script members.
  // Reads entries 0 to 256 from the slave and replaces the rows of table Hmi with them in one
  // transaction; a failure is logged and keeps the rows as they were.
  void SaveIO();
  // value 0 or 1 (else INVALID_ARGUMENTS); k outside 0 to 260 is error 9 before the slave is
  // asked; a refusal of the slave is HMI_ERROR (the image keeps the new value).
  void WriteBinary(int16_t ioNumber, int16_t value);
  int16_t ReadBinary(int16_t ioNumber);
  // value -32768 to 65535, sent as its 16-bit pattern (else INVALID_ARGUMENTS, image unchanged).
  void WriteRegister(int16_t ioNumber, int32_t value);
  // The register as 0 to 65535.
  int32_t ReadRegister(int16_t ioNumber);
  // Waits, with no time-out, until the motor stops or (with a monitored coil) the coil has the
  // status; then stops the motor. Without a coil (-1) it waits for the motor as
  // Motor.WaitForStop does and stops nothing.
  void WaitForStop(int16_t motorIndex, int16_t monitorIONumber, int16_t monitorIOStatus,
                   bool decelerate);

  // Library-internal.
  // The start of the panel with the slave that its host has started: loads table Hmi into the
  // images, allocates the two blocks, clears them and writes entries 0 to 256 back. Logs "HMI
  // initialization done." or "Initialization of HMI failed. Ignore if HMI is not present.".
  void initialize(std::shared_ptr<HmiSlave> slave);
  // Reads table Hmi into the images; failures are logged, the entries read before stay.
  void loadIO();
  // Once: stores the images (only when initialize completed), releases the blocks and stops
  // serving.
  void end();
  bool initialized() const { return initialized_; }
  // The port the panel's slave listens on; 0 without one.
  uint16_t listeningPort() const;
  int16_t coilImage(int16_t ioNumber) const;
  int32_t registerImage(int16_t ioNumber) const;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  class WaitForStopWait;
  // Entry k of the images, or error 9.
  static size_t entry(int16_t ioNumber);
  // The values of entries 0 to 256 as the slave holds them; fails like ReadRegister and
  // ReadBinary.
  void readAllFromSlave(std::array<int32_t, kLastStoredEntry + 1>& registers,
                        std::array<int16_t, kLastStoredEntry + 1>& coils);

  MotorOf motorOf_;
  std::shared_ptr<Database> database_;
  std::shared_ptr<HmiSlave> slave_;
  std::array<int16_t, kLastEntry + 1> coils_{};
  std::array<int32_t, kLastEntry + 1> registers_{};
  bool initialized_ = false;
  bool ended_ = false;
};

}  // namespace korrin
