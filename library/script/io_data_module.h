// IOData: the plant's EBC Ethernet I/O module. It holds the configured address and block counts
// and the named points of table IO, and reads and sets single points through the EBC control
// that the hidden host frmInvisible carries (found and selected when that host loads).
#pragma once

#include <cstdint>
#include <memory>

#include "library/script/io_data_base.h"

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

class IOData final : public IODataBase {
 public:
  // Logs its creation, loads the points, then reads the module settings of the configuration (a
  // setting that is no number fails the creation with 13). No module counts as found yet.
  IOData();

  // Without a module found: "No external device is found." (WARNING) and false, nothing sent.
  // Otherwise the control's answer for the point on its selected device; inputs are read with
  // the same read as outputs (the control answers both from a fresh read of the module's image).
  // A failure of the control reaches the caller.
  bool getInputState(int16_t inputNumber) override;
  bool getOutputState(int16_t outputNumber) override;
  void setOutputState(int16_t outputNumber, bool state) override;

  const tavlo::ClassInfo& classInfo() const override;

 private:
  // The EBC control of the hidden host; object variable not set (91) when there is none.
  static std::shared_ptr<tavlo::Dispatch> control();
  bool readPoint(ModuleAddress address);
};

}  // namespace korrin
