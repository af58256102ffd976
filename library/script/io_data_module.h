// IOData: the plant's EBC Ethernet I/O module. It holds the configured address and block counts
// and the named points of table IO, and reads and sets single points through the EBC control
// that the hidden host frmInvisible carries (found and selected when that host loads).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "library/script/io_data.h"
#include "library/script/io_table.h"

namespace korrin {

namespace IOConstants {
// Points per block (slot) of the module.
inline constexpr int16_t IO_PER_BLOCK = 16;
}  // namespace IOConstants

// Where a point lies on the module: the block (slot, from 0) and the point in it (0 to 15).
struct ModuleAddress {
  int16_t block = 0;
  int16_t point = 0;
  bool operator==(const ModuleAddress&) const = default;
};

// Inputs fill the first blocks, outputs follow after the inBlocks input blocks. Numbers count
// from 1 and are not range-checked (the division truncates toward zero, as the module expects).
ModuleAddress inputAddress(int16_t inputNumber);
ModuleAddress outputAddress(int16_t outputNumber, int16_t inBlocks);

class IOData final : public IIOData {
 public:
  // Logs its creation, loads the points, then reads the module settings of the configuration (a
  // setting that is no number fails the creation with 13). No module counts as found yet.
  IOData();
  ~IOData() override;
  IOData(const IOData&) = delete;
  IOData& operator=(const IOData&) = delete;

  bool externalDeviceFound() const override { return deviceFound_; }
  void setExternalDeviceFound(bool value) override { deviceFound_ = value; }
  std::string ioIP() const override { return ip_; }
  void setIoIP(const std::string& value) override { ip_ = value; }
  int16_t ioInBlocks() const override { return inBlocks_; }
  void setIoInBlocks(int16_t value) override { inBlocks_ = value; }
  int16_t ioOutBlocks() const override { return outBlocks_; }
  void setIoOutBlocks(int16_t value) override { outBlocks_ = value; }
  std::array<std::string, 3> ioTypeNames() const override { return IOPointTable::typeNames(); }
  std::shared_ptr<tavlo::Collection> ios(int16_t ioType) const override {
    return points_.ofType(ioType);
  }
  // Without a module found: "No external device is found." (WARNING) and false, nothing sent.
  // Otherwise the control's answer for the point on its selected device; inputs are read with
  // the same read as outputs (the control answers both from a fresh read of the module's image).
  // A failure of the control reaches the caller.
  bool getInputState(int16_t inputNumber) override;
  bool getOutputState(int16_t outputNumber) override;
  void setOutputState(int16_t outputNumber, bool state) override;
  int16_t getOutputLabelIndex(const std::string& label) const override;
  int16_t getInputLabelIndex(const std::string& label) const override;
  void loadIOs() override;
  void saveIOs() override;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  // The EBC control of the hidden host; object variable not set (91) when there is none.
  static std::shared_ptr<tavlo::Dispatch> control();
  bool readPoint(ModuleAddress address);

  IOPointTable points_;
  bool deviceFound_ = false;
  std::string ip_;
  int16_t inBlocks_ = 0;
  int16_t outBlocks_ = 0;
};

}  // namespace korrin
